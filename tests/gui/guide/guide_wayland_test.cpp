// The guide over a Wayland-native app on KDE's real Wayland desktop (support/kwin_windows.h):
// with the desktop's services as a KDE Wayland session picks them, the guide reads mousepad's
// controls at their places on the screen (inside the window KWin placed), its ring stands over
// the control it is for, and one follow tick after KWin moved the window, the ring's target is
// the control where it is now. CTest's guide_wayland runs this.
#include "base/guide/control_reader.h"
#include "base/guide/guide_follow.h"
#include "base/guide/guide_screen.h"
#include "base/guide/guide_state.h"
#include "gui/guide/guide_rings.h"
#include "gui/guide/guide_windows.h"
#include "gui/guide/ring_view.h"
#include "platform/windows.h"
#include "support/kwin_windows.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace kwintest;

class KwinGuide : public waylandtest::KwinTest {};

// Two overloads because NsRect counts y up from the bottom and AxRect down from the top; comparing
// both edges on each axis works either way, but the two arguments must share one system. The half
// unit of slack absorbs rounding: an outer left edge at 40 still holds an inner one at 39.5.
bool holds(const platform::NsRect& outer, const platform::NsRect& inner)
{
    return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 && inner.maxX() <= outer.maxX() + 0.5
           && inner.maxY() <= outer.maxY() + 0.5;
}
bool holds(const AxRect& outer, const AxRect& inner)
{
    return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 && inner.maxX() <= outer.maxX() + 0.5
           && inner.maxY() <= outer.maxY() + 0.5;
}

