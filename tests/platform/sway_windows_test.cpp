// Other apps' windows on sway, from its layout tree over the IPC socket: the accessibility bus's
// positions of a Wayland-native mousepad, which count from its own window, become places on the
// screen where sway says that window is, and follow it when sway moves it; sway's answer is read
// with bounds. CTest's wayland_sway runs the cases on the real desktop.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/session_type.h"
#include "platform/linux/sway/sway_tree.h"
#include "support/test_paths.h"
#include "support/wayland_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using platform::AxElement;
using platform::AxPoint;
using platform::AxRect;
using platform::AxResult;
using platform::lnx::SwayTree;

class SwayWindows : public waylandtest::SwayTest {};

// A window of sway's tree as sway's own tool reads it: the surface's place on the screen.
std::optional<AxRect> swayRectOf(const waylandtest::Session& s, qint64 pid)
{
    QByteArray tree;
    s.swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")}, &tree);
    QList<QJsonObject> todo{QJsonDocument::fromJson(tree).object()};
    while (!todo.isEmpty()) {
        const QJsonObject node = todo.takeFirst();
        if (node.value("pid").toInteger() == pid) {
            const QJsonObject r = node.value("rect").toObject();
            return AxRect{r.value("x").toDouble(), r.value("y").toDouble(), r.value("width").toDouble(),
                          r.value("height").toDouble()};
        }
        for (const char* list : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
                todo << child.toObject();
    }
    return std::nullopt;
}

bool swaymsg(const waylandtest::Session& s, const QString& command) { return s.swaymsg({command}) == 0; }

std::optional<AxRect> frameOf(platform::Accessibility& a, const AxElement& e)
{
    const AxResult at = a.attribute(e, QStringLiteral("AXPosition"));
    const AxResult size = a.attribute(e, QStringLiteral("AXSize"));
    if (!at.get<AxPoint>() || !size.get<platform::AxSize>())
        return std::nullopt;
    return AxRect{at.get<AxPoint>()->x, at.get<AxPoint>()->y, size.get<platform::AxSize>()->width,
                  size.get<platform::AxSize>()->height};
}

// The guide rings a Wayland app's controls and the dock pins beside its window only where these
// positions are places on the screen: without sway's tree they stayed the window's own, and the
// guide said it could draw no rings on sway.
TEST_F(SwayWindows, AWaylandAppsControlsArePlacedWhereSwaySaysItsWindowIs)
{
    QTemporaryDir home;
    QProcess* p = waylandtest::startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 pid = p->processId();
    auto atspi = std::make_shared<platform::lnx::AtspiAccessibility>(session->accessibilityBus());
    const platform::lnx::SessionType sway{true, true, QStringLiteral("sway")};
    const std::shared_ptr<platform::Accessibility> ax = platform::lnx::makeAccessibility(
        sway, session->accessibilityBus(), session->busAddress(), session->swaySocket());
    std::optional<AxElement> box;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            box = waylandtest::firstTextArea(*atspi, pid);
            return box.has_value();
        },
        x11test::startMs))
        << "mousepad's text view never showed";

    EXPECT_TRUE(ax->placesOnScreen(pid));
    // Floated and moved by sway, as a person drags it: the places follow.
    for (const AxPoint to : {AxPoint{200, 120}, AxPoint{320, 200}}) {
        SCOPED_TRACE(QStringLiteral("moved to %1,%2").arg(to.x).arg(to.y).toStdString());
        ASSERT_TRUE(swaymsg(*session, QStringLiteral("[pid=%1] floating enable, resize set 640 480, move position "
                                                     "%2 %3")
                                          .arg(pid)
                                          .arg(to.x)
                                          .arg(to.y)));
        std::optional<AxRect> surface;
        ASSERT_TRUE(x11test::waitFor([&] {
            surface = swayRectOf(*session, pid);
            return surface && surface->x == to.x;
        }));
        std::optional<AxRect> own, placed;
        EXPECT_TRUE(x11test::waitFor([&] {
            own = frameOf(*atspi, *box);
            placed = frameOf(*ax, *box);
            return own && placed && placed->x == own->x + surface->x && placed->y == own->y + surface->y;
        })) << (placed ? placed->x : -1)
            << "," << (placed ? placed->y : -1) << " for the window at " << surface->x << "," << surface->y;
        ASSERT_TRUE(own && placed);
        EXPECT_GE(placed->x, surface->x);
        EXPECT_GE(placed->y, surface->y);
        EXPECT_LE(placed->x + placed->width, surface->x + surface->width + 1);
        EXPECT_LE(placed->y + placed->height, surface->y + surface->height + 1);
        // A bulk read places as the single reads do.
        bool seen = false;
        for (const platform::AxNode& n :
             ax->snapshot(ax->application(pid), {QStringLiteral("AXRole"), QStringLiteral("AXPosition")}, 3000))
            if (n.element == *box) {
                seen = true;
                EXPECT_EQ(n.values.value(1), AxResult(platform::AxError::success, AxPoint{placed->x, placed->y}));
            }
        EXPECT_TRUE(seen);
    }
    session->end(QStringLiteral("mousepad"));
}

