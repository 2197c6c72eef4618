#pragma once
// What the checklist asks of the person at the screen: a message ("Not done" and why), one
// line of text, or a title with its description. The windows give these; a test gives its
// own answers. A prompt answers once through its callback (none: cancelled or left empty),
// never inside the call, so nothing waits in a loop of its own.
#include "base/checklist/checklist_item.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

struct ChecklistPrompts {
    using Text = std::function<void(std::optional<QString>)>;
    using Texts = std::function<void(std::optional<std::pair<QString, QString>>)>;

    std::function<void(const QString& message, const QString& info)> alert;
    // One field holding `initial`; its text trimmed (line breaks kept), none when empty.
    std::function<void(const QString& title, const QString& initial, const QString& button, Text done)> ask;
    // A title and a description prefilled from `item`; none when the title is left empty.
    std::function<void(const QString& title, const ChecklistItem& item, const QString& button, Texts done)> ask2;

    // `text` without the blanks and tabs at its ends; its line breaks stay.
    static QString trimmed(const QString& text);
};
