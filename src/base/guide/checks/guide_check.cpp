/*
 * Puts a running app through one guide look and shows the outcome in printed lines and pictures.
 * run reads the app's controls, adds those around the screen, captures the screen that holds the
 * window and hands picture and context to CheckRun. The reply's steps are tied by number to frames
 * in the same control list, and the GuideState made from them feeds first the ring picture and
 * then the bubbles. Ways out that return false pass through guideCheckShort, so the FAIL line goes
 * with them.
 */
#include "base/guide/checks/guide_check.h"

#include "base/guide/around_screen.h"
#include "base/guide/checks/owner_rows.h"
#include "base/guide/checks/ring_picture.h"
#include "base/guide/control_reader.h"
#include "base/guide/guide_ask.h"
#include "base/guide/guide_screen.h"
#include "base/guide/guide_state.h"
#include "base/guide/reply_parse.h"
#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/os_info.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

namespace Guide {

const QString GuideCheck::followUp = QStringLiteral("Not quite, I meant the app icons in the Dock");

QString GuideCheck::beside(const QString& out, const QString& suffix)
{
    // The four characters chopped are the ending itself: "shots/dock.png" with "-steps.png" gives
    // "shots/dock-steps.png". The test minds case, so "dock.PNG" becomes "dock.PNG-steps.png".
    const QString stem = out.endsWith(QLatin1String(".png")) ? out.chopped(4) : out;
    return stem + suffix;
}

QList<GuideStep> GuideCheck::stepsFrom(const GuideReply& reply, const GuideControls& controls)
{
    QList<GuideStep> steps;
    for (const ReplyStep& r : reply.steps) {
        GuideStep s;
        s.id = int(steps.size()) + 1;
        s.say = r.say;
        // A number that matches no control leaves the step without a target. The step stays in the
        // list with its words, and run marks it "(not on screen)".
        if (r.target)
            for (const GuideControl& c : controls)
                if (c.n == *r.target) {
                    s.target = c.frame;
                    s.role = c.role;
                    break;
                }
        const GuideStep::KindRule rule = GuideStep::kindFor(r.say, r.kind);
        s.kind = rule.kind;
        s.thenEnter = rule.thenEnter;
        steps << s;
    }
    return steps;
}

namespace {
qint64 guideCheckSelfPid(platform::Desktop& desktop)
{
    const std::optional<platform::RunningApp> self = desktop.workspace().self();
    return self ? self->pid : QCoreApplication::applicationPid();
}

// A check whose pictures are missing did not do its work, whatever its lines said.
bool guideCheckShort(const GuideCheck::Deps& deps)
{
    deps.print(QStringLiteral("FAIL the guide check did not write its pictures"));
    return false;
}
} // namespace

bool GuideCheck::run(const QString& bundle, const QString& goal, const QString& out, const Deps& deps)
{
    platform::Desktop& desktop = *deps.desktop;
    const QList<platform::RunningApp> apps = desktop.workspace().runningApps(bundle);
    if (apps.isEmpty() || !deps.run.hasEngine()) {
        deps.print(QStringLiteral("not running: ") + bundle);
        return guideCheckShort(deps);
    }
    const platform::RunningApp app = apps.first();

    GuideState state(0);
    state.goal = goal;
    state.appName = app.localizedName.value_or(bundle);

    const auto timed = [](const std::function<void()>& work) {
        QElapsedTimer t;
        t.start();
        work();
        return t.elapsed();
    };
    // Both store functions are called without a test, so they must be set: an empty std::function
    // throws when called.
    deps.print(QStringLiteral("timing: agent store first use %1ms").arg(timed(deps.touchStore)));
    deps.print(QStringLiteral("timing: agent store refresh %1ms").arg(timed(deps.refreshStore)));
    GuideScreen screens({.desktop = &desktop});
    const qint64 selfPid = guideCheckSelfPid(desktop);
    WindowReading reading;
    const qint64 readMs = timed([&] {
        ReadBudget budget;
        BoundedAx ax(desktop.accessibility(), budget);
        reading = read(ax, app.pid, {}, false, std::nullopt, 200);
    });
    deps.print(QStringLiteral("timing: read %1 controls %2ms").arg(reading.controls.size()).arg(readMs));
    // A fresh budget for each call keeps the timed trial below from using up what the later
    // reading gets.
    const auto around = [&](int after) {
        ReadBudget budget;
        BoundedAx ax(desktop.accessibility(), budget, false);
        return aroundScreen(ax, desktop.workspace(), selfPid, after, screens.shownArea());
    };
    // Called for its time alone: these controls are thrown away, and the surroundings are read
    // again once a window is known to be there.
    deps.print(QStringLiteral("timing: Dock and menu bar %1ms").arg(timed([&] { around(0); })));
    if (!reading.window) {
        deps.print(QStringLiteral("no window in ") + state.appName);
        return guideCheckShort(deps);
    }
    const platform::AxRect window = *reading.window;
    GuideControls found = reading.controls;
    // The argument is the count of controls already held. stepsFrom takes the first control with a
    // given number, so a number used in both parts would ring the window's control.
    found << around(int(reading.controls.size()));
    const platform::AxRect screen = screens.screenRect(window);

    // From here on the picture and the context are gone again on every way out. The capture
    // leaves the machine: the rows that name its owner are covered first.
    const CheckFiles files(QStringLiteral("guide-check"));
    const QString owner = desktop.osInfo().userFullName();
    QImage capture = desktop.capture().now(screen);
    if (!capture.isNull()) {
        // Pixels per point: a capture 2880 pixels wide of a screen 1440 points wide gives 2.
        const double s = capture.width() / screen.width;
        OwnerRows::coverAll(capture, OwnerRows::of(found, owner), window, screen, s, Qt::white);
        files.writePicture(capture);
    }
    // Hiding changes labels and leaves numbers and frames as they were, so the numbers in the
    // reply still find their controls in `found`.
    files.writeContext(describe(state.appName, window, screen, OwnerRows::hidden(found, owner)));

    const CheckRun::Outcome run = CheckRun::run(
        CheckRun::arguments(QStringLiteral("Goal: ") + goal, files.picture(), files.context(), std::nullopt), deps.run);
    if (!run.id) {
        deps.print(QStringLiteral("zephle run said: ") + run.printed);
        return guideCheckShort(deps);
    }
    const std::optional<QString> answer = run.answer();
    deps.print(QStringLiteral("guide answered in %1s: ").arg(run.waitedMs / 1000)
               + answer.value_or(QStringLiteral("nothing")));
    if (!answer)
        return guideCheckShort(deps);
    const std::optional<GuideReply> reply = parse(*answer);
    if (!reply)
        return guideCheckShort(deps);
    state.steps = stepsFrom(*reply, found);
    state.after = reply->after;
    state.last = reply->done;
    state.phase = state.steps.isEmpty() ? GuideState::Phase::done : GuideState::Phase::showing;
    state.say = reply->after;
    for (const GuideStep& s : state.steps)
        deps.print(QStringLiteral("%1. %2").arg(s.id).arg(s.say)
                   + (s.target ? QString() : QStringLiteral(" (not on screen)")));

    bool written = false;
    // The picture is read back from the file, so the rings lie on the covered picture the agent
    // was given. With no file the image is null and `written` stays false.
    const QImage shot(files.picture());
    if (!shot.isNull()) {
        const double s = shot.width() / screen.width;
        QImage rings = shot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&rings);
        RingPicture{deps.ring, deps.info, true, false}.draw(p, state.steps, screen, s);
        p.end();
        written = deps.writePng && deps.writePng(rings, out);
    }
    // The bubbles are tried even when the ring picture failed. `state` is a local that the
    // callback holds by reference, so the callback must not be kept after this function returns.
    const bool bubbles = deps.bubbles
                         && deps.bubbles(
                             state, beside(out, QStringLiteral("-steps.png")),
                             [&state] {
                                 state.publish(&GuideState::moreOpen, true);
                                 state.publish(&GuideState::more, followUp);
                             },
                             beside(out, QStringLiteral("-more.png")));
    return written && bubbles ? true : guideCheckShort(deps);
}

} // namespace Guide
