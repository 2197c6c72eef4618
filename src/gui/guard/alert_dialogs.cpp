#include "gui/guard/alert_dialogs.h"
#include "platform/words.h"

#include "base/shell/log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace gui {

std::unique_ptr<QMessageBox> AlertDialogs::makeBox(const platform::Alert& alert, QList<QAbstractButton*>* buttons)
{
    auto box = std::make_unique<QMessageBox>();
    box->setTextFormat(Qt::PlainText);
    box->setText(platform::Words::shown(alert.message));
    box->setInformativeText(platform::Words::shown(alert.informative));
    box->setWindowTitle(QApplication::applicationDisplayName());
    if (!QApplication::windowIcon().isNull())
        box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));

    const QStringList labels = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> made;
    for (const QString& label : labels) {
        // One role for all keeps them in the alert's order.
        QString text = platform::Words::shown(label);
        text.replace(QLatin1Char('&'), QStringLiteral("&&")); // a name's "&" is no mnemonic
        QPushButton* b = box->addButton(text, QMessageBox::ActionRole);
        b->setAutoDefault(false);
        made << b;
    }
    box->setDefaultButton(static_cast<QPushButton*>(made.first()));
    if (buttons)
        *buttons = made;
    return box;
}

int AlertDialogs::alert(const platform::Alert& alert)
{
    QList<QAbstractButton*> buttons;
    const std::unique_ptr<QMessageBox> box = makeBox(alert, &buttons);
    // Headless, an alert waits where nobody sees it; the log says what it waits for.
    Log::line(QStringLiteral("alert: ") + alert.message.section(u'\n', 0, 0));
    if (alert.activate) {
        box->show();
        box->raise();
        box->activateWindow();
    }
    box->exec();
    return int(buttons.indexOf(box->clickedButton()));
}

void AlertDialogs::install() { platform::Dialogs::install(std::make_shared<AlertDialogs>()); }

std::optional<QString> AlertDialogs::askText(const QString& message, const QString& text, const QString& button)
{
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("askText"));
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(message);
    dialog.setTextValue(text);
    dialog.setOkButtonText(button);
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    Log::line(QStringLiteral("alert: ") + message.section(u'\n', 0, 0));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace gui
