// The Dock overlay on a real X display with a window manager: its panels are tool windows that
// stay above our own windows, a click on the dock leaves the keyboard with the other X client
// in front, the places come back in a new overlay and across two launches of the app, and the
// floating icon shows its tile with no black square around it at scale 1 and 2. CTest's dock_x11 runs these under
// xvfb-run with openbox; elsewhere they skip. $ZEPHLE_LOOK_SHOTS keeps the screen's picture.
#include "base/dock/overlay.h"
#include "gui/dock/floating_icon_view.h"
#include "gui/dock/header_button.h"
#include "gui/dock/overlay_panels.h"
#include "gui/dock/overlay_view.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "platform/linux/x11/x11_connection.h"
#include "support/shots.h"
#include "support/x11_app.h"
#include "support/x11_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {
class DockX11 : public x11test::Test {
protected:
    void SetUp() override
    {
        x11test::Test::SetUp();
        if (IsSkipped())
            return;
        desktop = platform::Desktop::linuxSession();
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
    }

    Overlay::Deps deps()
    {
        Overlay::Deps d;
        d.desktop = desktop.get();
        d.defaults = defaults.get();
        d.clock = &foundation::Clock::system();
        d.scheduler = &foundation::Scheduler::main();
        d.log = [this](const QString& line) { log << line; };
        d.featureOn = [](Feature) { return true; };
        d.edition = Flavor::hobbet;
        return d;
    }
    std::unique_ptr<Overlay> make()
    {
        auto o = std::make_unique<Overlay>(deps(), false);
        gui::DockSources sources;
        sources.defaults = defaults.get();
        sources.featureOn = [](Feature) { return true; };
        gui::OverlayPanels::make(*o, sources);
        x11test::waitFor([&] { return o->panel()->window()->isExposed() && o->iconPanel()->window()->isExposed(); });
        // The window manager maps them and then places them: until it has, a click at their
        // place misses and the shown place is not yet the one asked for.
        x11test::waitFor([&] { return placed(*o->panel()) && placed(*o->iconPanel()); });
        return o;
    }
    static QPoint centre(const platform::NsRect& r)
    {
        return platform::qtFromNs(r, platform::primaryGeometry()).center().toPoint();
    }
    // Where the window system shows a window, in our bottom-up points.
    static platform::NsRect shown(QWindow* w) { return platform::frame(w); }
    // Whether the window system shows a panel where the overlay put it.
    static bool placed(const OverlayPanel& panel)
    {
        const platform::NsRect want = panel.frame(), is = shown(panel.window());
        return std::abs(is.x - want.x) <= 1 && std::abs(is.y - want.y) <= 1 && std::abs(is.maxX() - want.maxX()) <= 1
               && std::abs(is.maxY() - want.maxY()) <= 1;
    }

    QTemporaryDir dir;
    std::shared_ptr<platform::Desktop> desktop;
    std::unique_ptr<platform::Defaults> defaults;
    QStringList log;
};
} // namespace

TEST_F(DockX11, AClickOnTheDockLeavesTheKeyboardWithTheAppInFront)
{
    platform::Workspace& ws = desktop->workspace();
    x11test::Peer field({"--field", "--caption", "typing here", "--frame", "80,80,360,60"});
    ASSERT_TRUE(field.waitFor("ready")) << field.out.constData();
    ASSERT_TRUE(x11test::waitFor([&] { return ws.app(field.pid()).has_value(); }));
    ws.activate(*ws.app(field.pid()));
    ASSERT_TRUE(x11test::waitFor([&] {
        const auto f = ws.frontmost();
        return f && f->pid == field.pid();
    }));

    auto o = make();
    ASSERT_TRUE(o->panel()->isVisible());
    ASSERT_TRUE(o->iconPanel()->isVisible());
    x11test::click(centre(o->panel()->frame()));
    x11test::waitFor([&] { return o->focusBefore().has_value(); });

    // The click reached the dock (it remembered who was in front) and took no focus.
    ASSERT_TRUE(o->focusBefore()) << "the press did not reach the dock";
    EXPECT_EQ(o->focusBefore()->pid, field.pid());
    const auto front = ws.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, field.pid());
    // Typing goes on into the other client's field.
    for (int code : {0, 11, 8}) { // a, b, c
        desktop->keys().post({code, 0, true});
        desktop->keys().post({code, 0, false});
    }
    EXPECT_TRUE(field.waitFor("text abc")) << field.out.constData();

    // A click on the icon opens and closes the dock, still without the focus.
    const bool open = o->expanded();
    x11test::click(centre(o->iconPanel()->frame()));
    EXPECT_TRUE(x11test::waitFor([&] { return o->expanded() != open; }));
    EXPECT_EQ(ws.frontmost()->pid, field.pid());

    const QString shots = testshots::folder(dir.filePath("shots"));
    if (!o->expanded())
        o->toggle();
    x11test::waitFor([] { return false; }, 300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/dock_x11_focus.png");
}