// The app in front is the one whose window sway gives the keyboard, a Wayland client's or an X
// client's: with only the accessibility bus's marks and XWayland's word, an X client sway had
// focused was no app in front at all (sway's XWayland names no active window).
TEST_F(SwayWindows, TheAppInFrontIsTheOneWhoseWindowSwayFocuses)
{
    QTemporaryDir home;
    QProcess* pad = waylandtest::startMousepad(*session, home);
    if (!pad)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, pad->processId()));
    QProcessEnvironment x;
    x.insert("QT_QPA_PLATFORM", "xcb");
    x.insert("WAYLAND_DISPLAY", "");
    QProcess& peer = session->run(QStringLiteral("peer"), support::x11Peer(),
                                  {QStringLiteral("--caption"), QStringLiteral("peer"), QStringLiteral("--frame"),
                                   QStringLiteral("100,100,300,200")},
                                  x);
    ASSERT_TRUE(x11test::waitFor([&] { return swayRectOf(*session, peer.processId()).has_value(); }))
        << qPrintable(session->said(QStringLiteral("peer")));
    const platform::lnx::SessionType sway{true, true, QStringLiteral("sway")};
    const std::shared_ptr<platform::Workspace> ws
        = platform::lnx::makeWorkspace(sway, session->busAddress(), session->swaySocket());
    const auto front = [&] {
        const std::optional<platform::RunningApp> a = ws->frontmost();
        return a ? a->pid : qint64(0);
    };
    for (const qint64 pid : {peer.processId(), pad->processId(), peer.processId(), pad->processId()}) {
        ASSERT_TRUE(swaymsg(*session, QStringLiteral("[pid=%1] focus").arg(pid)));
        EXPECT_TRUE(x11test::waitFor([&] { return front() == pid; }, 5000))
            << "sway focused " << pid << "; the front app was " << front() << " (mousepad " << pad->processId()
            << ", the X client " << peer.processId() << ")";
    }
    session->end(QStringLiteral("peer"));
    session->end(QStringLiteral("mousepad"));
}

// Sway's answer as it may come: only Wayland clients are given (an X client's windows place
// themselves), the focused one first, one out of sight as minimised; what is no tree, or a tree
// nested past any layout's depth, gives nothing or stops there.
TEST(SwayTree, ReadsTheWaylandWindowsOfTheTreeAndNothingElse)
{
    const QByteArray tree = R"({"id": 1, "type": "root", "nodes": [{"id": 2, "type": "output", "nodes": [
        {"id": 3, "type": "workspace", "nodes": [
            {"id": 10, "pid": 100, "shell": "xdg_shell", "app_id": "org.xfce.mousepad", "name": "notes - Mousepad",
             "rect": {"x": 0, "y": 25, "width": 640, "height": 775}, "deco_rect": {"x": 0, "y": 0, "width": 640,
             "height": 25}, "focused": false, "visible": true},
            {"id": 11, "pid": 101, "shell": "xwayland", "name": "an X client", "rect": {"x": 640, "y": 0,
             "width": 640, "height": 800}, "focused": false, "visible": true}],
         "floating_nodes": [
            {"id": 12, "pid": 102, "shell": "xdg_shell", "name": "Chromium", "rect": {"x": 100, "y": 100,
             "width": 300, "height": 200}, "deco_rect": {"x": 0, "y": 0, "width": 300, "height": 20},
             "focused": true, "visible": true},
            {"id": 13, "pid": 100, "shell": "xdg_shell", "name": "hidden", "rect": {"x": 0, "y": 0, "width": 10,
             "height": 10}, "focused": false, "visible": false}]}]}]})";
    const std::optional<QList<platform::lnx::KwinWindow>> windows = SwayTree::parse(tree);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 3);
    EXPECT_EQ(windows->at(0).pid, 102);
    EXPECT_TRUE(windows->at(0).active);
    EXPECT_EQ(windows->at(0).surface, (AxRect{100, 100, 300, 200}));
    EXPECT_EQ(windows->at(0).frame, (AxRect{100, 80, 300, 220}));
    EXPECT_EQ(windows->at(1).caption, QStringLiteral("notes - Mousepad"));
    EXPECT_EQ(windows->at(1).resourceClass, QStringLiteral("org.xfce.mousepad"));
    EXPECT_FALSE(windows->at(1).minimized);
    EXPECT_TRUE(windows->at(2).minimized);

    for (const QByteArray& none : {QByteArray(), QByteArray("[]"), QByteArray("{\"nodes\": "), QByteArray("nul")})
        EXPECT_EQ(SwayTree::parse(none), std::nullopt) << none.constData();
    // Nested far past any layout: read to its bound, without the window below it.
    QByteArray deep = R"({"pid": 7, "shell": "xdg_shell", "name": "deep", "rect": {}})";
    for (int i = 0; i < 200; ++i)
        deep = "{\"nodes\": [" + deep + "]}";
    const std::optional<QList<platform::lnx::KwinWindow>> bounded = SwayTree::parse(deep);
    ASSERT_TRUE(bounded);
    EXPECT_TRUE(bounded->isEmpty());
    // No socket, or one nobody answers on: nothing, at once.
    EXPECT_EQ(SwayTree(QStringLiteral("/nonexistent/sway-ipc.sock")).waylandWindowsOf(100), std::nullopt);
}

} // namespace
