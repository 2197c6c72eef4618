// Other apps' window frames on real Wayland desktops (support/wayland_session.h): on KDE's,
// KWin's scripting tells where a Wayland-native mousepad's window is, as KWin's own window
// information says, follows it when KWin moves it, refuses reports from anyone but KWin and
// leaves no script behind; the accessibility bus's positions of a Wayland-native mousepad and
// Chromium become places on the screen, the app in front is the Wayland one, and a Wayland app
// behind is brought forward through KWin. On weston, with no KWin, nothing is placed, the reason is said once and nothing
// waits. CTest's wayland_kwin runs these.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/headless_workspace.h"
#include "platform/linux/kwin/kwin_accessibility.h"
#include "platform/linux/kwin/kwin_frames.h"
#include "platform/linux/kwin/kwin_window_list.h"
#include "platform/linux/kwin/kwin_workspace.h"
#include "support/kwin_windows.h"

#include <gtest/gtest.h>

namespace {

using namespace kwintest;

class KwinWindows : public waylandtest::KwinTest {};
class WestonWindows : public waylandtest::WestonTest {};

bool sameRect(const AxRect& a, const AxRect& b)
{
    return std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) < 0.5 && std::abs(a.width - b.width) < 0.5
           && std::abs(a.height - b.height) < 0.5;
}
// Whether a window's corner is there.
bool at(const AxRect& frame, const AxPoint& corner)
{
    return std::abs(frame.x - corner.x) < 0.5 && std::abs(frame.y - corner.y) < 0.5;
}
bool within(const AxRect& inner, const AxRect& outer)
{
    return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 && inner.x + inner.width <= outer.x + outer.width + 0.5
           && inner.y + inner.height <= outer.y + outer.height + 0.5;
}

