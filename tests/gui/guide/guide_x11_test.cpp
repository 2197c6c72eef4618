// The guide's windows over a real app: the tests' Qt chat app on a private accessibility bus
// under Xvfb with openbox, read through AT-SPI. Rings are drawn over its controls (pictured at
// ratios 1 and 2), the bubble takes clicks without taking the app's keyboard, and one follow
// tick after the app's window moved, the rings stand over the controls where they are now.
// CTest's guide_x11 runs this; elsewhere it skips.
#include "base/guide/control_reader.h"
#include "base/guide/guide_follow.h"
#include "base/guide/guide_screen.h"
#include "gui/guide/bubble_window.h"
#include "gui/guide/guide_rings.h"
#include "gui/guide/guide_windows.h"
#include "gui/guide/ring_view.h"
#include "gui/guide/step_row.h"
#include "platform/facilities.h"
#include "support/atspi_session.h"
#include "support/shots.h"
#include "support/x11_app.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace guide_x11_test {

using platform::AxRect;

class GuideX11 : public atspitest::Test {};

// Of the ink's hue, at any brightness: an action ring pulses, so it is caught at any opacity.
bool near(const QColor& a, const QColor& ink)
{
    const int d = std::abs(a.hsvHue() - ink.hsvHue());
    return a.hsvHue() >= 0 && std::min(d, 360 - d) <= 14 && a.hsvSaturation() > 150 && a.value() > 50;
}

// How many pixels of `ink` the screen shows on a ring's left edge, a short run down its middle.
int inkOnLeftEdge(const QImage& screen, const AxRect& target, const QColor& ink)
{
    const qreal r = screen.devicePixelRatio();
    const double x = target.x - 4; // the ring rectangle is the control grown by 4 and 3 points
    int n = 0;
    for (double y = target.midY() - 3; y <= target.midY() + 3; y += 1)
        for (double dx = -1; dx <= 1; dx += 1)
            n += near(screen.pixelColor(int((x + dx) * r), int(y * r)), ink);
    return n;
}

// The screen once it shows what `shows` looks for, or as it is at the deadline: windows are
// mapped, drawn and moved a while after they are asked to be, on a loaded machine later.
QImage grabScreen(const std::function<bool(const QImage&)>& shows)
{
    QImage img;
    x11test::waitFor([&] {
        img = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32);
        img.setDevicePixelRatio(QGuiApplication::primaryScreen()->devicePixelRatio());
        return shows(img);
    });
    return img;
}

