#pragma once
// One step shown to the user: what to do and, when it names a control, where its ring goes.
#include "platform/ax.h"
#include "platform/geometry.h"

#include <QString>
#include <optional>

struct GuideStep {
    enum class Kind { click, type, enter, see };

    int id = 0;
    QString say;
    std::optional<platform::AxRect> target;
    QString role;
    std::optional<int> control;
    Kind kind = Kind::click;
    bool thenEnter = false;
    bool done = false;
    std::optional<QString> note;

    // The reply's words for the kinds: exactly "click", "type", "enter" and "see".
    static std::optional<Kind> kindFrom(const QString& text);
    static QString text(Kind kind);

    struct KindRule {
        Kind kind = Kind::click;
        bool thenEnter = false;
        bool operator==(const KindRule&) const = default;
    };
    // What a step asks for, from the reply's "do" when it names click, enter or see, else from
    // its wording; a "see" step only ever comes from "do". Typing steps say whether Return
    // follows the typing.
    static KindRule kindFor(const QString& say, const std::optional<QString>& given);

    // The exact text a typing step types ("Type: weekly report, then press Enter" types
    // "weekly report"); none for other kinds and for wording without a typing head and colon.
    std::optional<QString> value() const;
    static std::optional<QString> valueOf(const QString& say);
};
