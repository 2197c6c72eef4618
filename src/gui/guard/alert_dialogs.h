#pragma once
// Alerts over QMessageBox, modal or standing beside the windows: the message as the box's text, the informative text under it,
// the buttons in their order with the first as the default. An alert without an escape button
// cannot be dismissed but by one of its buttons, as the platform's alerts.
#include "platform/dialogs.h"

#include <QList>
#include <memory>
#include <optional>

class QAbstractButton;
class QMessageBox;

namespace gui {

class AlertDialogs final : public platform::Dialogs {
public:
    int alert(const platform::Alert& alert) override;
    // A box of its own that stays up beside the windows, the menus and quitting.
    std::function<void()> show(const platform::Alert& alert, std::function<void(int)> answered) override;

    // The box for an alert and its buttons in order.
    static std::unique_ptr<QMessageBox> makeBox(const platform::Alert& alert, QList<QAbstractButton*>* buttons);
    // Makes platform::Dialogs::current() show these boxes.
    static void install();

    // Asks for a line of text: the message over a field holding `text`, the confirming button
    // titled `button` and Cancel. None when cancelled.
    static std::optional<QString> askText(const QString& message, const QString& text, const QString& button);
};

} // namespace gui
