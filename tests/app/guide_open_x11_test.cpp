// The guide opened in the real app under X with a window manager and no tray, as a person opens
// it: the Magic menu's "Guide me…" in the agents window's menu bar, or the dock's "Guide me"
// tile, puts up the goal's card; a goal typed on the keyboard rings the tests' chat app's
// controls through AT-SPI, and a click on a ringed control crosses its step. CTest's
// guide_open_x11 runs these under xvfb-run with openbox and an accessibility bus; elsewhere
// they skip.
#include "app/app_process.h"
#include "base/agent_window/reading_route.h"
#include "base/guide/control_reader.h"
#include "base/guide/read_budget.h"
#include "support/atspi_session.h"
#include "support/debian_apps.h"
#include "support/shots.h"
#include "support/x11_app.h"
#include "support/x11_user_keys.h"
#include "support/x11_user_pointer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace guide_open_x11 {

using x11test::ShownWindow;

class GuideOpenX11 : public atspitest::Test {
protected:
    // The public edition, which has the guide (and no assistant to set up), with the fake
    // claude playing the guide's answer over the chat app.
    struct Box : AppSandbox {
        Box()
        {
            QDir().mkpath(home() + "/.local/bin");
            const QString claude = home() + "/.local/bin/claude";
            QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
            QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QProcessEnvironment xEnv(const QString& script = QStringLiteral("guide_peer")) const
        {
            QProcessEnvironment e = env();
            e.remove("ZEPHLE_DESKTOP");
            e.remove("CLAUDE_CONFIG_DIR");
            e.insert("QT_QPA_PLATFORM", "xcb");
            e.insert("ZEPHLE_FLAVOR", "mossby");
            e.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/") + script);
            return e;
        }
    };

