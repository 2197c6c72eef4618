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
};
