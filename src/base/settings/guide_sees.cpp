/*
 * Takes a reading of the user's app, window and screen on a timer and announces it with changed().
 * Each refresh() picks the app through chooseApp(), asks it for its window, and uses that window's
 * frame to find the screen. The control count is asked for last and arrives through a callback,
 * which emits changed() again. The workspace must be set; the accessibility, screens, privacy and
 * function members may be null, and fallback values then take their place.
 */
#include "base/settings/guide_sees.h"

#include "platform/ax.h"
#include "platform/privacy.h"
#include "platform/screens.h"

#include <QPointer>

using platform::AxElement;
using platform::AxRect;

GuideSees::GuideSees(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
}

// Cancels the timer so that the scheduler doesn't keep running a task whose object is gone.
GuideSees::~GuideSees() { stop(); }

QString GuideSees::accessName() { return QStringLiteral("Accessibility"); }

QString GuideSees::screenText(const QString& name, double width, double height)
{
    // The casts drop the fraction, so a width of 1512.9 shows as 1512.
    return QStringLiteral("%1, %2 \u00d7 %3").arg(name).arg(qint64(width)).arg(qint64(height));
}

void GuideSees::start()
{
    // The reading comes before the timer check, so calling start() again refreshes at once without
    // adding a second timer.
    refresh();
    if (timer_)
        return;
    QPointer<GuideSees> self(this);
    timer_ = deps_.scheduler->every(everyMs, [self] {
        if (self)
            self->refresh();
    });
}

void GuideSees::stop()
{
    if (timer_)
        deps_.scheduler->cancel(timer_);
    // Zero stands for no timer, which makes a second stop() harmless and lets start() set a new
    // one.
    timer_ = 0;
}

std::optional<platform::RunningApp> GuideSees::chooseApp() const
{
    const std::optional<platform::RunningApp> self = deps_.workspace->self();
    const std::optional<platform::RunningApp> front = deps_.workspace->frontmost();
    // The frontmost app is passed over when its pid is this app's own, as happens while the user
    // is in the settings. Then the last other active app is tried, and after it the owner of the
    // topmost window.
    if (front && !(self && front->pid == self->pid))
        return front;
    if (deps_.lastOther)
        if (std::optional<platform::RunningApp> last = deps_.lastOther())
            return last;
    return deps_.topWindowApp ? deps_.topWindowApp() : std::nullopt;
}

void GuideSees::refresh()
{
    trusted_ = deps_.privacy && deps_.privacy->trusted();
    capture_ = deps_.privacy && deps_.privacy->screenAccess();
    const std::optional<platform::RunningApp> app = chooseApp();
    // An app that has quit counts as none. The fields are reset together so that no window, screen
    // or count of an earlier app stays beside "None"; the two permissions were read above and stay
    // current.
    if (!app || deps_.workspace->terminated(*app)) {
        app_ = QStringLiteral("None");
        window_.clear();
        screen_.clear();
        controls_.reset();
        emit changed();
        return;
    }
    if (app->localizedName && !app->localizedName->isEmpty())
        app_ = *app->localizedName;
    else
        app_ = app->bundleId.value_or(QStringLiteral("?"));

    // Each question to the app may take at most this long on the GUI thread.
    std::optional<AxRect> frame;
    if (deps_.accessibility) {
        platform::Accessibility& ax = *deps_.accessibility;
        AxElement element = ax.application(app->pid);
        element.timeout = askTimeout;
        const auto windowOf = [&](const QString& name) -> std::optional<AxElement> {
            const platform::AxResult r = ax.attribute(element, name);
            if (const AxElement* w = r.get<AxElement>(); w && !w->isNull())
                return *w;
            return std::nullopt;
        };
        std::optional<AxElement> window = windowOf(QStringLiteral("AXFocusedWindow"));
        // The main window stands in when the app reports no focused one or the question fails.
        if (!window)
            window = windowOf(QStringLiteral("AXMainWindow"));
        if (!window) {
            // Without the permission, getting no window proves nothing, so the text names the
            // permission instead of claiming there is no window.
            window_ = trusted_ ? QStringLiteral("No window") : QStringLiteral("Can't tell without ") + accessName();
        } else {
            window->timeout = askTimeout;
            const QString title = ax.attribute(*window, QStringLiteral("AXTitle")).string();
            window_ = title.isEmpty() ? QStringLiteral("Untitled window") : title;
            const platform::AxResult at = ax.attribute(*window, QStringLiteral("AXPosition"));
            const platform::AxResult size = ax.attribute(*window, QStringLiteral("AXSize"));
            // Both position and size are needed. If either is absent the frame stays empty and the
            // main screen is used below.
            if (const auto* p = at.get<platform::AxPoint>())
                if (const auto* s = size.get<platform::AxSize>())
                    frame = AxRect{p->x, p->y, s->width, s->height};
        }
    } else {
        window_ = QStringLiteral("Can't tell without ") + accessName();
    }

    // The screen holding the window's centre, else the main one.
    std::optional<platform::ScreenInfo> on;
    if (deps_.screens) {
        if (frame)
            for (const platform::ScreenInfo& s : deps_.screens->screens()) {
                // The left and top edges belong to a screen, the right and bottom ones don't. With
                // two screens side by side that meet at x = 1440, a centre at exactly 1440 falls
                // on the right one only.
                const AxRect& r = s.axFrame;
                if (frame->midX() >= r.minX() && frame->midX() < r.maxX() && frame->midY() >= r.minY()
                    && frame->midY() < r.maxY()) {
                    on = s;
                    break;
                }
            }
        if (!on)
            on = deps_.screens->mainScreen();
    }
    screen_ = on ? screenText(on->name, on->frame.width, on->frame.height) : QString();

    if (!trusted_) {
        controls_.reset();
    } else if (!reading_ && deps_.count) {
        // Set before the call, so refreshes that come while a count is under way skip this branch
        // and leave the last number in place until the callback clears the flag.
        reading_ = true;
        QPointer<GuideSees> self(this);
        deps_.count(this, app->pid, [self](int n) {
            if (!self)
                return;
            self->reading_ = false;
            self->controls_ = n;
            emit self->changed();
        });
    }
    // Sent without waiting for the count, so a slow count doesn't hold back the app, window and
    // screen.
    emit changed();
}