    // Our app's override-redirect windows (the bubble, the rings, open menus) by title.
    static std::optional<QRect> floating(qint64 pid, const QString& title)
    {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        for (quint32 w : x11test::openMenus(pid))
            if (x->title(w) == title)
                return x11test::rootRect(w);
        return std::nullopt;
    }
    // The controls of an app's focused window as the guide reads them.
    GuideControls controls(qint64 pid)
    {
        Guide::ReadBudget budget;
        Guide::BoundedAx bounded(*ax, budget);
        return Guide::read(bounded, pid, {}, false, std::nullopt, 200).controls;
    }
    static std::optional<GuideControl> named(const GuideControls& cs, const QString& label)
    {
        for (const GuideControl& c : cs)
            if (c.label == label)
                return c;
        return std::nullopt;
    }
    static QPoint centre(const GuideControl& c) { return QPoint(int(c.frame.midX()), int(c.frame.midY())); }
    static QRect rect(const GuideControl& c)
    {
        return QRect(int(c.frame.x), int(c.frame.y), int(c.frame.width), int(c.frame.height));
    }
    void shot(const QString& name)
    {
        x11test::pause(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots")) + "/" + name);
    }
    void SetUp() override
    {
        atspitest::Test::SetUp();
        if (IsSkipped())
            return;
        ax = backend();
    }

    QTemporaryDir dir;
    std::shared_ptr<platform::Accessibility> ax;
};

TEST_F(GuideOpenX11, GuideMeInTheMagicMenuOpensTheCardAndTheGoalRingsTheChatAppsControls)
{
    atspitest::ChatPeer peer({"--caption", "Chat Peer", "--frame", "600,360,640,400"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    Box box;
    std::unique_ptr<QProcess> app = box.start({}, box.xEnv());
    const qint64 pid = app->processId();
    std::optional<ShownWindow> agents;
    ASSERT_TRUE(
        x11test::waitFor([&] { return (agents = x11test::appWindow(pid, HubRules::windowTitle)); }, x11test::startMs))
        << box.log().constData();
    x11test::pause(1200);
    std::optional<GuideControl> magic;
    ASSERT_TRUE(x11test::waitFor([&] { return (magic = named(controls(pid), "Magic")).has_value(); }))
        << "the agents window's menu bar holds Magic";

    // The user was in the chat app: they bring it to the front, as a taskbar does.
    GuideControls peerControls;
    std::optional<GuideControl> search;
    ASSERT_TRUE(x11test::waitFor([&] { return (search = named(peerControls = controls(peer.pid()), "Search chats")); }))
        << peerControls.size() << " controls of the chat app";
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const std::optional<ShownWindow> peerWindow = x11test::appWindow(peer.pid(), "Chat Peer");
    ASSERT_TRUE(peerWindow);
    x->sendClientMessage(peerWindow->id, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    x->flush();
    ASSERT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == peer.pid(); }))
        << "agents window at " << agents->frame.x() << "," << agents->frame.y() << " " << agents->frame.width() << "x"
        << agents->frame.height();
    // The app hears of the change on a connection of its own: a moment for it to come in.
    x11test::pause(1500);

    // Magic › Guide me…, its first row.
    x11test::click(centre(*magic));
    QList<quint32> menus;
    ASSERT_TRUE(x11test::waitFor([&] { return !(menus = x11test::openMenus(pid)).isEmpty(); }));
    const std::optional<QRect> menu = x11test::rootRect(menus.last());
    ASSERT_TRUE(menu);
    x11test::click(menu->topLeft() + QPoint(40, 10));
    std::optional<ShownWindow> card;
    ASSERT_TRUE(x11test::waitFor([&] { return (card = x11test::appWindow(pid, "Guide me")).has_value(); }))
        << "the row opened the guide: " << box.log().constData();
    EXPECT_TRUE(box.waitForLog("guide: open for atspi_peer")) << box.log().constData();
    // Centred at the top of the screen, and it has the keyboard.
    const QRect area = x11test::workArea();
    EXPECT_NEAR(card->client.center().x(), area.center().x(), 2);
    EXPECT_NEAR(card->client.top(), area.top() + 60, 2);
    const bool keyed = x11test::waitFor([&] { return x11test::activeWindow() == card->id; });
    shot("guide_open_card.png");
    ASSERT_TRUE(keyed) << "the card has the keyboard";
    // Without a compositing manager its corners are cut away, not drawn black.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QColor corner = screen.pixelColor(card->client.topLeft() + QPoint(1, 1));
    const QColor inside = screen.pixelColor(card->client.topLeft() + QPoint(20, card->client.height() - 6));
    EXPECT_GT(corner.value(), 60) << "the corner shows what is under the card";
    EXPECT_GT(inside.value(), 60) << "the card's own ground";
    // Its reading ahead pictures the screen without the card, and the card keeps the keyboard.
    ASSERT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    x11test::pause(300);
    EXPECT_EQ(x11test::activeWindow(), card->id) << "the keyboard stayed with the card";
    EXPECT_EQ(x11test::appWindow(pid, "Guide me")->client, card->client) << "and the card is back in its place";

    x11test::UserKeyboard keys(*x);
    ASSERT_TRUE(keys.problem().isEmpty()) << qPrintable(keys.problem());
    ASSERT_TRUE(keys.type("Send hello"));
    ASSERT_TRUE(keys.key(0xff0d, true) && keys.key(0xff0d, false)); // Return
    ASSERT_TRUE(x11test::waitFor([&] { return !x11test::appWindow(pid, "Guide me"); })) << "the card went";
    EXPECT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == peer.pid(); }))
        << "the app it guides came forward, over the agents window";

    // The steps come in: a ring over each control they name, and the bubble.
    std::optional<QRect> ring1, ring3;
    ASSERT_TRUE(x11test::waitFor(
        [&] { return (ring1 = floating(pid, "Guide ring 1")) && (ring3 = floating(pid, "Guide ring 3")); }, 20000))
        << box.log().constData();
    EXPECT_TRUE(ring1->contains(rect(*search))) << "ring 1 stands over the search field";
    EXPECT_TRUE(floating(pid, "Guide"));
    EXPECT_TRUE(box.waitForLog("guide: 3 step(s), 3 on screen, done")) << box.log().constData();
    shot("guide_open_rings.png");

    // A click of the user's on the ringed field, through its ring, crosses its step: its ring goes.
    x11test::UserPointer mouse(*x);
    ASSERT_TRUE(mouse.problem().isEmpty()) << qPrintable(mouse.problem());
    ASSERT_TRUE(mouse.click(centre(*search)));
    EXPECT_TRUE(box.waitForLog("guide: step 1 done")) << box.log().constData();
    EXPECT_TRUE(x11test::waitFor([&] { return !floating(pid, "Guide ring 1"); }));
    EXPECT_TRUE(x11test::waitFor([&] { return floating(pid, "Guide ring 3").has_value(); })) << "the other rings stay";
    shot("guide_open_crossed.png");
    EXPECT_EQ(AppSandbox::stop(*app), 0) << app->readAllStandardError().constData();
}

