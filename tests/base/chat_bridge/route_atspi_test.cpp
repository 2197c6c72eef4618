// The paste route, one-pass send, the Claude commands and the snippet expander against a real
// chat app through AT-SPI: a private session bus, at-spi2's launcher and registry, and the
// tests' Qt chat app (tests/fixtures/atspi_peer) under Xvfb with openbox, started the way a
// desktop starts an app so the desktop knows it by its desktop id, which the chat-app setting
// names as the Claude app. CTest's route_atspi runs these; elsewhere they skip.
#include "base/chat_bridge/chat_apps.h"
#include "base/chat_bridge/one_pass_send.h"
#include "base/chat_bridge/other_app.h"
#include "base/chat_bridge/paster.h"
#include "base/commands/commands_model.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_library.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "support/atspi_session.h"
#include "support/x11_route.h"
#include "support/x11_user_keys.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString routePeerId = QStringLiteral("zephle-test-chat");

// The real Linux desktop with the suite's accessibility bus, and a chat peer it knows as the
// Claude app.
class RouteAtspi : public atspitest::Test {
protected:
    void SetUp() override
    {
        atspitest::Test::SetUp();
        if (IsSkipped())
            return;
        services = platform::DesktopServices::linuxSession();
        services.accessibility = backend();
        desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                      platform::Folders::fromEnvironment(), services);
    }
    // Starts the peer and waits until the desktop knows it and its window is on the bus.
    std::unique_ptr<atspitest::ChatPeer> start(const QStringList& args)
    {
        auto peer = std::make_unique<atspitest::ChatPeer>(args, routePeerId);
        if (!peer->waitFor("ready"))
            return nullptr;
        platform::Workspace& ws = desktop->workspace();
        const bool known = x11test::waitFor([&] {
            const std::optional<platform::RunningApp> app = ws.app(peer->pid());
            return app && app->bundleId == routePeerId;
        });
        const platform::AxElement app = desktop->accessibility().application(peer->pid());
        const bool readable = x11test::waitFor(
            [&] { return desktop->accessibility().attribute(app, QStringLiteral("AXFocusedWindow")).ok(); });
        return known && readable ? std::move(peer) : nullptr;
    }
    // Defaults in which the peer is the Claude app and the paste target, and the route's log.
    BridgeDeps routeTo()
    {
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
        ChatApps::claudeAppsSetting.set(*defaults, {routePeerId});
        PasteTargets::store(*defaults, PasteTarget::claude);
        return x11test::routeDeps(*desktop, *defaults, log);
    }
    platform::DesktopServices services;
    std::shared_ptr<platform::Desktop> desktop;
    QTemporaryDir dir;
    std::unique_ptr<platform::Defaults> defaults;
    QStringList log;
};

} // namespace

TEST_F(RouteAtspi, ThePasteRouteFindsTheBoxPastesThroughXTestAndGivesTheClipboardBack)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer"});
    ASSERT_TRUE(peer);
    const BridgeDeps deps = routeTo();
    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));
    OtherApp other(desktop->workspace(), desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    // The peer's search field has the focus: the route has to find the box and focus it.
    paster.pasteIntoClaude(QStringLiteral("from the paste route"));
    EXPECT_TRUE(peer->waitFor("text from the paste route")) << peer->out.constData() << "\n"
                                                            << qPrintable(log.join('\n'));
    EXPECT_FALSE(peer->out.contains("field from")) << "the words went into the search field";
    EXPECT_TRUE(log.contains("no Paste menu item, sent ⌘V")) << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 5000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));

    // One pass: the words land in the box, are seen there, and the clipboard comes back.
    OnePassSend send(paster);
    std::optional<Sent> sent;
    send.send({}, QStringLiteral(" and one pass"), [&](Sent s) { sent = s; });
    ASSERT_TRUE(x11test::waitFor([&] { return sent.has_value(); }, 10000)) << qPrintable(log.join('\n'));
    EXPECT_TRUE(sent->ok) << qPrintable(sent->why) << "\n" << qPrintable(log.join('\n'));
    EXPECT_TRUE(peer->waitFor("text from the paste route and one pass")) << peer->out.constData();
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 5000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));
}