TEST_F(DockX11, ThePanelsAreToolWindowsAboveOurOwnWindows)
{
    auto o = make();
    QWidget ordinary;
    ordinary.setWindowTitle("Agents");
    ordinary.setGeometry(
        platform::qtFromNs(o->panel()->frame(), platform::primaryGeometry()).toRect().adjusted(-40, -40, 40, 40));
    ordinary.show();
    ordinary.activateWindow();
    ASSERT_TRUE(x11test::waitFor([&] { return ordinary.windowHandle()->isExposed(); }));

    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    platform::OwnWindows& own = desktop->ownWindows();
    for (QWindow* panel : {o->panel()->window(), o->iconPanel()->window()}) {
        const QList<quint32> types = x->atoms(quint32(panel->winId()), "_NET_WM_WINDOW_TYPE");
        EXPECT_FALSE(types.isEmpty());
        if (!types.isEmpty()) {
            EXPECT_EQ(types.first(), x->atom("_NET_WM_WINDOW_TYPE_UTILITY")) << "a tool window";
        }
        EXPECT_EQ(own.level(panel), platform::WindowLevel::floating);
    }
    QList<platform::WindowInfo> list;
    auto at = [&](QWindow* w) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].number == own.windowNumber(w))
                return i;
        return qsizetype(-1);
    };
    // The window manager lists and stacks a window it has just mapped, and raises the one it
    // activates, a moment later: the order counts once both are listed and it stays.
    x11test::waitFor([&] {
        list = desktop->windowList().onScreenWindows(false);
        return at(ordinary.windowHandle()) >= 0 && at(o->panel()->window()) >= 0;
    });
    list = x11test::settled([&] { return desktop->windowList().onScreenWindows(false); }, 500);
    ASSERT_GE(at(ordinary.windowHandle()), 0);
    ASSERT_GE(at(o->panel()->window()), 0);
    EXPECT_LT(at(o->panel()->window()), at(ordinary.windowHandle())) << "the dock stays above our window";
    QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots"))
                                                         + "/dock_x11_above.png");
}

TEST_F(DockX11, PlacesComeBackInANewOverlay)
{
    platform::NsPoint iconPlace, dockPlace;
    {
        auto o = make();
        o->moveTo({700, 600});
        o->saveAnchor();
        o->setIconAnchor({300, 300});
        o->relayout();
        defaults->set("overlayAnchor", QStringLiteral("{300, 300}"));
        x11test::waitFor([] { return false; }, 300);
        dockPlace = {o->panel()->frame().maxX(), o->panel()->frame().maxY()};
        iconPlace = {o->iconPanel()->frame().maxX(), o->iconPanel()->frame().maxY()};
        EXPECT_EQ(dockPlace, (platform::NsPoint{700, 600}));
    }
    auto again = make();
    const platform::NsRect dock = shown(again->panel()->window());
    const platform::NsRect icon = shown(again->iconPanel()->window());
    // Where the window manager shows them, not only where we asked.
    EXPECT_NEAR(dock.maxX(), dockPlace.x, 1);
    EXPECT_NEAR(dock.maxY(), dockPlace.y, 1);
    EXPECT_NEAR(icon.maxX(), iconPlace.x, 1);
    EXPECT_NEAR(icon.maxY(), iconPlace.y, 1);
}

