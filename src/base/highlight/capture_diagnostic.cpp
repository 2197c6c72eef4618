/*
 * Polls the system's permissions and turns them, with the highlighter's live answers, into rows,
 * labels, help and a copyable report. `start` runs `refresh` at once and then on a timer;
 * `refresh` stores three flags and emits `changed`, after which a view can read the texts again.
 * The flags are as old as the last refresh, while the key monitor and the chord's last sighting
 * are asked for on each read. Whether `trustCommand` gives a command picks the Linux or the macOS
 * wording throughout.
 */
#include "base/highlight/capture_diagnostic.h"

#include "platform/privacy.h"

namespace {
QString tf(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

CaptureDiagnostic::CaptureDiagnostic(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // These two are used without a check later on. The callbacks in `deps_` may be left unset;
    // each is tested before it is called.
    Q_ASSERT(deps_.privacy && deps_.scheduler);
}

// The timer's callback holds `this`, so it must be cancelled before the object goes. The scheduler
// therefore has to outlive this object.
CaptureDiagnostic::~CaptureDiagnostic() { stop(); }

QString CaptureDiagnostic::permissionName() const
{
    // The name is used in the rows, the settings button, the help and the report, so all of them
    // follow the callback when it is set.
    return deps_.permissionName ? deps_.permissionName() : QStringLiteral("Accessibility");
}

void CaptureDiagnostic::refresh()
{
    // The flags are stored before the shared check runs and before the signal, so a listener reads
    // this round's values.
    trusted_ = deps_.privacy->trusted();
    screen_ = deps_.privacy->screenAccess();
    input_ = deps_.privacy->inputAccess();
    if (deps_.checkPermissions)
        deps_.checkPermissions();
    // The highlighter's fields are read live by the view, so every tick is a change to show.
    emit changed();
}

void CaptureDiagnostic::start()
{
    // The first timer tick comes only after a full interval, so without this call the block would
    // show old values, or all three off, for its first second.
    refresh();
    // Cancels the timer of an earlier start; otherwise its id would be overwritten and it could no
    // longer be stopped.
    stop();
    timer_ = deps_.scheduler->every(refreshMs, [this] { refresh(); });
}

void CaptureDiagnostic::stop()
{
    if (timer_)
        deps_.scheduler->cancel(timer_);
    // Zero stands for no timer: `running` tests for it, and it makes a second stop do nothing.
    timer_ = 0;
}

std::optional<QString> CaptureDiagnostic::trustCommand() const
{
    // A callback that is set has the last word: when it returns none, the privacy object is not
    // asked and the macOS wording is used.
    return deps_.trustCommand ? deps_.trustCommand() : deps_.privacy->trustCommand();
}

QList<CaptureDiagnostic::Row> CaptureDiagnostic::rows() const
{
    const QString name = permissionName();
    const auto& h = deps_.highlighter;
    // With a command there are three rows and the input flag is not shown; without one there are
    // four. In both, a missing `monitorsInstalled` callback reads as off.
    if (trustCommand())
        return {{QStringLiteral("Desktop accessibility"),
                 QStringLiteral("One switch for every app; pasting into Claude needs it"), trusted_},
                {QStringLiteral("Screen"), QStringLiteral("X11 lets every app read the screen"), screen_},
                {QStringLiteral("Key monitor"), QStringLiteral("Added when the desktop's accessibility is on"),
                 h.monitorsInstalled && h.monitorsInstalled()}};
    return {{name, QStringLiteral("Needed for the keys and pasting into Claude"), trusted_},
            {QStringLiteral("Screen Recording"), QStringLiteral("Needed to capture"), screen_},
            {QStringLiteral("Input Monitoring"), QStringLiteral("Some Macs need it for the keys too"), input_},
            {QStringLiteral("Key monitor"), QStringLiteral("Added when ") + name + QStringLiteral(" is on"),
             h.monitorsInstalled && h.monitorsInstalled()}};
}

QString CaptureDiagnostic::lastSeenLabel() const
{
    // The chord shown here and in the help is the fallback only while no `keysLabel` callback is
    // set.
    const QString keys = deps_.highlighter.keysLabel ? deps_.highlighter.keysLabel() : QStringLiteral("⌃⌥");
    return QStringLiteral("Last ") + keys + QStringLiteral(" seen");
}

QString CaptureDiagnostic::lastSeenValue() const
{
    // A missing callback and a chord not seen yet both end as "never". Without `timeOfDay` the
    // plain millisecond number is shown.
    const auto seen = deps_.highlighter.keysSeenAt ? deps_.highlighter.keysSeenAt() : std::nullopt;
    if (!seen)
        return QStringLiteral("never");
    return deps_.timeOfDay ? deps_.timeOfDay(*seen) : QString::number(*seen);
}

QString CaptureDiagnostic::reopenTitle() const { return QStringLiteral("Reopen ") + deps_.appName; }

QString CaptureDiagnostic::settingsTitle() const
{
    // Where a command does the job there is no settings pane to open, so the button offers the
    // command instead.
    if (trustCommand())
        return QStringLiteral("Copy Command");
    return QStringLiteral("Open ") + permissionName() + QStringLiteral(" settings…");
}

QString CaptureDiagnostic::help() const
{
    const QString keys = deps_.highlighter.keysLabel ? deps_.highlighter.keysLabel() : QStringLiteral("⌃⌥");
    const QString name = permissionName();
    const QString app = deps_.appName;
    // The command is quoted inside the sentence, so this text has to be read again if the command
    // changes.
    if (const std::optional<QString> command = trustCommand())
        return QStringLiteral("Live, every second. Hold ") + keys
               + QStringLiteral(" anywhere and “Last seen” changes. X11 lets every app read the screen and the keys; "
                                "pasting into Claude also needs the desktop's accessibility, one switch for every "
                                "app. Turn it on with “")
               + *command + QStringLiteral("” in a terminal, then reopen ") + app + u'.';
    return QStringLiteral("Live, every second. Hold ") + keys + QStringLiteral(" anywhere and “Last seen” changes. If ")
           + name
           + QStringLiteral(" shows Off while its switch in System Settings is on, macOS is holding an old switch: in ")
           + name + QStringLiteral(", select ") + app + QStringLiteral(", remove it with the minus button, reopen ")
           + app + QStringLiteral(", then turn it on again.");
}

QString CaptureDiagnostic::text() const
{
    const auto& h = deps_.highlighter;
    // The same choice as in `rows`, so the report and the block list the same checks. An unknown
    // version is written as "?", which keeps the first line's shape.
    if (trustCommand()) {
        const QStringList lines{deps_.appName + QLatin1Char(' ') + deps_.version.value_or(QStringLiteral("?"))
                                    + QStringLiteral(" · Linux ") + deps_.osVersion,
                                QStringLiteral("Desktop accessibility (org.a11y.Status IsEnabled): ") + tf(trusted_),
                                QStringLiteral("Screen (X11): ") + tf(screen_),
                                QStringLiteral("Key monitor installed: ")
                                    + tf(h.monitorsInstalled && h.monitorsInstalled()),
                                lastSeenLabel() + QStringLiteral(": ") + lastSeenValue()};
        return lines.join(QLatin1Char('\n'));
    }
    const QStringList lines{deps_.appName + QLatin1Char(' ') + deps_.version.value_or(QStringLiteral("?"))
                                + QStringLiteral(" · macOS ") + deps_.osVersion,
                            permissionName() + QStringLiteral(" (AXIsProcessTrusted): ") + tf(trusted_),
                            QStringLiteral("Screen Recording (CGPreflightScreenCaptureAccess): ") + tf(screen_),
                            QStringLiteral("Input Monitoring (CGPreflightListenEventAccess): ") + tf(input_),
                            QStringLiteral("Key monitor installed: ")
                                + tf(h.monitorsInstalled && h.monitorsInstalled()),
                            lastSeenLabel() + QStringLiteral(": ") + lastSeenValue()};
    return lines.join(QLatin1Char('\n'));
}

void CaptureDiagnostic::reAddMonitor()
{
    // Nothing is signalled here; the row shows the outcome after the next refresh, when
    // `monitorsInstalled` is asked again.
    if (deps_.highlighter.install)
        deps_.highlighter.install();
}

void CaptureDiagnostic::allowInputMonitoring()
{
    // The request goes out before the pane is opened. `input_` is not touched, so the row changes
    // only once a later refresh reads the new access.
    deps_.privacy->requestInputAccess();
    deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::listenEvent));
}
