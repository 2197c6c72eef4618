// The AT-SPI backend against a real accessibility bus: a private session bus, at-spi2's launcher
// and registry, and a Qt chat app of the tests' own under Xvfb with openbox. CTest's atspi_x11
// runs these; elsewhere they skip with their reason.
#include "platform/linux/atspi/atspi_focus_events.h"
#include "support/atspi_session.h"

#include <QDBusConnectionInterface>

#include <QQueue>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::AxElement;
using platform::AxResult;
namespace AxError = platform::AxError;

class AtspiDesktop : public atspitest::Test {};

QString atspiText(platform::Accessibility& ax, const AxElement& e, const char* name)
{
    return ax.attribute(e, QLatin1String(name)).string();
}

QList<AxElement> atspiKids(platform::Accessibility& ax, const AxElement& e)
{
    const AxResult r = ax.attribute(e, QStringLiteral("AXChildren"));
    const auto* list = r.get<QList<AxElement>>();
    return list ? *list : QList<AxElement>{};
}

// The first element under `root`, breadth first, with this role and title or description.
std::optional<AxElement> atspiFind(platform::Accessibility& ax, const AxElement& root, const QString& role,
                                   const QString& label)
{
    QQueue<AxElement> queue;
    queue.enqueue(root);
    for (int looked = 0; !queue.isEmpty() && looked < 500; ++looked) {
        const AxElement e = queue.dequeue();
        if (atspiText(ax, e, "AXRole") == role
            && (atspiText(ax, e, "AXTitle") == label || atspiText(ax, e, "AXDescription") == label))
            return e;
        for (const AxElement& c : atspiKids(ax, e))
            queue.enqueue(c);
    }
    return std::nullopt;
}

struct AtspiPeerWindow {
    AxElement app, window;
};

// Waits until the peer's window can be read through the bus.
std::optional<AtspiPeerWindow> atspiWindowOf(platform::Accessibility& ax, qint64 pid)
{
    AtspiPeerWindow w;
    w.app = ax.application(pid);
    const bool found = x11test::waitFor([&] {
        const AxResult r = ax.attribute(w.app, QStringLiteral("AXFocusedWindow"));
        if (const AxElement* e = r.get<AxElement>()) {
            w.window = *e;
            return true;
        }
        return false;
    });
    return found ? std::optional(w) : std::nullopt;
}

} // namespace

