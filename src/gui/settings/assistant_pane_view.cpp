/*
 * Draws the assistant's settings around a Telegram object that may be null, and asks before
 * cutting its connection. Three facts read at the start steer the rows: whether that object
 * exists, whether it has a token and whether it is enabled. Several handlers keep a reference to
 * the sources, so these must outlive the form's widgets. The disconnect button goes through
 * confirmDisconnect, which does the cutting itself.
 */
#include "base/phone/icloud_pair.h"
#include "base/settings/assistant_pane.h"
#include "base/settings/settings_sources.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_inbox.h"
#include "gui/phone/pathwick_field.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"
#include "gui/shell/shown.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace gui {

// Returns true when disconnect was really called: a refusal gives false, and so does a yes with no
// Telegram object. A confirm callback in the sources replaces the message box altogether, so
// nothing modal opens then.
bool confirmDisconnect(SettingsSources& s, QWidget* over)
{
    const QString name = s.personaName ? s.personaName() : QStringLiteral("Marlo");
    const QString info = AssistantPane::disconnectInfo(name, s.appName());
    if (s.confirm) {
        if (!s.confirm(AssistantPane::disconnectQuestion, info, QStringLiteral("Disconnect")) || !s.telegram)
            return false;
        s.telegram->disconnect();
        return true;
    }
    // The box hangs on the top-level window of the widget passed in, and stands alone when that is
    // null.
    QMessageBox box(over ? over->window() : nullptr);
    box.setObjectName(QStringLiteral("disconnectAlert"));
    // Named for the application, never for the process (the platform's default title).
    box.setWindowTitle(s.appName());
    box.setIcon(QMessageBox::Warning);
    box.setText(Shown::words(AssistantPane::disconnectQuestion));
    box.setInformativeText(Shown::words(info));
    QPushButton* go = box.addButton(Shown::words(QStringLiteral("Disconnect")), QMessageBox::AcceptRole);
    box.addButton(Shown::words(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(go);
    box.exec();
    // Escape or closing the box does not make go the clicked button, so both count as Cancel. The
    // Telegram pointer is tested after exec, which runs an event loop of its own.
    if (box.clickedButton() != go || !s.telegram)
        return false;
    s.telegram->disconnect();
    return true;
}

void assistantPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    Telegram* t = s.telegram;
    const QString name = s.personaName ? s.personaName() : QStringLiteral("Marlo");
    // A token implies a Telegram object, so the code under configured may use t unchecked; the
    // same holds for on.
    const bool configured = t && t->hasToken();
    const bool on = t && t->enabled();

    form.section(AssistantPane::header);
    QLineEdit* nameField = form.field(QStringLiteral("Name"), name, false, {}, QStringLiteral("Marlo"));
    nameField->setFixedWidth(180);
    Shown::setToolTip(
        nameField,
        QStringLiteral("What your assistant is called here, in Telegram and on calls. Press Return to save"));
    // Typing alone changes nothing: the new name is handed over on Return, and dropped when no
    // rename callback is set.
    QObject::connect(nameField, &QLineEdit::returnPressed, nameField, [&s, nameField] {
        if (s.renamePersona)
            s.renamePersona(nameField->text());
    });

    if (!configured)
        form.button(AssistantPane::setUpLabel, [&s] {
            if (s.openSetup)
                s.openSetup();
        });
    else
        form.toggle(AssistantPane::onLabel, on, true, [t](bool v) { t->setEnabled(v); });

    if (!t) {
        form.value(QStringLiteral("Status"), QStringLiteral("Off"));
    } else {
        form.value(QStringLiteral("Status"), t->status());
        if (const std::optional<QString> bot = t->botName())
            form.value(QStringLiteral("Bot"), QStringLiteral("@") + *bot);
        // With an owner the pane names them and offers to forget them; with a token but no owner
        // it shows the pairing code instead; with neither, no row is added here.
        if (const std::optional<QString>& owner = t->ownerName()) {
            form.value(QStringLiteral("Talks to"), *owner);
            TelegramInbox* inbox = s.inbox;
            form.button(AssistantPane::forgetLabel(*owner), [t, inbox] {
                t->forgetOwner();
                // The next owner is whoever sends the code shown now.
                if (inbox)
                    inbox->pairingCode();
            });
        } else if (configured && s.inbox) {
            form.value(AssistantPane::codeLabel, s.inbox->pairingCode().value, AssistantPane::codeHelp(s.appName()));
        }
    }
    form.button(AssistantPane::newConversationLabel,
                [t] {
                    if (t)
                        t->newConversation();
                })
        ->setEnabled(on);
    // Without a Telegram object the switch is drawn on but greyed, and its handler checks the
    // pointer as well.
    form.toggle(AssistantPane::keepAwakeLabel, t ? t->keepAwake() : true, t != nullptr, [t](bool v) {
        if (t)
            t->setKeepAwake(v);
    });
    form.toggle(AssistantPane::draftsLabel, t ? t->drafts() : true, t != nullptr, [t](bool v) {
        if (t)
            t->setDrafts(v);
    });
    form.value(QStringLiteral("Your account"), AssistantPane::account(t && t->businessID().has_value()));
    if (configured) {
        form.button(AssistantPane::setUpAgainLabel, [&s] {
            if (s.openSetup)
                s.openSetup();
        });
        // The button gets an empty action and is connected by hand, because its handler needs the
        // button itself to place the alert over the right window.
        QPushButton* disconnect = form.button(AssistantPane::disconnectLabel, {});
        Shown::setToolTip(disconnect, AssistantPane::disconnectHelp);
        QObject::connect(disconnect, &QPushButton::clicked, disconnect,
                         [&s, over = QPointer<QWidget>(disconnect)] { confirmDisconnect(s, over); });
    }
    form.button(AssistantPane::pairLabel, [&s] {
        if (s.openPairing)
            s.openPairing();
    });
    if (s.broker)
        form.widget(new PathwickField(*s.broker, *s.defaults));
    if (s.icloud && !s.icloud->available())
        form.note(s.icloud->unavailableText());
    // These two handlers use t unchecked: the switches are live only when on is true, and that
    // needs a Telegram object.
    form.toggle(AssistantPane::briefsLabel, t ? t->briefs() : true, on, [t](bool v) { t->setBriefs(v); });
    form.toggle(AssistantPane::digestsLabel, t ? t->digests() : false, on, [t](bool v) { t->setDigests(v); });
    form.footer(AssistantPane::footer(configured, name));
}

} // namespace gui
