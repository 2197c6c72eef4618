/*
 * Remembers the last seen state of the accessibility and screen permissions and announces changes.
 * check() does the comparing, signals the change, and passes it to the highlighter hook; the
 * constructor, activation, the platform's change call, the poll and fix() all lead to it. The poll
 * runs only while a permission is missing and the platform cannot report changes. fix() requests a
 * permission and opens its settings pane, while the static functions build the reset command and
 * restart the application.
 */
#include "base/guard/permissions.h"

#include "base/foundation/main_thread.h"

#include "base/foundation/wired.h"
#include "base/guard/access.h"
#include "base/shell/log.h"
#include "platform/desktop.h"
#include "platform/privacy.h"
#include "platform/unix_signals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

namespace {
HighlighterHook*& registeredHighlighter()
{
    static HighlighterHook* hook = nullptr;
    return hook;
}

} // namespace

Permissions::Permissions(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    Q_ASSERT(deps_.privacy && deps_.scheduler);
    // Read before the check() below, so that it finds no difference and merely decides about the
    // poll, unless a permission changes in between.
    accessibility_ = deps_.privacy->trusted();
    screen_ = deps_.privacy->screenAccess();
    if (deps_.onActivation) {
        // The callback may be kept longer than this object lives; the QPointer is null by then and
        // the call does nothing.
        QPointer<Permissions> self(this);
        deps_.onActivation([self] {
            if (self)
                self->check();
        });
    }
    // Where the platform tells of changes, nothing is polled.
    watched_ = deps_.privacy->watchChanges(this, [this] { check(); });
    check();
}

Permissions::~Permissions()
{
    if (timer_)
        deps_.scheduler->cancel(timer_);
}

Permissions& Permissions::shared()
{
    // Made once, on the first call. wired::make stops the process when no maker is installed, so
    // the wiring must come first.
    static Permissions* watcher = wired::make<Permissions*>("Permissions");
    return *watcher;
}

// Stores the pointer without owning it; pass null before the hook is destroyed, or
// usedHighlighter() hands out a dangling pointer.
void Permissions::useHighlighter(HighlighterHook* highlighter) { registeredHighlighter() = highlighter; }

HighlighterHook* Permissions::usedHighlighter() { return registeredHighlighter(); }

void Permissions::log(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
    else
        Log::line(text);
}

QString Permissions::permissionName() const
{
    return deps_.permissionName ? deps_.permissionName() : Access::permissionName();
}

HighlighterHook* Permissions::highlighter() const { return deps_.highlighter ? deps_.highlighter() : nullptr; }

void Permissions::check()
{
    foundation::assertMainThread();
    const bool trusted = deps_.privacy->trusted();
    const bool screen = deps_.privacy->screenAccess();

    if (trusted != accessibility_) {
        // Stored before the signal, so a slot that calls check() again sees no change and does not
        // start a loop.
        accessibility_ = trusted;
        emit accessibilityChanged(trusted);
        log(QStringLiteral("permissions: ") + permissionName()
            + (trusted ? QStringLiteral(" on") : QStringLiteral(" off")));
        // Losing trust removes nothing: the monitors simply stop seeing keys.
        if (trusted)
            if (HighlighterHook* h = highlighter())
                h->install();
    }
    if (screen != screen_) {
        screen_ = screen;
        emit screenChanged(screen);
        if (HighlighterHook* h = highlighter())
            h->setCanCapture(deps_.privacy->screenAccess());
    }

    // Without a platform watch, the poll ends once both are granted; a later loss is then noticed
    // at the next activation or fix(), and that check starts the poll again.
    if ((accessibility_ && screen_) || watched_) {
        if (timer_)
            deps_.scheduler->cancel(timer_);
        timer_ = 0;
    } else if (!timer_) {
        timer_ = deps_.scheduler->every(pollMs, [this] { check(); });
    }
}

bool Permissions::settingsPanes() const { return deps_.privacy->settingsPanes(); }

// Handles one permission per call, accessibility before screen when none is named; with both
// granted it just checks again.
void Permissions::fix(std::optional<Which> which)
{
    foundation::assertMainThread();
    if (!which) {
        // The published values as they stand: the user acts on what the views show.
        if (!accessibility_)
            which = Which::accessibility;
        else if (!screen_)
            which = Which::screen;
        else {
            check();
            return;
        }
    }
    // A pane that cannot be opened fails silently.
    if (*which == Which::accessibility) {
        deps_.privacy->requestTrust(true);
        deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::accessibility));
    } else {
        deps_.privacy->requestScreenAccess();
        deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::screenCapture));
    }
    // Never reset here, so the signal goes out once however often fix() runs.
    if (!sentToSettings_) {
        sentToSettings_ = true;
        emit sentToSettingsChanged(true);
    }
    check();
}

QString Permissions::resetCommandFor(const std::optional<QString>& bundleId, Flavor edition)
{
    QString id = bundleId.value_or(QString());
    // An empty identifier counts as a missing one: for mossby the result is then "tccutil reset
    // Accessibility com.corvane.mossby".
    if (id.isEmpty()) {
        switch (edition.value) {
        case Flavor::hobbet:
            id = QStringLiteral("com.corvane.hobbet");
            break;
        case Flavor::lumora:
            id = QStringLiteral("com.ferngate.lumora");
            break;
        case Flavor::mossby:
            id = QStringLiteral("com.corvane.mossby");
            break;
        }
    }
    return QStringLiteral("tccutil reset Accessibility ") + id;
}

QString Permissions::resetCommand()
{
    return resetCommandFor(platform::Desktop::current().bundle().identifier, Flavor::current());
}

void Permissions::reopen(const platform::Processes& processes, const QString& executable,
                         const std::function<void()>& terminate)
{
    // The user starts the application by hand when the shell cannot be started.
    processes.relaunch(executable);
    // Comes after the relaunch, which this process must still be alive to start.
    if (terminate)
        terminate();
}

void Permissions::reopen()
{
    const platform::Desktop& desktop = platform::Desktop::current();
    reopen(desktop.processes(), desktop.bundle().executablePath, [] { platform::quitApplication(); });
}
