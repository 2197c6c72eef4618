#include "gui/guard/alert_dialogs.h"
#include "gui/guard/standing_alerts.h"
#include "platform/words.h"

#include "base/shell/app_name.h"
#include "base/shell/log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <utility>

namespace gui {

namespace {
// An indented line is a command to type or copy: wrapped, its halves read as two commands, so
// its spaces do not break (the box grows to hold it).
QString unbrokenCommands(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("   ")) && !line.trimmed().isEmpty()) {
            qsizetype indent = 0;
            while (line[indent].isSpace())
                ++indent;
            line = line.left(indent) + line.mid(indent).replace(u' ', QChar(0x00A0));
        }
    return lines.join(u'\n');
}
} // namespace

std::unique_ptr<QMessageBox> AlertDialogs::makeBox(const platform::Alert& alert, QList<QAbstractButton*>* buttons)
{
    auto box = std::make_unique<QMessageBox>();
    box->setTextFormat(Qt::PlainText);
    box->setText(platform::Words::shown(alert.message));
    const QString informative = unbrokenCommands(platform::Words::shown(alert.informative));
    box->setInformativeText(informative);
    // The box is as wide as its widest command, which its label would otherwise cut.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        int widest = 0;
        for (const QString& line : informative.split(u'\n'))
            if (line.startsWith(QLatin1String("   ")))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        if (widest > 0)
            label->setMinimumWidth(widest + label->contentsMargins().left() + label->contentsMargins().right());
    }
    box->setWindowTitle(AppName::shown());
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
    // Headless, an alert waits where nobody sees it; the log says what it waits for, as shown.
    Log::line(QStringLiteral("alert: ") + platform::Words::shown(alert.message.section(u'\n', 0, 0)));
    StandingAlerts::shared().watch(box.get());
    if (alert.activate) {
        box->show();
        box->raise();
        box->activateWindow();
    }
    box->exec();
    return int(buttons.indexOf(box->clickedButton()));
}

std::function<void()> AlertDialogs::show(const platform::Alert& alert, std::function<void(int)> answered)
{
    QList<QAbstractButton*> buttons;
    QMessageBox* box = makeBox(alert, &buttons).release();
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Quitting must not wait for it: the last window closing is what ends a windowed app.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    Log::line(QStringLiteral("alert: ") + platform::Words::shown(alert.message.section(u'\n', 0, 0)));
    QPointer<QMessageBox> held(box);
    auto done = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered, done] {
        if (std::exchange(*done, true))
            return;
        answered(int(buttons.indexOf(box->clickedButton())));
    });
    StandingAlerts::shared().watch(box);
    box->show();
    if (alert.activate) {
        box->raise();
        box->activateWindow();
    }
    return [held, done] {
        *done = true;
        // A box without an escape button ignores close(): end it as its buttons would.
        if (held) {
            held->done(-1);
            held->deleteLater();
        }
    };
}

void AlertDialogs::install() { platform::Dialogs::install(std::make_shared<AlertDialogs>()); }

std::optional<QString> AlertDialogs::askText(const QString& message, const QString& text, const QString& button)
{
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("askText"));
    dialog.setWindowTitle(AppName::shown());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(message);
    dialog.setTextValue(text);
    dialog.setOkButtonText(button);
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    Log::line(QStringLiteral("alert: ") + message.section(u'\n', 0, 0));
    StandingAlerts::shared().watch(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace gui