namespace {
// The tooltip Qt shows now, if one is on the screen.
QWidget* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// The pointer to `at` on the root, as a person moves it: in a few steps, so the widget under it
// sees the motion.
void hover(QPoint at)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    for (const QPoint& p : {at + QPoint(-6, -4), at + QPoint(-3, -2), at}) {
        xcb_test_fake_input(x->xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), qint16(p.x()), qint16(p.y()),
                            0);
        x->flush();
        x11test::waitFor([] { return false; }, 40);
    }
}
} // namespace

// The dock and the icon never take the focus, so they are never the active window, over which
// alone Qt shows tooltips by default: hovering a tile or the icon shows its tooltip on the screen.
TEST_F(DockX11, HoveringATileOrTheIconShowsItsTooltip)
{
    testshots::rerunAt(2);
    auto o = make();
    if (!o->expanded())
        o->toggle();
    gui::OverlayView* view = gui::OverlayPanels::view(*o);
    gui::FloatingIconView* icon = gui::OverlayPanels::icon(*o);
    ASSERT_TRUE(view && icon);
    // The first of the dock's shown controls that has a tooltip.
    QWidget* tile = nullptr;
    ASSERT_TRUE(x11test::waitFor([&] {
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->isVisible() && !w->toolTip().isEmpty() && w->width() > 10 && w->height() > 10) {
                tile = w;
                break;
            }
        return tile && placed(*o->panel());
    }));
    const QString shots = testshots::folder(dir.filePath("shots"));
    const struct {
        const char* name;
        QWidget* widget;
    } cases[] = {{"a control of the dock", tile}, {"the floating icon", icon}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.widget->toolTip().isEmpty());
        EXPECT_FALSE(c.widget->window()->isActiveWindow()) << "a panel that never takes the focus";
        // Away first, so each hover starts a tooltip of its own.
        hover(QPoint(5, 5));
        x11test::waitFor([] { return shownTip() == nullptr; }, 3000);
        // The X server's pixels: twice the points at a ratio of 2.
        const qreal dpr = c.widget->devicePixelRatioF();
        EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
        hover((QPointF(c.widget->mapToGlobal(c.widget->rect().center())) * dpr).toPoint());
        QWidget* tip = nullptr;
        ASSERT_TRUE(x11test::waitFor([&] { return (tip = shownTip()) != nullptr; }, 5000)) << "no tooltip shown";
        const auto* label = qobject_cast<QLabel*>(tip);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.widget->toolTip());
        ASSERT_TRUE(x11test::waitFor([&] { return tip->windowHandle() && tip->windowHandle()->isExposed(); }));
        x11test::waitFor([] { return false; }, 200);
        // What the screen shows where the tooltip is: its ground with its words drawn on it.
        const QRect at(tip->mapToGlobal(QPoint(0, 0)), tip->size());
        const QImage img = QGuiApplication::primaryScreen()
                               ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
        img.save(shots
                 + QStringLiteral("/dock_x11_tooltip_%1%2.png")
                       .arg(c.widget == icon ? "icon" : "dock", dpr > 1 ? "@2x" : ""));
        const QRgb ground = img.pixel(img.width() - 3, img.height() / 2);
        const QRect ink = testshots::inkBox(img, ground);
        EXPECT_GT(ink.width(), img.width() / 4) << "the words drawn across the tooltip";
        EXPECT_GT(ink.height(), 4);
    }
}

namespace {
// The app's own window of a title, as the window manager lists it: its client area on the root,
// in X's top-down pixels; none when it is not there.
std::optional<QRect> appWindow(qint64 pid, const QString& title)
{
    const std::optional<x11test::ShownWindow> w = x11test::appWindow(pid, title);
    return w ? std::optional<QRect>(w->client) : std::nullopt;
}

void drag(QPoint from, QPoint to)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    const auto move = [&](QPoint p) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), qint16(p.x()), qint16(p.y()), 0);
        x->flush();
        x11test::waitFor([] { return false; }, 30);
    };
    move(from);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
    for (int i = 1; i <= 10; ++i)
        move(from + (to - from) * i / 10);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
}
} // namespace

