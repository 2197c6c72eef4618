/*
 * Keeps two cached answers, the calendar status and the Mail note, and signals only when one of
 * them changes. refresh() updates both without a prompt, while requestCalendar() and requestMail()
 * start platform calls whose callbacks update the same state later. The label functions turn raw
 * results into the text shown and logged.
 */
#include "base/shell/mac_access.h"

#include "base/foundation/wired.h"
#include "platform/pim.h"
#include "platform/privacy.h"

#include <QPointer>

MacAccess::Deps MacAccess::Deps::process() { return wired::make<Deps>("MacAccess::Deps"); }

MacAccess::MacAccess(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Only these two are required; privacy, appName and log may be left unset.
    Q_ASSERT(deps_.calendar && deps_.scripts);
    calendar_ = deps_.calendar->calendarStatus();
}

MacAccess& MacAccess::shared()
{
    static MacAccess* access = new MacAccess(Deps::process());
    return *access;
}

QString MacAccess::appName() const { return deps_.appName ? deps_.appName() : QString(); }

void MacAccess::log(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

QString MacAccess::calendarLabelFor(int status, const QString& app)
{
    // Status 4 gets its own text because write access alone does not let events be read; unknown
    // values fall to the default.
    switch (status) {
    case 1:
        return QStringLiteral("Restricted on this Mac");
    case 2:
        return QStringLiteral("Denied. Turn on ") + app
               + QStringLiteral(" in System Settings \u2192 Privacy & Security \u2192 Calendars");
    case 3:
        return QStringLiteral("Allowed");
    case 4:
        return QStringLiteral("Add-only. ") + app + QStringLiteral(" needs full access to read events");
    default:
        return QStringLiteral("Not allowed yet");
    }
}

QString MacAccess::calendarLabel() const { return calendarLabelFor(calendar_, appName()); }

QString MacAccess::mailDenied(const QString& app)
{
    return QStringLiteral("Denied. Turn on Mail under ") + app
           + QStringLiteral(" in System Settings \u2192 Privacy & Security \u2192 Automation");
}

QString MacAccess::mailNoteFor(const platform::ScriptResult& r, const QString& app)
{
    if (r.ok)
        return allowed;
    // Just this error number reads as a refusal. Any other failure, or one with no number, gives
    // the unreachable note.
    if (r.number && *r.number == -1743)
        return mailDenied(app);
    return unreachable;
}

void MacAccess::setMailNote(const QString& note)
{
    // Repeated refreshes with the same outcome stay silent.
    if (note == mailNote_)
        return;
    mailNote_ = note;
    emit mailNoteChanged(note);
}

void MacAccess::refresh()
{
    const int status = deps_.calendar->calendarStatus();
    if (status != calendar_) {
        calendar_ = status;
        emit calendarChanged(status);
    }
    // Without prompting: an unclear answer (never asked, Mail not running) changes nothing.
    const platform::ScriptPermission p = deps_.scripts->canSend(mailBundle);
    if (p.kind == platform::ScriptPermission::permitted)
        setMailNote(allowed);
    else if (p.kind == platform::ScriptPermission::denied)
        setMailNote(mailDenied(appName()));
}

void MacAccess::requestCalendar()
{
    // This tests the last status read, not a fresh one. After the pane is opened nothing is
    // re-read here, so a change made there shows at the next refresh().
    if (calendar_ == 2) {
        if (deps_.privacy)
            deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::calendars));
        return;
    }
    // The callback may outlive this object, so it checks the guarded pointer before touching any
    // member.
    QPointer<MacAccess> self(this);
    deps_.calendar->requestCalendarFullAccess([self](bool) {
        if (!self)
            return;
        // The callback's bool is ignored and the status read again, since a yes or no cannot tell
        // full access (3) from add-only (4).
        const int status = self->deps_.calendar->calendarStatus();
        if (status != self->calendar_) {
            self->calendar_ = status;
            emit self->calendarChanged(status);
        }
        self->log(QStringLiteral("calendar access: ") + self->calendarLabel());
    });
}

void MacAccess::requestMail()
{
    // Shown while the script runs. It also replaces the earlier note, so a second "Allowed" is
    // signalled again: "Allowed", "Asking…", "Allowed".
    setMailNote(asking);
    QPointer<MacAccess> self(this);
    deps_.scripts->run(mailScript, [self](platform::ScriptResult result) {
        if (!self)
            return;
        // Every outcome replaces the asking note, as mailNoteFor() always returns a text.
        const QString note = mailNoteFor(result, self->appName());
        self->setMailNote(note);
        self->log(QStringLiteral("mail access: ") + note);
    });
}