// Started with --guide-open while the user is in the chat app: our agents window comes up over
// it, and the goal brings the app it guides forward, over that window, under its rings.
TEST_F(GuideOpenX11, TheGuideOpenFlagBringsTheAppItGuidesForwardUnderItsRings)
{
    atspitest::ChatPeer peer({"--caption", "Chat Peer", "--frame", "600,360,640,400"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const std::optional<ShownWindow> peerWindow = x11test::appWindow(peer.pid(), "Chat Peer");
    ASSERT_TRUE(peerWindow);
    x->sendClientMessage(peerWindow->id, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    x->flush();
    ASSERT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == peer.pid(); }));
    GuideControls peerControls;
    std::optional<GuideControl> search;
    ASSERT_TRUE(x11test::waitFor([&] { return (search = named(peerControls = controls(peer.pid()), "Search chats")); }))
        << peerControls.size() << " controls of the chat app";

    Box box;
    std::unique_ptr<QProcess> app = box.start({"--guide-open"}, box.xEnv());
    const qint64 pid = app->processId();
    std::optional<ShownWindow> agents, card;
    ASSERT_TRUE(
        x11test::waitFor([&] { return (agents = x11test::appWindow(pid, HubRules::windowTitle)); }, x11test::startMs))
        << box.log().constData();
    ASSERT_TRUE(
        x11test::waitFor([&] { return (card = x11test::appWindow(pid, "Guide me")).has_value(); }, x11test::startMs))
        << box.log().constData();
    EXPECT_TRUE(box.waitForLog("guide: open for atspi_peer")) << box.log().constData();
    ASSERT_TRUE(x11test::waitFor([&] { return x11test::activeWindow() == card->id; })) << "the card has the keyboard";

    x11test::UserKeyboard keys(*x);
    ASSERT_TRUE(keys.problem().isEmpty()) << qPrintable(keys.problem());
    ASSERT_TRUE(keys.type("Send hello"));
    ASSERT_TRUE(keys.key(0xff0d, true) && keys.key(0xff0d, false)); // Return
    std::optional<QRect> ring1;
    ASSERT_TRUE(x11test::waitFor([&] { return (ring1 = floating(pid, "Guide ring 1")).has_value(); }, 20000))
        << box.log().constData();
    // The window manager's answer to the request may come a moment after the ring.
    EXPECT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == peer.pid(); }))
        << "the app it guides came forward";
    EXPECT_TRUE(x11test::waitFor([&] {
        const QList<quint32> stacking = x->windows(x->root(), "_NET_CLIENT_LIST_STACKING");
        return stacking.indexOf(peerWindow->id) > stacking.indexOf(agents->id);
    })) << "the app it guides is over the agents window";
    EXPECT_TRUE(ring1->contains(rect(*search))) << "ring 1 stands over the search field";
    shot("guide_open_flag_rings.png");
    EXPECT_EQ(AppSandbox::stop(*app), 0) << app->readAllStandardError().constData();
}