TEST_F(DockX11, TheDocksPlaceSurvivesARestartOfTheApp)
{
    QTemporaryDir box;
    const QString home = box.filePath("home"), runtime = box.filePath("run");
    QProcessEnvironment env = x11test::appEnvironment(home, runtime);
    env.insert("ZEPHLE_LOG", box.filePath("app.log"));
    const auto launch = [&] { return x11test::launchApp(env); };
    const auto stop = [](QProcess& p) { x11test::stopApp(p); };

    std::optional<QRect> first;
    QRect moved;
    {
        auto app = launch();
        ASSERT_TRUE(x11test::waitFor([&] { return (first = appWindow(app->processId(), "Dock")).has_value(); },
                                     x11test::startMs))
            << "the first launch shows its dock";
        first = x11test::settled([&] { return appWindow(app->processId(), "Dock"); });
        ASSERT_TRUE(first);
        // Dragged by its name in the header, 150 left and 80 up (the column with every tile
        // reaches near the screen's foot, where a move down would be held back).
        const QPoint grip = first->topLeft() + QPoint(90, 22);
        drag(grip, grip + QPoint(-150, -80));
        ASSERT_TRUE(x11test::waitFor(
            [&] {
                const auto now = appWindow(app->processId(), "Dock");
                return now && now->topLeft() == first->topLeft() + QPoint(-150, -80);
            },
            20000))
            << "the dock follows the drag: from " << first->x() << "," << first->y() << " " << first->width() << "x"
            << first->height() << " to " << appWindow(app->processId(), "Dock").value_or(QRect()).y();
        moved = *appWindow(app->processId(), "Dock");
        x11test::waitFor([] { return false; }, 300);
        stop(*app);
    }
    auto again = launch();
    std::optional<QRect> second;
    ASSERT_TRUE(x11test::waitFor([&] { return (second = appWindow(again->processId(), "Dock")).has_value(); },
                                 x11test::startMs))
        << "the second launch shows its dock";
    // It may first show elsewhere and be put back a moment later; where it then stays counts.
    x11test::waitFor([&] {
        second = appWindow(again->processId(), "Dock");
        return second && std::abs(second->right() - moved.right()) <= 1 && std::abs(second->top() - moved.top()) <= 1;
    });
    second = x11test::settled([&] { return appWindow(again->processId(), "Dock"); });
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->right(), moved.right(), 1) << "where the drag left it, not its first place";
    EXPECT_NEAR(second->top(), moved.top(), 1);
    EXPECT_NE(second->topLeft(), first->topLeft());
    QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots"))
                                                         + "/dock_x11_restart.png");
    stop(*again);
}