TEST_F(AtspiDesktop, ThePeersWindowReadsInThePlatformsVocabulary)
{
    atspitest::ChatPeer peer({"--caption", "Chat Peer", "--frame", "60,60,640,480"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    auto ax = backend();
    const std::optional<AtspiPeerWindow> w = atspiWindowOf(*ax, peer.pid());
    ASSERT_TRUE(w) << "the peer's window never showed on the accessibility bus";

    EXPECT_EQ(atspiText(*ax, w->app, "AXRole"), "AXApplication");
    EXPECT_EQ(atspiText(*ax, w->window, "AXRole"), "AXWindow");
    EXPECT_EQ(atspiText(*ax, w->window, "AXTitle"), "Chat Peer");
    EXPECT_EQ(ax->attribute(w->window, "AXParent"), (AxResult{AxError::success, w->app}));
    const AxResult size = ax->attribute(w->window, "AXSize");
    ASSERT_TRUE(size.get<platform::AxSize>()) << size.error;
    EXPECT_EQ(*size.get<platform::AxSize>(), (platform::AxSize{640, 480}));
    EXPECT_EQ(ax->attribute(w->window, "AXMinimized"), (AxResult{AxError::success, false}));

    const std::optional<AxElement> box = atspiFind(*ax, w->window, "AXTextArea", "Write your prompt to Claude");
    const std::optional<AxElement> field = atspiFind(*ax, w->window, "AXTextField", "Search chats");
    const std::optional<AxElement> send = atspiFind(*ax, w->window, "AXButton", "Send");
    ASSERT_TRUE(box && field && send);
    EXPECT_EQ(atspiText(*ax, *box, "AXTitle"), "Message");
    EXPECT_EQ(ax->attribute(*box, "AXValue"), (AxResult{AxError::success, QString()}));
    EXPECT_EQ(ax->attribute(*send, "AXEnabled"), (AxResult{AxError::success, true}));
    // The field has the focus when the peer starts.
    EXPECT_EQ(ax->attribute(w->app, "AXFocusedUIElement"), (AxResult{AxError::success, *field}));
    EXPECT_EQ(ax->attribute(*field, "AXFocused"), (AxResult{AxError::success, true}));
    // An element is one value wherever it was reached from, with the timeout of the element it
    // was read from.
    AxElement slowApp = w->app;
    platform::Accessibility::setMessagingTimeout(slowApp, 0.25);
    const AxResult focused = ax->attribute(slowApp, "AXFocusedUIElement");
    ASSERT_TRUE(focused.get<AxElement>());
    EXPECT_EQ(*focused.get<AxElement>(), *field);
    EXPECT_EQ(focused.get<AxElement>()->timeout, 0.25);
    EXPECT_EQ(qHash(*focused.get<AxElement>()), qHash(*field));
    // What an element does not have is unsupported, never coerced.
    EXPECT_EQ(ax->attribute(*send, "AXMenuItemCmdChar").error, AxError::noValue);
    EXPECT_EQ(ax->attribute(*send, "AXExtrasMenuBar").error, AxError::attributeUnsupported);

    // The box's centre hits the box (or something inside it).
    const AxResult at = ax->attribute(*box, "AXPosition");
    const AxResult boxSize = ax->attribute(*box, "AXSize");
    ASSERT_TRUE(at.get<platform::AxPoint>() && boxSize.get<platform::AxSize>());
    const platform::AxPoint centre{at.get<platform::AxPoint>()->x + boxSize.get<platform::AxSize>()->width / 2,
                                   at.get<platform::AxPoint>()->y + boxSize.get<platform::AxSize>()->height / 2};
    const AxResult hit = ax->elementAtPosition(w->app, centre);
    ASSERT_TRUE(hit.get<AxElement>()) << hit.error;
    std::optional<AxElement> up = *hit.get<AxElement>();
    bool inBox = false;
    for (int i = 0; up && i < 6 && !inBox; ++i) {
        inBox = *up == *box;
        const AxResult p = ax->attribute(*up, "AXParent");
        up = p.get<AxElement>() ? std::optional(*p.get<AxElement>()) : std::nullopt;
    }
    EXPECT_TRUE(inBox) << "the hit test found " << qPrintable(atspiText(*ax, *hit.get<AxElement>(), "AXRole"));
    EXPECT_EQ(ax->elementAtPosition(w->app, {5, 790}).error, AxError::noValue);
}

TEST_F(AtspiDesktop, MenusReadWithTheirKeysAndPressing)
{
    atspitest::ChatPeer peer({"--caption", "Menus"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    auto ax = backend();
    const std::optional<AtspiPeerWindow> w = atspiWindowOf(*ax, peer.pid());
    ASSERT_TRUE(w);
    const AxResult bar = ax->attribute(w->app, "AXMenuBar");
    ASSERT_TRUE(bar.get<AxElement>()) << bar.error;
    EXPECT_EQ(atspiText(*ax, *bar.get<AxElement>(), "AXRole"), "AXMenuBar");
    QStringList titles;
    QHash<QString, AxElement> items;
    for (const AxElement& top : atspiKids(*ax, *bar.get<AxElement>())) {
        EXPECT_EQ(atspiText(*ax, top, "AXRole"), "AXMenuBarItem");
        titles << atspiText(*ax, top, "AXTitle");
        for (const AxElement& menu : atspiKids(*ax, top)) {
            EXPECT_EQ(atspiText(*ax, menu, "AXRole"), "AXMenu");
            QList<AxElement> level = atspiKids(*ax, menu);
            for (qsizetype i = 0; i < level.size(); ++i) {
                items.insert(atspiText(*ax, level[i], "AXTitle"), level[i]);
                for (const AxElement& sub : atspiKids(*ax, level[i]))
                    level << atspiKids(*ax, sub);
            }
        }
    }
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View"}));

    struct Keys {
        const char* title;
        int charError;
        const char* character;
        qint64 modifiers;
        qint64 glyph;
    };
    const Keys cases[] = {
        {"New Session", AxError::success, "N", 0, 0},        {"Open Folder…", AxError::success, "O", 1, 0},
        {"Copy Link", AxError::success, "L", 2, 0},          {"Search…", AxError::success, "K", 1, 0},
        {"Toggle Sidebar", AxError::noValue, "", 4 | 8, 23},
    };
    for (const Keys& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(items.contains(c.title));
        const AxElement item = items.value(c.title);
        EXPECT_EQ(atspiText(*ax, item, "AXRole"), "AXMenuItem");
        EXPECT_EQ(ax->attribute(item, "AXMenuItemCmdChar").error, c.charError);
        EXPECT_EQ(atspiText(*ax, item, "AXMenuItemCmdChar"), c.character);
        EXPECT_EQ(ax->attribute(item, "AXMenuItemCmdModifiers"), (AxResult{AxError::success, c.modifiers}));
        const AxResult glyph = ax->attribute(item, "AXMenuItemCmdGlyph");
        EXPECT_EQ(glyph.get<qint64>() ? *glyph.get<qint64>() : 0, c.glyph);
    }
    EXPECT_EQ(ax->attribute(items.value("Actual Size"), "AXMenuItemCmdModifiers").error, AxError::noValue);

    // Pressing a closed menu's item runs it.
    EXPECT_EQ(ax->perform(items.value("Copy Link"), "AXPress"), AxError::success);
    EXPECT_TRUE(peer.waitFor("action Copy Link")) << peer.out.constData();
}

TEST_F(AtspiDesktop, FocusTextPressAndSize)
{
    atspitest::ChatPeer peer({"--caption", "Actions", "--frame", "60,60,640,480"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    auto ax = backend();
    const std::optional<AtspiPeerWindow> w = atspiWindowOf(*ax, peer.pid());
    ASSERT_TRUE(w);
    const std::optional<AxElement> box = atspiFind(*ax, w->window, "AXTextArea", "Write your prompt to Claude");
    const std::optional<AxElement> send = atspiFind(*ax, w->window, "AXButton", "Send");
    ASSERT_TRUE(box && send);

    EXPECT_EQ(ax->setAttribute(*box, "AXFocused", true), AxError::success);
    EXPECT_TRUE(x11test::waitFor([&] {
        return ax->attribute(w->app, "AXFocusedUIElement") == AxResult{AxError::success, *box};
    }));
    EXPECT_EQ(ax->setAttribute(*box, "AXValue", QStringLiteral("hello there")), AxError::success);
    EXPECT_TRUE(peer.waitFor("text hello there")) << peer.out.constData();
    EXPECT_EQ(ax->attribute(*box, "AXValue"), (AxResult{AxError::success, QStringLiteral("hello there")}));
    EXPECT_EQ(ax->perform(*send, "AXPress"), AxError::success);
    EXPECT_TRUE(peer.waitFor("sent hello there")) << peer.out.constData();
    EXPECT_EQ(ax->perform(*box, "AXPress"), AxError::actionUnsupported);
    EXPECT_EQ(ax->setAttribute(*box, "AXFocused", QStringLiteral("yes")), AxError::illegalArgument);

    // Text put in at the caret through the box's editable text, twice: Qt counts its length in
    // UTF-16 units, so the fox (two of them) comes whole, and the caret follows what went in.
    EXPECT_EQ(ax->setAttribute(*box, "AXValue", QString()), AxError::success);
    EXPECT_EQ(ax->setAttribute(*box, "AXSelectedText", QStringLiteral("café 🦊")), AxError::success);
    EXPECT_EQ(ax->setAttribute(*box, "AXSelectedText", QStringLiteral(" end")), AxError::success);
    EXPECT_EQ(ax->attribute(*box, "AXValue"), (AxResult{AxError::success, QStringLiteral("café 🦊 end")}));
    EXPECT_EQ(ax->setAttribute(*box, "AXSelectedText", 3.0), AxError::illegalArgument);
    // A button has no text to put anything in.
    EXPECT_EQ(ax->setAttribute(*send, "AXSelectedText", QStringLiteral("x")), AxError::attributeUnsupported);

    // Qt will not size its window over the bus; the window manager does it, keeping the corner.
    EXPECT_EQ(ax->setAttribute(w->window, "AXSize", platform::AxSize{420, 480}), AxError::success);
    EXPECT_TRUE(x11test::waitFor([&] {
        return ax->attribute(w->window, "AXSize") == AxResult{AxError::success, platform::AxSize{420, 480}};
    })) << ax->attribute(w->window, "AXSize").error;
    const AxResult corner = ax->attribute(w->window, "AXPosition");
    EXPECT_EQ(corner, (AxResult{AxError::success, platform::AxPoint{60, 60}}));
}

TEST_F(AtspiDesktop, ABulkReadEqualsTheSingleReadsItStandsFor)
{
    atspitest::ChatPeer peer({"--caption", "Bulk", "--transcript", "40"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    auto ax = backend();
    const std::optional<AtspiPeerWindow> w = atspiWindowOf(*ax, peer.pid());
    ASSERT_TRUE(w);
    // Reads of one call, of several in turn (a text's role needs its states, a menu's its
    // parent's role) and of none that apply.
    const QStringList names{"AXRole",
                            "AXSubrole",
                            "AXTitle",
                            "AXDescription",
                            "AXValue",
                            "AXEnabled",
                            "AXFocused",
                            "AXPosition",
                            "AXSize",
                            "AXParent",
                            "AXHelp",
                            "AXMenuItemCmdChar",
                            "AXMenuItemCmdModifiers"};
    const platform::AxDescend notTheMenus
        = [](const platform::AxNode& n) { return n.values[0].string() != QLatin1String("AXMenuBar"); };
    struct Case {
        const char* what;
        AxElement root;
        int budget;
        platform::AxDescend descend;
    };
    for (const Case& c : {Case{"the application", w->app, 5000, {}}, Case{"the window", w->window, 5000, {}},
                          Case{"a budget that cuts a level", w->window, 37, {}},
                          Case{"the menus passed over", w->window, 5000, notTheMenus}}) {
        // The peer may still be moving its focus when the two reads are taken one after the
        // other: they are taken again until the peer stood still between them.
        QList<platform::AxNode> bulk, single;
        for (int tries = 0; tries < 10 && (tries == 0 || bulk != single); ++tries) {
            bulk = ax->snapshot(c.root, names, c.budget, c.descend);
            single = ax->platform::Accessibility::snapshot(c.root, names, c.budget, c.descend);
        }
        ASSERT_EQ(bulk.size(), single.size()) << c.what;
        for (qsizetype i = 0; i < bulk.size(); ++i) {
            ASSERT_EQ(bulk[i].element, single[i].element) << c.what << " node " << i;
            EXPECT_EQ(bulk[i].parent, single[i].parent) << c.what << " node " << i;
            for (qsizetype a = 0; a < names.size(); ++a)
                EXPECT_EQ(bulk[i].values.value(a), single[i].values.value(a))
                    << c.what << " node " << i << " " << qPrintable(names[a]);
        }
        if (c.budget == 37) {
            EXPECT_EQ(bulk.size(), 37);
        }
    }
    // The window holds the transcript's 40 rows and labels, the box, the menus and their items.
    const QList<platform::AxNode> all = ax->snapshot(w->window, {"AXRole", "AXTitle"}, 5000);
    EXPECT_GT(all.size(), 80);
    const auto has = [&](const char* role, const char* title) {
        return std::any_of(all.begin(), all.end(), [&](const platform::AxNode& n) {
            return n.values[0].string() == QLatin1String(role) && n.values[1].string() == QLatin1String(title);
        });
    };
    EXPECT_TRUE(has("AXTextArea", "Message"));
    EXPECT_TRUE(has("AXStaticText", "Message 39"));
    EXPECT_TRUE(has("AXMenuItem", "Copy Link"));
    EXPECT_LT(ax->snapshot(w->window, names, 5000, notTheMenus).size(), all.size());

    // A stopped peer answers the bulk read at once, as it answers each single read.
    peer.stop();
    x11test::waitFor([] { return false; }, 300);
    const QList<platform::AxNode> stopped = ax->snapshot(w->window, names, 5000);
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped.first().values.value(0).error, AxError::cannotComplete);
    EXPECT_EQ(stopped, ax->platform::Accessibility::snapshot(w->window, names, 5000));
    peer.resume();
}

TEST_F(AtspiDesktop, AStoppedOrFrozenPeerCostsNoMoreThanItsTimeoutAndIsToldOnce)
{
    atspitest::ChatPeer peer({"--caption", "Stops"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    auto ax = backend();
    const std::optional<AtspiPeerWindow> w = atspiWindowOf(*ax, peer.pid());
    ASSERT_TRUE(w);
    const AxResult bar = ax->attribute(w->app, "AXMenuBar");
    ASSERT_TRUE(bar.get<AxElement>());
    std::optional<AxElement> freeze;
    for (const AxElement& top : atspiKids(*ax, *bar.get<AxElement>()))
        for (const AxElement& menu : atspiKids(*ax, top))
            for (const AxElement& item : atspiKids(*ax, menu))
                if (atspiText(*ax, item, "AXTitle") == QLatin1String("Freeze"))
                    freeze = item;
    ASSERT_TRUE(freeze);

    atspitest::PlatformLines log;
    peer.stop();
    // The backend looks at a process's state at most every 0.2 s.
    x11test::waitFor([] { return false; }, 300);
    AxElement quick = w->window;
    platform::Accessibility::setMessagingTimeout(quick, 0.3);
    EXPECT_EQ(ax->attribute(quick, "AXTitle").error, AxError::cannotComplete);
    EXPECT_EQ(ax->attribute(quick, "AXChildren").error, AxError::cannotComplete);
    EXPECT_EQ(log.count("is stopped"), 1) << qPrintable(log.lines().join('\n'));
    peer.resume();
    EXPECT_TRUE(x11test::waitFor([&] { return ax->attribute(quick, "AXTitle").ok(); }));

    // A peer whose GUI thread sleeps lets one request time out; the next ones answer at once
    // for a while, and the log says so once.
    ASSERT_EQ(ax->perform(*freeze, "AXPress"), AxError::success);
    ASSERT_TRUE(peer.waitFor("action Freeze"));
    // The GUI thread keeps turning while it waits for the frozen peer.
    int turns = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
    tick.start(10);
    EXPECT_EQ(ax->attribute(quick, "AXTitle").error, AxError::cannotComplete);
    tick.stop();
    EXPECT_GT(turns, 0);
    EXPECT_EQ(ax->attribute(quick, "AXTitle").error, AxError::cannotComplete);
    EXPECT_EQ(log.count("did not answer within 0.30 s"), 1) << qPrintable(log.lines().join('\n'));
    EXPECT_TRUE(x11test::waitFor([&] { return ax->attribute(quick, "AXTitle").ok(); }, 10000));
    EXPECT_EQ(log.count("answers again"), 1) << qPrintable(log.lines().join('\n'));
}

// Once we listen, the app says where its focus goes: the registry passes our wish on, and the
// element that took the focus is kept by the app's connection until it loses it.
TEST_F(AtspiDesktop, AnAppAnnouncesItsFocusOnceWeListen)
{
    atspitest::ChatPeer peer({"--caption", "Announcing"});
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    auto ax = backend();
    const std::optional<AtspiPeerWindow> w = atspiWindowOf(*ax, peer.pid());
    ASSERT_TRUE(w);
    const std::optional<AxElement> box = atspiFind(*ax, w->window, "AXTextArea", "Write your prompt to Claude");
    const std::optional<AxElement> field = atspiFind(*ax, w->window, "AXTextField", "Search chats");
    ASSERT_TRUE(box && field);
    QDBusConnection c = buses.bus()->connection();
    ASSERT_TRUE(c.isConnected());
    QString peerBus;
    for (const QString& name : c.interface()->registeredServiceNames().value())
        if (name.startsWith(u':') && c.interface()->servicePid(name).value() == uint(peer.pid()))
            peerBus = name;
    ASSERT_FALSE(peerBus.isEmpty());
    const platform::lnx::AtspiFocusEvents::Held events = platform::lnx::AtspiFocusEvents::follow(c);
    ASSERT_TRUE(events);
    const auto pathOf
        = [](const AxElement& e) { return QStringLiteral("/org/a11y/atspi/accessible/%1").arg(e.node - 1); };
    // The peer hears of the listener in its own time: the focus is moved until it says so.
    for (const AxElement& to : {*box, *field, *box}) {
        EXPECT_TRUE(x11test::waitFor([&] {
            if (events->focusedPath(peerBus) == pathOf(to))
                return true;
            ax->setAttribute(to, "AXFocused", true);
            return false;
        })) << qPrintable(events->focusedPath(peerBus).value_or("none"));
    }
    EXPECT_GT(events->heard(), 0u);
    // What the app announced and still shows as focused is its focus.
    EXPECT_EQ(ax->attribute(w->app, "AXFocusedUIElement"), (AxResult{AxError::success, *box}));
}