TEST_F(GuideOpenX11, TheDocksGuideMeTileOpensTheCard)
{
    Box box;
    std::unique_ptr<QProcess> app = box.start({"--dock-open"}, box.xEnv());
    const qint64 pid = app->processId();
    ASSERT_TRUE(
        x11test::waitFor([&] { return x11test::appWindow(pid, HubRules::windowTitle).has_value(); }, x11test::startMs));
    std::optional<QRect> dock;
    ASSERT_TRUE(x11test::waitFor([&] { return (dock = floating(pid, "Dock")) || x11test::appWindow(pid, "Dock"); }))
        << x11test::appTitles(pid).join(", ").toStdString();
    // Where the dock stays once the app and the window manager have placed it.
    dock = x11test::settled([&] {
        const std::optional<QRect> panel = floating(pid, "Dock");
        const std::optional<ShownWindow> window = x11test::appWindow(pid, "Dock");
        return panel ? panel : window ? std::optional<QRect>(window->client) : std::nullopt;
    });
    ASSERT_TRUE(dock);
    Guide::ReadBudget budget;
    Guide::BoundedAx bounded(*ax, budget);
    const platform::AxRect pick{double(dock->x()), double(dock->y()), double(dock->width()), double(dock->height())};
    const GuideControls tiles = Guide::read(bounded, pid, {}, false, pick, 200).controls;
    const std::optional<GuideControl> tile = named(tiles, "Guide me");
    ASSERT_TRUE(tile) << tiles.size() << " controls in the dock";
    shot("guide_open_dock.png");
    x11test::click(centre(*tile));
    EXPECT_TRUE(x11test::waitFor([&] { return x11test::appWindow(pid, "Guide me").has_value(); }))
        << box.log().constData();
    EXPECT_TRUE(box.waitForLog("guide: open for ")) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

// The guide over real apps from Debian, as a person uses it: Chromium showing a web chat, mousepad
// and gedit, each started as from a terminal. The card names the app as its launcher does; the
// goal rings the controls the guide agent names by their labels (the empty, unlabeled box by its
// role); the rings follow the app's window when it moves; a person's click through a ring and the
// text they type cross their steps; and the highlight chord works before the guide and after it
// is done.
class GuideOpenApps : public GuideOpenX11, public ::testing::WithParamInterface<const atspitest::DebianAppKind*> {
protected:
    // Holds the highlight chord (Alt and Super, ⌥⌃) and lets it go with Esc: the dimming the
    // chord puts up is said in the log, once more than `before`, and its panel over the screen
    // is gone again. The log says the Esc before the app takes the panel down and hands the
    // keyboard back to the window that had it; a click on another app in between would have
    // that hand-back come after it, and the window manager honours it then.
    static bool chord(x11test::UserKeyboard& keys, const Box& box, qint64 pid, qsizetype before)
    {
        constexpr quint32 superL = 0xffeb, escape = 0xff1b;
        const bool pressed = keys.key(x11test::UserKeyboard::altL, true) && keys.key(superL, true);
        const bool dimmed = pressed && box.waitForLog("dim on ", before + 1);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        quint32 panel = 0;
        x11test::waitFor([&] {
            for (quint32 w : x11test::openMenus(pid))
                if (x11test::rootRect(w) == screen)
                    panel = w;
            return panel != 0;
        });
        keys.key(escape, true);
        keys.key(escape, false);
        keys.key(superL, false);
        keys.key(x11test::UserKeyboard::altL, false);
        // The panel's window is destroyed on the pass after the one that gave the keyboard back.
        return dimmed && panel && box.waitForLog("highlight cancelled with Esc", before + 1)
               && x11test::waitFor([&] { return !x11test::rootRect(panel); });
    }
    static qsizetype count(const QByteArray& log, const QByteArray& text) { return log.count(text); }
    static QString listed(const GuideControls& cs)
    {
        QStringList out;
        for (const GuideControl& c : cs)
            out << QStringLiteral("%1 %2 \"%3\" at %4,%5").arg(c.n).arg(c.role, c.label).arg(c.frame.x).arg(c.frame.y);
        return out.join(u'\n');
    }
};

TEST_P(GuideOpenApps, TheGoalRingsTheAppsControlsWhichFollowItsWindowAndAPersonsClicksAndTypingCrossThem)
{
    const atspitest::DebianAppKind& kind = *GetParam();
    atspitest::DebianApp real(kind);
    if (!real.problem().isEmpty())
        GTEST_SKIP() << qPrintable(real.problem());
    const bool page = real.isPage();
    // The controls the steps name, as the guide reads them once the window shows.
    const QString first = page ? QStringLiteral("Search chats") : QStringLiteral("message box");
    GuideControls realControls;
    ASSERT_TRUE(x11test::waitFor([&] { return named(realControls = controls(real.pid()), first).has_value(); }, 30000))
        << qPrintable(listed(realControls)) << "\n"
        << qPrintable(real.errors());

    Box box;
    std::unique_ptr<QProcess> app
        = box.start({}, box.xEnv(page ? QStringLiteral("guide_apps_page") : QStringLiteral("guide_apps_editor")));
    const qint64 pid = app->processId();
    ASSERT_TRUE(
        x11test::waitFor([&] { return x11test::appWindow(pid, HubRules::windowTitle).has_value(); }, x11test::startMs))
        << box.log().constData();
    x11test::pause(1200);
    std::optional<GuideControl> magic;
    ASSERT_TRUE(x11test::waitFor([&] { return (magic = named(controls(pid), "Magic")).has_value(); }));

    // The user is in the app: it is brought to the front, as a taskbar does.
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    quint32 realWindow = 0;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
        if (x->pidOf(w) == real.pid())
            realWindow = w;
    ASSERT_TRUE(realWindow);
    x->sendClientMessage(realWindow, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    x->flush();
    ASSERT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == real.pid(); }));
    x11test::pause(1500);
    x11test::UserKeyboard keys(*x);
    ASSERT_TRUE(keys.problem().isEmpty()) << qPrintable(keys.problem());
    x11test::UserPointer mouse(*x);
    ASSERT_TRUE(mouse.problem().isEmpty()) << qPrintable(mouse.problem());
    ASSERT_TRUE(chord(keys, box, pid, 0)) << "the chord before the guide\n" << box.log().constData();

    // Magic › Guide me… in the agents window, brought over the app first: the card names the app
    // as its desktop entry does.
    const std::optional<ShownWindow> agents = x11test::appWindow(pid, HubRules::windowTitle);
    ASSERT_TRUE(agents);
    x->sendClientMessage(agents->id, "_NET_ACTIVE_WINDOW", {2, 0, 0});
    x->flush();
    ASSERT_TRUE(x11test::waitFor([&] { return x11test::activeWindow() == agents->id; }));
    x11test::pause(500);
    x11test::click(centre(*magic));
    QList<quint32> menus;
    ASSERT_TRUE(x11test::waitFor([&] { return !(menus = x11test::openMenus(pid)).isEmpty(); }));
    x11test::click(x11test::rootRect(menus.last())->topLeft() + QPoint(40, 10));
    std::optional<ShownWindow> card;
    ASSERT_TRUE(x11test::waitFor([&] { return (card = x11test::appWindow(pid, "Guide me")).has_value(); }))
        << box.log().constData();
    EXPECT_TRUE(box.waitForLog("guide: open for " + QByteArray(kind.name) + "\n")) << box.log().constData();
    ASSERT_TRUE(x11test::waitFor([&] { return x11test::activeWindow() == card->id; }));
    ASSERT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    ASSERT_TRUE(keys.type("Send hello"));
    ASSERT_TRUE(keys.key(0xff0d, true) && keys.key(0xff0d, false)); // Return
    ASSERT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == real.pid(); }))
        << "the app it guides came forward";

    // A ring over each control the steps name.
    const QStringList targets = page ? QStringList{"Search chats", "message box", "Send"} : QStringList{"message box"};
    const auto ringsOver = [&](const GuideControls& now) {
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const std::optional<QRect> ring = floating(pid, QStringLiteral("Guide ring %1").arg(i + 1));
            const std::optional<GuideControl> c = named(now, targets[i]);
            if (!ring || !c || !ring->contains(rect(*c)))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(x11test::waitFor([&] { return ringsOver(realControls = controls(real.pid())); }, 30000))
        << box.log().constData() << qPrintable(listed(realControls));
    EXPECT_TRUE(box.waitForLog(QStringLiteral("guide: %1 step(s), %1 on screen, done").arg(targets.size()).toUtf8()))
        << box.log().constData();
    shot(QStringLiteral("guide_apps_%1_rings.png").arg(kind.program));

    // The user moves the window: the rings stand over the controls where they are now.
    const std::optional<QRect> was = x11test::rootRect(realWindow);
    ASSERT_TRUE(was);
    const quint32 to[] = {quint32(std::max(0, was->x() - 10) + 120), quint32(std::max(0, was->y() - 30) + 60)};
    xcb_configure_window(x->xcb(), realWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    x->flush();
    GuideControls moved;
    ASSERT_TRUE(x11test::waitFor([&] {
        moved = controls(real.pid());
        const std::optional<GuideControl> a = named(moved, first), b = named(realControls, first);
        return a && b && std::abs(a->frame.x - b->frame.x) > 50;
    })) << "the window did not move";
    ASSERT_TRUE(x11test::waitFor([&] { return ringsOver(moved = controls(real.pid())); }))
        << box.log().constData() << qPrintable(listed(moved));
    EXPECT_TRUE(box.waitForLog("guide: a control moved, rings follow")) << box.log().constData();

    int step = 1;
    if (page) {
        // The user goes back to the agents window, below the page's controls, and holds the
        // chord there: our own window has the keyboard, and Qt calls the app active.
        const quint32 below[] = {0, quint32(named(moved, "Send")->frame.maxY() + 60)};
        xcb_configure_window(x->xcb(), agents->id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, below);
        x->sendClientMessage(agents->id, "_NET_ACTIVE_WINDOW", {2, 0, 0});
        x->flush();
        ASSERT_TRUE(x11test::waitFor([&] { return x11test::activeWindow() == agents->id; }));
        const std::optional<ShownWindow> lowered
            = x11test::settled([&] { return x11test::appWindow(pid, HubRules::windowTitle); });
        ASSERT_TRUE(lowered && lowered->frame.top() > named(moved, "Send")->frame.maxY())
            << "the agents window covers the page's controls";
        ASSERT_TRUE(chord(keys, box, pid, count(box.log(), "highlight cancelled with Esc")))
            << "the chord in our own window\n"
            << box.log().constData();
        // From there, a click through the first ring both brings the page forward and crosses
        // its step; its ring goes, the others stay.
        ASSERT_TRUE(mouse.click(centre(*named(moved, "Search chats"))));
        EXPECT_TRUE(box.waitForLog("guide: step 1 done")) << box.log().constData();
        EXPECT_TRUE(x11test::waitFor([&] { return !floating(pid, "Guide ring 1"); }));
        EXPECT_TRUE(x11test::waitFor([&] { return floating(pid, "Guide ring 2").has_value(); }))
            << "the other ring stays";
        ++step;
    }
    // The text typed into the box crosses the typing step: the editor's box has the keyboard, the
    // page's is the next stop of Tab from the search field.
    if (page) {
        constexpr quint32 tab = 0xff09;
        // The click gave the page the keyboard: a Tab sent before the window manager moved the
        // focus would go to the window that had it.
        const std::optional<GuideControl> search = named(moved, "Search chats");
        ASSERT_TRUE(search && search->element);
        EXPECT_TRUE(x11test::waitFor([&] {
            return ax->attribute(*search->element, QStringLiteral("AXFocused")).value == platform::AxValue(true);
        })) << "the click did not give the search field the focus";
        ASSERT_TRUE(keys.key(tab, true) && keys.key(tab, false));
        // Typed before the page moved its focus, the words would land in the search field.
        const std::optional<GuideControl> message = named(moved, "message box");
        ASSERT_TRUE(message && message->element);
        EXPECT_TRUE(x11test::waitFor([&] {
            return ax->attribute(*message->element, QStringLiteral("AXFocused")).value == platform::AxValue(true);
        })) << "Tab never reached the page's message box; the active window is "
            << qPrintable(x->title(x11test::activeWindow())) << "\n"
            << box.log().constData();
    }
    ASSERT_TRUE(keys.type("hello"));
    const QByteArray typed = QStringLiteral("guide: step %1 done").arg(step).toUtf8();
    const QByteArray seen = QStringLiteral("guide: crossed off by what's on screen: [%1]").arg(step).toUtf8();
    EXPECT_TRUE(x11test::waitFor([&] {
        const QByteArray log = box.log();
        return log.contains(typed) || log.contains(seen);
    })) << box.log().constData();
    if (page) {
        // A click through the last ring crosses the last step.
        ASSERT_TRUE(mouse.click(centre(*named(moved, "Send"))));
        EXPECT_TRUE(box.waitForLog("guide: step 3 done")) << box.log().constData();
    }
    // Done: no ring is left, and the chord works as before.
    EXPECT_TRUE(x11test::waitFor([&] {
        return !floating(pid, "Guide ring 1") && !floating(pid, "Guide ring 2") && !floating(pid, "Guide ring 3");
    }));
    shot(QStringLiteral("guide_apps_%1_done.png").arg(kind.program));
    EXPECT_TRUE(chord(keys, box, pid, count(box.log(), "highlight cancelled with Esc")))
        << "the chord after the guide\n"
        << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0) << app->readAllStandardError().constData();
}

INSTANTIATE_TEST_SUITE_P(RealApps, GuideOpenApps,
                         ::testing::Values(&atspitest::chromiumGuidePage, &atspitest::mousepadApp,
                                           &atspitest::geditApp),
                         [](const ::testing::TestParamInfo<const atspitest::DebianAppKind*>& i) {
                             return std::string(i.param->program);
                         });

} // namespace guide_open_x11