// On a display without a compositor nothing clears a see-through window between paints: the
// icon must paint its whole face, or the listening glow stays on the screen after the agent is
// idle again. The hold and the release come over the app's local socket, as on Wayland.
TEST_F(DockX11, TheIconsGlowLeavesTheScreenWhenTheVoiceAgentIsIdleAgain)
{
    QTemporaryDir box;
    const QString home = box.filePath("home"), runtime = box.filePath("run"), logFile = box.filePath("app.log");
    QProcessEnvironment env = x11test::appEnvironment(home, runtime);
    env.insert("ZEPHLE_LOG", logFile);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(support::bundle("/bin/zephle"), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto stop = [&] {
        ::kill(pid_t(app.processId()), SIGTERM);
        if (!app.waitForFinished(10000))
            app.kill();
    };
    const auto logged = [&](const QString& line) {
        QFile f(logFile);
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(line);
    };
    const auto say = [&](const QByteArray& line) {
        const QStringList sockets = QDir(runtime).entryList({"*.Zephle"}, QDir::System);
        if (sockets.isEmpty())
            return false;
        QLocalSocket s;
        s.connectToServer(runtime + "/" + sockets.first());
        if (!s.waitForConnected(3000))
            return false;
        s.write(line);
        s.waitForBytesWritten(3000);
        x11test::waitFor([] { return false; }, 200);
        return true;
    };
    // Glow-red pixels over the icon's window, as the screen shows them.
    std::optional<QRect> icon;
    const auto reddish = [&] {
        const QImage img = QGuiApplication::primaryScreen()
                               ->grabWindow(0, icon->x(), icon->y(), icon->width(), icon->height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
        return n;
    };
    ASSERT_TRUE(x11test::waitFor([&] { return (icon = appWindow(app.processId(), "Floating icon")).has_value(); },
                                 x11test::startMs))
        << "the app shows its floating icon";
    ASSERT_TRUE(x11test::waitFor([&] { return !QDir(runtime).entryList({"*.Zephle"}, QDir::System).isEmpty(); },
                                 x11test::startMs))
        << "the app listens on its local socket";
    icon = x11test::settled([&] { return appWindow(app.processId(), "Floating icon"); });
    ASSERT_TRUE(icon);
    EXPECT_EQ(reddish(), 0) << "no glow before the hold";

    ASSERT_TRUE(say("talk start\n"));
    ASSERT_TRUE(x11test::waitFor([&] { return logged("voice agent: listening"); }));
    EXPECT_TRUE(x11test::waitFor([&] { return reddish() > 20; })) << "the listening glow";
    ASSERT_TRUE(say("talk stop\n"));
    // This display has no microphone: the release hears nothing and the agent is idle again.
    ASSERT_TRUE(x11test::waitFor([&] { return logged("voice agent: heard nothing"); }, 20000));
    // The icon paints its idle face a turn or two later.
    x11test::waitFor([&] { return reddish() == 0; });
    EXPECT_EQ(reddish(), 0) << "the glow is gone from the screen";
    QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots"))
                                                         + "/dock_x11_voice_idle.png");
    stop();
}

// The real app's floating icon on the screen at each scale, however the scale is asked for:
// its tile of the edition's colour fills most of its window and nothing around the tile is
// black (a see-through ground is black without a compositor: a black square around the tile).
TEST_F(DockX11, TheFloatingIconShowsItsTileAndNoBlackSquareAtEachScale)
{
    // A root window of a colour of its own, so black can only be ours.
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const auto paintRoot = [x](uint32_t pixel) {
        xcb_change_window_attributes(x->xcb(), x->root(), XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(x->xcb(), 0, x->root(), 0, 0, 0, 0);
        x->flush();
    };
    paintRoot(0x3c8c50);
    const struct {
        const char* variable;
        const char* value;
    } scales[] = {{"QT_SCALE_FACTOR", "1"}, {"QT_SCALE_FACTOR", "2"}, {"QT_SCREEN_SCALE_FACTORS", "2"}};
    for (const auto& scale : scales) {
        const QString name = QStringLiteral("%1=%2").arg(scale.variable, scale.value);
        QTemporaryDir box;
        QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
        env.insert(scale.variable, scale.value);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(support::bundle("/bin/zephle"), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        std::optional<QRect> icon;
        ASSERT_TRUE(x11test::waitFor([&] { return (icon = appWindow(app.processId(), "Floating icon")).has_value(); },
                                     x11test::startMs))
            << qPrintable(name);
        icon = x11test::settled([&] { return appWindow(app.processId(), "Floating icon"); });
        ASSERT_TRUE(icon);
        const auto grab = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, icon->x(), icon->y(), icon->width(), icon->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // The developer build's tile colour is 0x6272e6.
        const auto tilePixels = [](const QImage& img) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int col = 0; col < img.width(); ++col) {
                    const QColor c = img.pixelColor(col, y);
                    n += std::abs(c.red() - 0x62) < 40 && std::abs(c.green() - 0x72) < 40
                         && std::abs(c.blue() - 0xe6) < 40;
                }
            return n;
        };
        // A window mapped on a loaded machine is painted a while later: judged once its tile shows.
        QImage img = grab();
        x11test::waitFor([&] { return tilePixels(img = grab()) * 3 > img.width() * img.height(); });
        if (qEnvironmentVariableIsSet("ZEPHLE_LOOK_SHOTS"))
            img.save(testshots::folder({}) + QStringLiteral("/floating-icon-%1.png").arg(name));
        const int tile = tilePixels(img);
        int black = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int col = 0; col < img.width(); ++col) {
                const QColor c = img.pixelColor(col, y);
                black += c.red() < 24 && c.green() < 24 && c.blue() < 24;
            }
        const int all = img.width() * img.height();
        EXPECT_GT(tile * 3, all) << qPrintable(name) << ": " << tile << " tile pixels of " << all;
        // The tile's rounded corners may leave a few.
        EXPECT_LT(black * 100, all) << qPrintable(name) << ": " << black << " black pixels of " << all;
        ::kill(pid_t(app.processId()), SIGTERM);
        if (!app.waitForFinished(10000))
            app.kill();
    }
    paintRoot(0);
}