TEST_F(KwinGuide, RingsStandOverAWaylandAppsControlAndFollowItsWindow)
{
    QTemporaryDir home;
    QProcess* p = startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 pid = p->processId();

    const std::shared_ptr<platform::Desktop> desktop = kdeDesktop(*session);
    platform::Accessibility& ax = desktop->accessibility();

    // Each call reads the app afresh with a budget of its own, so the polls below don't use up one
    // another's allowance.
    const auto readApp = [&] {
        Guide::ReadBudget budget;
        Guide::BoundedAx bounded(ax, budget);
        return Guide::read(bounded, pid, {}, false, std::nullopt, 300).controls;
    };
    // The first control with exactly this label, returned as a copy because the list passed in is
    // often a temporary.
    const auto control = [](const GuideControls& cs, const QString& label) {
        for (const GuideControl& c : cs)
            if (c.label == label)
                return std::optional(c);
        // Spelled with its type so that both returns give the lambda the same return type; a bare
        // nullopt would not compile.
        return std::optional<GuideControl>();
    };
    // KWin moves the window where the test's own screen (800 × 600, offscreen) shows it whole.
    const AxPoint at{40, 30};
    QString why;
    Placer placer(*session);
    // The same frames as the desktop's.
    const std::shared_ptr<KwinFrames> shared = KwinFrames::shared(session->busAddress());
    KwinFrames& frames = *shared;
    ASSERT_TRUE(frames.available()) << qPrintable(frames.why());
    ASSERT_TRUE(reportsUntil(frames, [&] { return windowOf(frames, pid).has_value(); }))
        << "mousepad's window never came";
    ASSERT_TRUE(placer.place(pid, at, &why)) << qPrintable(why);
    std::optional<KwinWindow> w;
    // Each round overwrites w, so after the wait it holds the frame at the new place, which the
    // containment check below depends on.
    ASSERT_TRUE(reportsUntil(frames, [&] {
        w = windowOf(frames, pid);
        return w && std::abs(w->frame.x - at.x) < 0.5 && std::abs(w->frame.y - at.y) < 0.5;
    }));
    std::optional<GuideControl> file;
    // Polled until the control lies inside the placed window, as a read may still give its earlier
    // place. The last read stays in file, so the failure message can show it.
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            file = control(readApp(), QStringLiteral("File"));
            return file && holds(w->frame, file->frame);
        },
        x11test::startMs))
        << "mousepad's File menu was not read inside its window: "
        << (file ? QStringLiteral("%1,%2").arg(file->frame.x).arg(file->frame.y) : QStringLiteral("none"))
               .toStdString();
    // Asks KWin directly, so the check doesn't rest only on the frames that the wait above used.
    const std::optional<AxRect> kwin = kwinSays(*session, w->id);
    ASSERT_TRUE(kwin);
    EXPECT_TRUE(holds(*kwin, file->frame)) << "inside the window as KWin itself says it is";

    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    Guide::GuideScreen::Deps sd;
    sd.desktop = desktop.get();
    sd.defaults = &defaults;
    Guide::GuideScreen guideScreen(sd);
    EXPECT_TRUE(guideScreen.placesOnScreen(pid)) << "the guide draws its rings here";

    GuideState state(QDateTime::currentMSecsSinceEpoch());
    state.phase = GuideState::Phase::showing;
    GuideStep click;
    click.id = 1;
    click.say = "Click File";
    click.kind = GuideStep::Kind::click;
    click.target = file->frame;
    click.control = file->n;
    state.steps = {click};
    GuideRings rings(*desktop);
    rings.show(state.steps);
    ASSERT_EQ(rings.rings().size(), 1);
    const double top = GuideWindows::primaryTop(desktop->screens());
    // Looks the ring up at each call, since another show may replace the windows. There must be a
    // ring, hence the size assertions before its uses.
    const auto ringHolds = [&](const AxRect& target) {
        const platform::NsRect ring = platform::frame(rings.rings()[0]->windowHandle());
        return holds(ring, platform::toNs(target, top));
    };
    EXPECT_TRUE(ringHolds(file->frame)) << "the ring stands over the File menu";

    // KWin moves the window; one follow tick later the ring's target is the control's new place.
    std::unique_ptr<Guide::GuideFollow> follow;
    // The follower gets bare pointers to locals declared before it, so they outlive it.
    Guide::GuideFollow::Deps fd;
    fd.state = &state;
    fd.desktop = desktop.get();
    fd.screen = &guideScreen;
    fd.defaults = &defaults;
    follow = std::make_unique<Guide::GuideFollow>(fd);
    // The follower only signals; these two connections make the rings redraw from the state it has
    // updated. Without them the window check at the end would see the old ring.
    QObject::connect(follow.get(), &Guide::GuideFollow::ringsRequested, [&] { rings.show(state.steps); });
    QObject::connect(follow.get(), &Guide::GuideFollow::ringsCleared, [&] { rings.clear(); });
    // Keyed by the step's id, 1, this is the element whose place the tick looks up.
    follow->elements = {{1, *file->element}};
    const AxPoint moved{160, 110};
    ASSERT_TRUE(placer.place(pid, moved, &why)) << qPrintable(why);
    std::optional<GuideControl> after;
    // Wait until the app itself reports the move, or the tick could read the old place. From 40,30
    // to 160,110 the menu must shift by 120 across, polled here, and 80 down, checked after.
    ASSERT_TRUE(x11test::waitFor([&] {
        after = control(readApp(), QStringLiteral("File"));
        return after && std::abs(after->frame.x - file->frame.x - (moved.x - at.x)) < 0.5;
    })) << "the File menu did not move with its window";
    EXPECT_NEAR(after->frame.y - file->frame.y, moved.y - at.y, 0.5);
    QSignalSpy ticked(follow.get(), &Guide::GuideFollow::ticked);
    follow->followTick();
    // The spy exists before the tick starts, and waiting runs the event loop in which the tick
    // finishes.
    ASSERT_TRUE(ticked.wait(5000));
    ASSERT_TRUE(state.steps[0].target);
    EXPECT_EQ(*state.steps[0].target, after->frame);
    // Checked again because the follower can also clear the rings.
    ASSERT_EQ(rings.rings().size(), 1);
    EXPECT_TRUE(ringHolds(after->frame)) << "the ring followed the File menu";
    session->end(QStringLiteral("mousepad"));
}

} // namespace