TEST_F(RouteAtspi, TheAppsPasteMenuItemIsPressedWhenItHasOne)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer", "--paste-item"});
    ASSERT_TRUE(peer);
    const BridgeDeps deps = routeTo();
    OtherApp other(desktop->workspace(), desktop->windowList());
    other.start();
    Paster paster(deps, &other);
    paster.pasteIntoClaude(QStringLiteral("through the menu"));
    EXPECT_TRUE(peer->waitFor("text through the menu")) << peer->out.constData() << "\n" << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains("pressed Edit > Paste")) << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 5000));
}

TEST_F(RouteAtspi, TheCommandsListThePeersMenusWithTheirKeysAndARowRunsItsItem)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer"});
    ASSERT_TRUE(peer);
    CommandsModel::Deps d;
    d.bridge = routeTo();
    CommandsModel model(d);
    model.readMenus();
    ASSERT_TRUE(model.claudeRunning());
    QStringList rows;
    std::optional<MenuCommand> copyLink;
    for (const MenuCommand& c : model.menus()) {
        rows << c.menu + " | " + c.title + " | " + c.keys;
        if (c.title == QLatin1String("Copy Link"))
            copyLink = c;
    }
    // Quit is never listed; a submenu's items carry its path; Super is ⌃ and Ctrl is ⌘.
    EXPECT_EQ(rows, (QStringList{
                        "File | New Session | ⌘N",
                        "File | Open Folder… | ⇧⌘O",
                        "File › Share | Copy Link | ⌥⌘L",
                        "Edit | Undo | ⌘Z",
                        "Edit | Copy | ⌘C",
                        "Edit | Select All | ⌘A",
                        "View | Search… | ⇧⌘K",
                        "View | Toggle Sidebar | ⌃⌫",
                        "View | Actual Size | ",
                        "View | Freeze | ",
                    }))
        << qPrintable(log.join('\n'));
    ASSERT_TRUE(copyLink);
    model.run(*copyLink);
    EXPECT_TRUE(peer->waitFor("action Copy Link")) << peer->out.constData() << "\n" << qPrintable(log.join('\n'));
    EXPECT_TRUE(x11test::waitFor([&] { return log.contains("claude menu File › Share › Copy Link: ran"); }))
        << qPrintable(log.join('\n'));
}

TEST_F(RouteAtspi, ATriggerTypedIntoThePeersBoxBecomesTheSnippet)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer"});
    ASSERT_TRUE(peer);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, peer->pid()));
    LensLibrary lib;
    lib.mine("sig.md", "# sig\n\nBest, Ann\n");
    ChatApps::claudeAppsSetting.set(*lib.defaults, {routePeerId});
    const BridgeDeps deps = x11test::routeDeps(*desktop, *lib.defaults, log);
    OtherApp other(ws, desktop->windowList());
    Paster paster(deps, &other);
    // The person clicks into the message box before typing.
    platform::Accessibility& ax = desktop->accessibility();
    MessageBoxFinder finder(ax);
    ASSERT_EQ(finder.focusPrompt(peer->pid()), "found and focused");

    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));
    Expander::Deps d;
    d.monitors = &desktop->monitors();
    d.workspace = &ws;
    d.privacy = &desktop->privacy();
    d.defaults = lib.defaults.get();
    d.lensesOn = [] { return true; };
    d.promptApps = [defaults = d.defaults] { return ChatApps::promptApps(defaults); };
    d.paste = [&paster](const QString& text, int deleting, qint64 pid) { paster.paste(text, deleting, pid); };
    d.log = deps.log;
    Expander expander(lib.store(), true, d);
    ASSERT_TRUE(expander.watching()) << "the X server gave no key watch";

    x11test::UserKeyboard user(*platform::lnx::X11Connection::shared());
    ASSERT_EQ(user.problem(), "");
    ASSERT_TRUE(user.type(QStringLiteral("hi ;sig")));
    EXPECT_TRUE(peer->waitFor("text hi Best, Ann")) << peer->out.constData() << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 5000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
}