TEST_F(KwinWindows, AWaylandAppsFrameIsKwinsOwnAndFollowsAMove)
{
    QTemporaryDir home;
    QProcess* p = startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    ASSERT_EQ(p->state(), QProcess::Running) << qPrintable(p->errorString());
    const qint64 pid = p->processId();

    auto frames = std::make_unique<KwinFrames>(session->busAddress());
    ASSERT_TRUE(frames->available()) << qPrintable(frames->why()) << qPrintable(session->compositorLog().right(2000));
    ASSERT_TRUE(reportsUntil(*frames, [&] { return windowOf(*frames, pid).has_value(); }))
        << "mousepad's window never came: " << p->readAllStandardError().right(1500).constData();
    std::optional<KwinWindow> w = windowOf(*frames, pid);
    EXPECT_EQ(w->xid, 0u) << "a Wayland client";
    EXPECT_EQ(w->resourceClass, QStringLiteral("mousepad"));
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        w = windowOf(*frames, pid);
        return w && w->caption.contains(QStringLiteral("Mousepad"));
    })) << qPrintable(w->caption);
    std::optional<AxRect> kwin = kwinSays(*session, w->id);
    ASSERT_TRUE(kwin) << "KWin knows no window " << qPrintable(w->id);
    EXPECT_TRUE(sameRect(w->frame, *kwin)) << w->frame.x << "," << w->frame.y << " vs " << kwin->x << "," << kwin->y;
    EXPECT_TRUE(within(w->surface, w->frame) || within(w->frame, w->surface));

    // KWin moves and resizes it: the next reports have it where KWin says it is.
    const AxPoint to{150, 90};
    QString why;
    Placer placer(*session);
    ASSERT_TRUE(placer.place(pid, to, &why)) << qPrintable(why);
    EXPECT_TRUE(reportsUntil(*frames,
                             [&] {
                                 w = windowOf(*frames, pid);
                                 return w && at(w->frame, to);
                             }))
        << w->frame.x << "," << w->frame.y << " " << w->frame.width << "x" << w->frame.height;
    kwin = kwinSays(*session, w->id);
    ASSERT_TRUE(kwin);
    EXPECT_TRUE(at(*kwin, to));
    EXPECT_TRUE(sameRect(w->frame, *kwin));
    const AxPoint again{300, 200};
    ASSERT_TRUE(placer.place(pid, again, &why)) << qPrintable(why);
    EXPECT_TRUE(reportsUntil(*frames,
                             [&] {
                                 w = windowOf(*frames, pid);
                                 return w && at(w->frame, again);
                             }))
        << w->frame.x << "," << w->frame.y;

    // The window list has it, front to back as KWin stacks, with its process and title, behind
    // an X window KWin does not manage (an open menu of an X client).
    struct XMenu final : platform::WindowList {
        QList<platform::WindowInfo> onScreenWindows(bool) const override
        {
            platform::WindowInfo menu;
            menu.number = 77;
            menu.ownerPid = 1;
            menu.layer = platform::WindowLevel::screenSaver;
            menu.title = QStringLiteral("menu");
            return {menu};
        }
    };
    platform::lnx::KwinWindowList list(std::shared_ptr<KwinFrames>(frames.get(), [](KwinFrames*) {}),
                                       std::make_shared<XMenu>());
    const QList<platform::WindowInfo> shown = list.onScreenWindows(true);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().number, 77u);
    const auto entry = std::find_if(shown.begin(), shown.end(), [&](const auto& i) { return i.ownerPid == pid; });
    ASSERT_NE(entry, shown.end());
    EXPECT_TRUE(sameRect(entry->bounds, w->surface));
    EXPECT_EQ(entry->title, w->caption);
    EXPECT_EQ(entry->layer, platform::WindowLevel::normal);

    // Anyone else on the bus who sends a report is refused, and the frames stay KWin's.
    QDBusConnection theirs = session->bus();
    const QString ours = frames->busName();
    ASSERT_FALSE(ours.isEmpty());
    QDBusMessage fake = QDBusMessage::createMethodCall(ours, KwinFrames::objectPath, KwinFrames::interfaceName,
                                                       QStringLiteral("windows"));
    fake << QStringLiteral(R"([{"id":"x","pid":%1,"frame":[0,0,10,10],"surface":[0,0,10,10]}])").arg(pid);
    const QDBusMessage refused = theirs.call(fake, QDBus::Block, 5000);
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    for (const KwinWindow& k : frames->windows())
        EXPECT_NE(k.id, QStringLiteral("x")) << "the forged window was taken";
    EXPECT_TRUE(at(windowOf(*frames, pid)->frame, again));

    // The script's file is ours alone while it runs; once done, KWin has no script of ours
    // and the file is gone.
    const QString script = frames->scriptFile(), name = frames->scriptName();
    ASSERT_TRUE(QFileInfo::exists(script));
    EXPECT_EQ(QFileInfo(script).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    const auto loaded = [&]() -> std::optional<bool> {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                        QStringLiteral("org.kde.kwin.Scripting"),
                                                        QStringLiteral("isScriptLoaded"));
        m << name;
        const QDBusMessage r = theirs.call(m, QDBus::Block, 5000);
        if (r.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return r.arguments().value(0).toBool();
    };
    EXPECT_EQ(loaded(), std::optional(true));
    frames.reset();
    EXPECT_FALSE(QFileInfo::exists(script));
    EXPECT_EQ(loaded(), std::optional(false));
    session->end(QStringLiteral("mousepad"));
}

// The accessibility bus's positions of a Wayland-native app count from its window: with KWin's
// frames they are places on the screen, inside the window KWin placed, and they move with it.
// A Wayland-native app with a text box, and the name the session runs it by.
struct WaylandApp {
    const char* name;
    QProcess* (*start)(waylandtest::Session&, const QTemporaryDir&);
};
const WaylandApp mousepadApp{"mousepad", &startMousepad};
const WaylandApp chromiumApp{"chromium", &startChromium};

void controlsArePlacedWhereKwinSaysItsWindowIs(waylandtest::Session& s, const WaylandApp& which);

TEST_F(KwinWindows, AWaylandAppsControlsArePlacedWhereKwinSaysItsWindowIs)
{
    for (const WaylandApp& which : {mousepadApp, chromiumApp}) {
        SCOPED_TRACE(which.name);
        controlsArePlacedWhereKwinSaysItsWindowIs(*session, which);
    }
}