TEST_F(GuideX11, RingsAndTheBubbleStandOverAPeerAppKeepItsKeyboardAndFollowItsWindow)
{
    testshots::rerunAt(2);
    // The other app keeps its own scale: only ours doubles.
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR");
    atspitest::ChatPeer peer({"--caption", "Chat Peer", "--frame", "80,90,640,480"});
    if (!scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale);
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    auto ax = backend();
    services.accessibility = ax;
    auto desktop
        = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                              platform::Folders::fromEnvironment(), services);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::waitFor([&] {
        return ws.app(peer.pid()).has_value()
               && ax->attribute(ax->application(peer.pid()), QStringLiteral("AXFocusedWindow")).ok();
    }));
    ws.activate(*ws.app(peer.pid()));
    ASSERT_TRUE(x11test::waitFor([&] {
        const auto f = ws.frontmost();
        return f && f->pid == peer.pid();
    }));

    // The peer's controls as the guide reads them.
    const auto readPeer = [&] {
        Guide::ReadBudget budget;
        Guide::BoundedAx bounded(*ax, budget);
        return Guide::read(bounded, peer.pid(), {}, false, std::nullopt, 200).controls;
    };
    const auto control = [](const GuideControls& cs, const QString& label) {
        for (const GuideControl& c : cs)
            if (c.label == label)
                return std::optional(c);
        return std::optional<GuideControl>();
    };
    const GuideControls controls = readPeer();
    const std::optional<GuideControl> send = control(controls, "Send"), search = control(controls, "Search chats");
    ASSERT_TRUE(send && search) << controls.size() << " controls";

    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    GuideState state(QDateTime::currentMSecsSinceEpoch());
    state.phase = GuideState::Phase::showing;
    GuideStep click, see;
    click.id = 1;
    click.say = "Click Send";
    click.kind = GuideStep::Kind::click;
    click.target = send->frame;
    click.control = send->n;
    see.id = 2;
    see.say = "This is where you search your chats";
    see.kind = GuideStep::Kind::see;
    see.target = search->frame;
    see.control = search->n;
    state.steps = {click, see};

    GuideRings rings(*desktop);
    rings.show(state.steps);
    ASSERT_EQ(rings.rings().size(), 2);
    ASSERT_TRUE(x11test::waitFor([&] { return rings.rings()[1]->windowHandle()->isExposed(); }));
    const QString shots = testshots::folder(dir.filePath("shots"));
    const QColor red = Palette::red().in(QApplication::palette()), blue = Palette::blue().in(QApplication::palette());
    QImage screen = grabScreen([&](const QImage& s) {
        return inkOnLeftEdge(s, *click.target, red) >= 12 && inkOnLeftEdge(s, *see.target, blue) >= 12;
    });
    screen.save(shots + QStringLiteral("/guide_x11_rings_x%1.png").arg(testshots::ratio()));
    EXPECT_GE(inkOnLeftEdge(screen, *click.target, red), 12) << "the Send button's ring, at x" << testshots::ratio();
    EXPECT_GE(inkOnLeftEdge(screen, *see.target, blue), 12) << "the search field's ring";
    EXPECT_EQ(inkOnLeftEdge(screen, *click.target, blue), 0);

    // The bubble beside them: a click on a step's number crosses it off, and the peer's field
    // keeps the keyboard all the while.
    Guide::GuideScreen::Deps sd;
    sd.desktop = desktop.get();
    sd.defaults = &defaults;
    sd.ourFrames = [] { return GuideWindows::ourFrames(); };
    Guide::GuideScreen guideScreen(sd);
    std::unique_ptr<Guide::GuideFollow> follow;
    BubbleWindow::Deps bd;
    bd.desktop = desktop.get();
    bd.defaults = &defaults;
    bd.state = &state;
    bd.appName = QStringLiteral("Zephle");
    BubbleWindow bubble(bd);
    QObject::connect(&bubble, &BubbleWindow::crossClicked, [&](int id) { follow->cross(id); });
    Guide::GuideFollow::Deps fd;
    fd.state = &state;
    fd.desktop = desktop.get();
    fd.screen = &guideScreen;
    fd.defaults = &defaults;
    follow = std::make_unique<Guide::GuideFollow>(fd);
    QObject::connect(follow.get(), &Guide::GuideFollow::ringsRequested, [&] { rings.show(state.steps); });
    QObject::connect(follow.get(), &Guide::GuideFollow::ringsCleared, [&] { rings.clear(); });
    QObject::connect(follow.get(), &Guide::GuideFollow::bubbleRequested, [&] { bubble.show(); });
    follow->elements = {{1, *send->element}, {2, *search->element}};
    bubble.show();
    ASSERT_TRUE(x11test::waitFor([&] { return bubble.bubble()->windowHandle()->isExposed(); }));
    for (int code : {0, 11}) { // a, b
        desktop->keys().post({code, 0, true});
        desktop->keys().post({code, 0, false});
    }
    EXPECT_TRUE(peer.waitFor("field ab")) << peer.out.constData();
    StepDisc* disc = nullptr;
    for (StepDisc* d : bubble.bubble()->findChildren<StepDisc*>())
        if (d->isVisible() && d->text() == "2")
            disc = d;
    ASSERT_TRUE(disc);
    // The root's pixels: our points times the ratio.
    x11test::click((QPointF(disc->mapToGlobal(disc->rect().center())) * disc->devicePixelRatioF()).toPoint());
    ASSERT_TRUE(x11test::waitFor([&] { return state.steps[1].done; })) << "the click reached the bubble";
    desktop->keys().post({8, 0, true}); // c
    desktop->keys().post({8, 0, false});
    EXPECT_TRUE(peer.waitFor("field abc")) << "the keyboard stayed with the peer: " << peer.out.constData();
    EXPECT_EQ(ws.frontmost()->pid, peer.pid());
    EXPECT_EQ(rings.rings().size(), 1) << "the crossed step lost its ring";

    // The user moves the peer's window; one tick later the ring is over the button again.
    const std::optional<x11test::ShownWindow> shown = x11test::appWindow(peer.pid(), QStringLiteral("Chat Peer"));
    ASSERT_TRUE(shown);
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const quint32 to[] = {quint32(shown->frame.x() + 150), quint32(shown->frame.y() + 70)};
    xcb_configure_window(x->xcb(), shown->id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    x->flush();
    std::optional<GuideControl> moved;
    ASSERT_TRUE(x11test::waitFor([&] {
        moved = control(readPeer(), "Send");
        return moved && std::abs(moved->frame.x - send->frame.x) > 50;
    })) << "the window did not move";
    QSignalSpy ticked(follow.get(), &Guide::GuideFollow::ticked);
    follow->followTick();
    ASSERT_TRUE(ticked.wait(5000));
    EXPECT_EQ(state.steps[0].target, moved->frame);
    ASSERT_EQ(rings.rings().size(), 1);
    const QList<Guide::RingPlan> plan = Guide::ringPlans(state.steps, GuideWindows::primaryTop(desktop->screens()), 22);
    // Windows stand on whole points; a control read at half a point is rounded.
    const platform::NsRect ringFrame = platform::frame(rings.rings()[0]->windowHandle());
    EXPECT_NEAR(ringFrame.x, plan[0].frame.x, 0.5);
    EXPECT_NEAR(ringFrame.y, plan[0].frame.y, 0.5);
    EXPECT_NEAR(ringFrame.width, plan[0].frame.width, 1);
    EXPECT_NEAR(ringFrame.height, plan[0].frame.height, 1);
    screen = grabScreen([&](const QImage& s) { return inkOnLeftEdge(s, moved->frame, red) >= 12; });
    screen.save(shots + QStringLiteral("/guide_x11_moved_x%1.png").arg(testshots::ratio()));
    EXPECT_GE(inkOnLeftEdge(screen, moved->frame, red), 12) << "the ring followed the button";
    if (!qEnvironmentVariableIsSet("ZEPHLE_LOOK_SHOTS"))
        qInfo("guide x11 pictures in %s", qPrintable(shots));
}

} // namespace guide_x11_test