void controlsArePlacedWhereKwinSaysItsWindowIs(waylandtest::Session& s, const WaylandApp& which)
{
    QTemporaryDir home;
    QProcess* p = which.start(s, home);
    if (!p) {
        ADD_FAILURE() << which.name << " is not installed (scripts/setup installs it)";
        return;
    }
    const qint64 pid = p->processId();
    waylandtest::Session* session = &s;
    auto atspi = std::make_shared<platform::lnx::AtspiAccessibility>(session->accessibilityBus());
    auto frames = std::make_shared<KwinFrames>(session->busAddress());
    platform::lnx::KwinAccessibility ax(atspi, frames, [](qint64) { return false; });
    platform::lnx::KwinAccessibility without(atspi, nullptr, [](qint64) { return false; });

    const AxElement app = ax.application(pid);
    std::optional<AxElement> box, window;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            const AxResult w = ax.attribute(app, QStringLiteral("AXFocusedWindow"));
            if (!w.get<AxElement>())
                return false;
            window = *w.get<AxElement>();
            for (const platform::AxNode& n : ax.snapshot(*window, {QStringLiteral("AXRole")}, 3000))
                if (n.values.value(0).string() == QLatin1String("AXTextArea")) {
                    box = n.element;
                    return true;
                }
            return false;
        },
        x11test::startMs))
        << "mousepad's text view never showed";
    const AxPoint to{200, 120};
    QString why;
    Placer placer(*session);
    ASSERT_TRUE(placer.place(pid, to, &why)) << qPrintable(why);
    std::optional<KwinWindow> w;
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        w = windowOf(*frames, pid);
        return w && at(w->frame, to);
    }));

    EXPECT_TRUE(ax.placesOnScreen(pid));
    EXPECT_FALSE(without.placesOnScreen(pid)) << "without KWin a Wayland client has no place";
    const auto frameOf = [](platform::Accessibility& a, const AxElement& e) -> std::optional<AxRect> {
        const AxResult at = a.attribute(e, QStringLiteral("AXPosition"));
        const AxResult size = a.attribute(e, QStringLiteral("AXSize"));
        if (!at.get<AxPoint>() || !size.get<platform::AxSize>())
            return std::nullopt;
        return AxRect{at.get<AxPoint>()->x, at.get<AxPoint>()->y, size.get<platform::AxSize>()->width,
                      size.get<platform::AxSize>()->height};
    };
    const std::optional<AxRect> own = frameOf(*atspi, *box), placed = frameOf(ax, *box);
    ASSERT_TRUE(own && placed);
    EXPECT_DOUBLE_EQ(placed->x, own->x + w->surface.x);
    EXPECT_DOUBLE_EQ(placed->y, own->y + w->surface.y);
    EXPECT_TRUE(within(*placed, w->frame))
        << placed->x << "," << placed->y << " " << placed->width << "x" << placed->height;
    EXPECT_FALSE(within(*own, w->frame)) << "the bus's own numbers count from the window";
    // The window itself stands where its surface is; a bulk read places as the single reads do.
    const std::optional<AxRect> windowFrame = frameOf(ax, *window);
    ASSERT_TRUE(windowFrame);
    EXPECT_DOUBLE_EQ(windowFrame->x, w->surface.x);
    EXPECT_DOUBLE_EQ(windowFrame->y, w->surface.y);
    for (const AxElement& root : {app, *window}) {
        bool seen = false;
        for (const platform::AxNode& n :
             ax.snapshot(root, {QStringLiteral("AXRole"), QStringLiteral("AXPosition")}, 3000))
            if (n.element == *box) {
                seen = true;
                EXPECT_EQ(n.values.value(1), AxResult(platform::AxError::success, AxPoint{placed->x, placed->y}))
                    << "from the " << (root == app ? "app" : "window");
            }
        EXPECT_TRUE(seen);
    }
    // The hit test asks the app in its window's terms: a point near the text view's far corner,
    // which the window's own numbers would put outside it, finds the view or what holds it.
    const AxPoint corner{placed->x + placed->width - 20, placed->y + placed->height - 20};
    const AxResult hit = ax.elementAtPosition(app, corner);
    ASSERT_TRUE(hit.get<AxElement>()) << hit.error;
    const std::optional<AxRect> hitFrame = frameOf(ax, *hit.get<AxElement>());
    ASSERT_TRUE(hitFrame);
    EXPECT_TRUE(within(AxRect{corner.x, corner.y, 1, 1}, *hitFrame));
    bool holdsBox = false;
    for (std::optional<AxElement> up = *box; up && !holdsBox; up = [&]() -> std::optional<AxElement> {
             const AxResult parent = atspi->attribute(*up, QStringLiteral("AXParent"));
             return parent.get<AxElement>() ? std::optional(*parent.get<AxElement>()) : std::nullopt;
         }())
        holdsBox = *up == *hit.get<AxElement>();
    EXPECT_TRUE(holdsBox) << qPrintable(ax.attribute(*hit.get<AxElement>(), QStringLiteral("AXRole")).string());

    // Moved by KWin: the same control, moved as far.
    const AxPoint moved{420, 260};
    ASSERT_TRUE(placer.place(pid, moved, &why)) << qPrintable(why);
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        w = windowOf(*frames, pid);
        return w && at(w->frame, moved);
    }));
    const std::optional<AxRect> after = frameOf(ax, *box);
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->x - placed->x, moved.x - to.x);
    EXPECT_DOUBLE_EQ(after->y - placed->y, moved.y - to.y);
    session->end(QLatin1String(which.name));
}

TEST_F(WestonWindows, WithoutKwinNothingIsPlacedItIsSaidOnceAndNothingWaits)
{
    QTemporaryDir home;
    QProcess* p = startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    atspitest::PlatformLines lines;
    QElapsedTimer t;
    t.start();
    auto frames = std::make_shared<KwinFrames>(session->busAddress());
    EXPECT_FALSE(frames->available());
    EXPECT_EQ(frames->why(), QStringLiteral("KWin is not on the session bus"));
    platform::lnx::KwinAccessibility ax(
        std::make_shared<platform::lnx::AtspiAccessibility>(session->accessibilityBus()), frames,
        [](qint64) { return false; });
    EXPECT_FALSE(ax.placesOnScreen(p->processId()));
    platform::lnx::KwinWindowList list(frames, nullptr);
    EXPECT_TRUE(list.onScreenWindows(true).isEmpty());
    EXPECT_LT(t.elapsed(), 3000) << "nothing waits for a KWin that is not there";
    EXPECT_EQ(lines.count(QStringLiteral("platform: other apps' window frames not available from KWin (KWin is not "
                                         "on the session bus)")),
              1)
        << qPrintable(lines.lines().join(u'\n'));
    session->end(QStringLiteral("mousepad"));
}

} // namespace

namespace {

// With a Wayland app in front XWayland knows no front app; KWin's active window is it, and its
// taking the front is told as an X client's is.
TEST_F(KwinWindows, TheWaylandAppInFrontIsTheFrontmostApp)
{
    QTemporaryDir home;
    auto inner = std::make_shared<platform::lnx::HeadlessWorkspace>();
    platform::lnx::KwinWorkspace ws(inner, std::make_shared<KwinFrames>(session->busAddress()));
    QList<qint64> activated;
    QObject::connect(&ws, &platform::Workspace::didActivateApplication,
                     [&](const platform::RunningApp& a) { activated << a.pid; });
    QProcess* p = startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 pid = p->processId();
    ASSERT_TRUE(x11test::waitFor([&] { return activated.contains(pid); }, x11test::startMs))
        << "mousepad never took the front";
    const std::optional<platform::RunningApp> front = ws.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, pid);
    EXPECT_EQ(front->policy, platform::ActivationPolicy::regular);
    EXPECT_TRUE(front->bundleId && !front->bundleId->isEmpty());
    EXPECT_EQ(ws.app(pid), front);
    const QList<platform::RunningApp> all = ws.runningApps();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& a) { return a.pid == pid; }));
    EXPECT_EQ(ws.runningApps(*front->bundleId).value(0).pid, pid);
    EXPECT_TRUE(ws.isRunning(*front->bundleId));
    EXPECT_FALSE(inner->frontmost()) << "the X server's word alone knows no front app";
    session->end(QStringLiteral("mousepad"));
}

} // namespace

namespace {

// A Wayland app with two windows: each window's controls count from that window's own corner.
TEST_F(KwinWindows, EachWindowOfAWaylandAppPlacesItsOwnControls)
{
    QTemporaryDir home;
    const QString mousepad = mousepadWithTwoFiles(home);
    if (mousepad.isEmpty())
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const QProcessEnvironment env = waylandtest::mousepadEnvironment(home);
    // The first mousepad serves the second start, which opens its file in a window of its own.
    QProcess& first = session->run(QStringLiteral("mousepad"), mousepad, {home.filePath("first.txt")}, env);
    const qint64 pid = first.processId();
    auto frames = std::make_shared<KwinFrames>(session->busAddress());
    ASSERT_TRUE(reportsUntil(*frames, [&] { return frames->waylandWindowsOf(pid).size() == 1; }));
    session->run(QStringLiteral("mousepad-second"), mousepad,
                 {QStringLiteral("--opening-mode=window"), home.filePath("second.txt")}, env);
    ASSERT_TRUE(reportsUntil(*frames, [&] { return frames->waylandWindowsOf(pid).size() == 2; }))
        << frames->waylandWindowsOf(pid).size() << " windows";

    Placer placer(*session), other(*session);
    QString why;
    // Side by side, so a control placed by the wrong window is outside its own.
    const AxPoint firstAt{0, 40}, secondAt{640, 250};
    ASSERT_TRUE(placer.place(pid, firstAt, &why, QStringLiteral("first.txt"))) << qPrintable(why);
    ASSERT_TRUE(other.place(pid, secondAt, &why, QStringLiteral("second.txt"))) << qPrintable(why);
    const auto windowWith = [&](const QString& caption) -> std::optional<KwinWindow> {
        for (const KwinWindow& w : frames->waylandWindowsOf(pid))
            if (w.caption.contains(caption))
                return w;
        return std::nullopt;
    };
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        const auto a = windowWith(QStringLiteral("first.txt")), b = windowWith(QStringLiteral("second.txt"));
        return a && b && at(a->frame, firstAt) && at(b->frame, secondAt);
    }));

    auto atspi = std::make_shared<platform::lnx::AtspiAccessibility>(session->accessibilityBus());
    platform::lnx::KwinAccessibility ax(atspi, frames, [](qint64) { return false; });
    const AxElement app = ax.application(pid);
    const QStringList asked{QStringLiteral("AXRole"), QStringLiteral("AXPosition"), QStringLiteral("AXTitle")};
    // Each window's text view, by its window's title, as the app's whole tree places it.
    std::map<QString, AxPoint> boxes;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            boxes.clear();
            const QList<platform::AxNode> nodes = ax.snapshot(app, asked, 6000);
            for (qsizetype i = 0; i < nodes.size(); ++i) {
                if (nodes[i].values.value(0).string() != QLatin1String("AXTextArea"))
                    continue;
                qsizetype up = i;
                while (up >= 0 && nodes[up].depth > 1)
                    up = nodes[up].parent;
                const auto* p = nodes[i].values.value(1).get<AxPoint>();
                if (up >= 0 && p)
                    boxes[nodes[up].values.value(2).string()] = *p;
            }
            return boxes.size() == 2;
        },
        x11test::startMs))
        << boxes.size() << " text views";
    for (const auto& [title, point] : boxes) {
        const std::optional<KwinWindow> w = windowWith(title.section(u' ', 0, 0));
        ASSERT_TRUE(w) << qPrintable(title);
        EXPECT_TRUE(within(AxRect{point.x, point.y, 1, 1}, w->frame))
            << qPrintable(title) << " at " << point.x << "," << point.y;
    }
    session->end(QStringLiteral("mousepad-second"));
    session->end(QStringLiteral("mousepad"));
}

// Bringing a Wayland app forward: of two Wayland-native mousepads, the one behind becomes
// KWin's active window, raised in front of the other, and the front app; a window that has
// gone is refused at once, and the app whose windows are gone too.
TEST_F(KwinWindows, AWaylandAppBehindIsBroughtForwardThroughKwin)
{
    QTemporaryDir home;
    const QString mousepad = mousepadWithTwoFiles(home);
    if (mousepad.isEmpty())
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const QProcessEnvironment env = waylandtest::mousepadEnvironment(home);
    auto frames = std::make_shared<KwinFrames>(session->busAddress());
    platform::lnx::KwinWorkspace ws(std::make_shared<platform::lnx::HeadlessWorkspace>(), frames);
    QList<qint64> activated;
    QObject::connect(&ws, &platform::Workspace::didActivateApplication,
                     [&](const platform::RunningApp& a) { activated << a.pid; });
    // Two processes, each with a window of its own.
    const qint64 first = session
                             ->run(QStringLiteral("mousepad"), mousepad,
                                   {QStringLiteral("--disable-server"), home.filePath("first.txt")}, env)
                             .processId();
    const qint64 second = session
                              ->run(QStringLiteral("mousepad-second"), mousepad,
                                    {QStringLiteral("--disable-server"), home.filePath("second.txt")}, env)
                              .processId();
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        return windowOf(*frames, first).has_value() && windowOf(*frames, second).has_value();
    })) << "mousepads' windows never came";
    const auto isActive = [&](qint64 pid) {
        const std::optional<KwinWindow> w = windowOf(*frames, pid);
        return w && w->active;
    };
    // Before the second is in front of the first, whichever KWin gave the focus.
    const auto frontOf = [&]() -> qint64 {
        for (const KwinWindow& w : frames->windows())
            if (w.pid == first || w.pid == second)
                return w.pid;
        return 0;
    };
    const auto bring = [&](qint64 pid) {
        const std::optional<platform::RunningApp> app = ws.app(pid);
        ASSERT_TRUE(app);
        ASSERT_TRUE(ws.activate(*app));
        // Confirmed by KWin's report before activate returned, not later.
        EXPECT_TRUE(isActive(pid));
        EXPECT_FALSE(isActive(pid == first ? second : first));
        // Raised too, which KWin may report just after the activation.
        EXPECT_TRUE(reportsUntil(*frames, [&] { return frontOf() == pid; })) << "not raised in front of the other";
        EXPECT_EQ(ws.frontmost().value_or(platform::RunningApp{}).pid, pid);
        EXPECT_TRUE(x11test::waitFor([&] { return activated.value(activated.size() - 1) == pid; }, x11test::startMs))
            << "its taking the front was not told";
    };
    bring(second);
    bring(first);
    bring(second);

    // KWin's own active window, asked apart from our frames, is the one brought forward.
    KwinFrames apart(session->busAddress());
    ASSERT_TRUE(apart.available()) << qPrintable(apart.why());
    EXPECT_TRUE(reportsUntil(apart, [&] {
        const std::optional<KwinWindow> w = windowOf(apart, second);
        return w && w->active;
    }));

    // Gone: its window is refused with the reason, its app is not brought forward, and the one
    // in front stays.
    const QString goneId = windowOf(*frames, first)->id;
    session->end(QStringLiteral("mousepad"));
    ASSERT_TRUE(reportsUntil(*frames, [&] { return !windowOf(*frames, first).has_value(); }));
    QString why;
    EXPECT_FALSE(frames->activate(goneId, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(ws.activate(
        platform::RunningApp{first, std::nullopt, std::nullopt, QString(), platform::ActivationPolicy::regular}));
    EXPECT_FALSE(frames->activate(QStringLiteral("\"; workspace.activeWindow = null; \""), &why));
    EXPECT_TRUE(isActive(second));
    session->end(QStringLiteral("mousepad-second"));
}

} // namespace
