// The paste route, one-pass send, the Claude commands and the snippet expander against a real
// chat app through AT-SPI: a private session bus, at-spi2's launcher and registry, and the
// tests' Qt chat app (tests/fixtures/atspi_peer) under Xvfb with openbox, started the way a
// desktop starts an app so the desktop knows it by its desktop id, which the chat-app setting
// names as the Claude app. CTest's route_atspi runs these; elsewhere they skip.
#include "base/commands/commands_model.h"
#include "base/paste/chat_apps.h"
#include "base/paste/new_chat.h"
#include "base/paste/one_pass_send.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_library.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "support/atspi_session.h"
#include "support/x11_route.h"
#include "support/x11_user_keys.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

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
    PasteDeps routeTo()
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

// The desktop's handler of claude: links, for as long as it lives: a desktop file of the
// peer's in a data home of its own, named the default for the scheme in a config home of its
// own, found by xdg-open as a desktop finds an app's link handler.
class ClaudeLinkHandler {
public:
    ClaudeLinkHandler(const QString& root, const QString& socket)
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
            kept_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        const QDir dir(root);
        dir.mkpath(QStringLiteral("data/applications"));
        dir.mkpath(QStringLiteral("config"));
        ok_ = write(dir.filePath(QStringLiteral("data/applications/") + routePeerId + QStringLiteral(".desktop")),
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Chat Peer\nExec=%1 --forward %2 %u\n"
                                   "MimeType=x-scheme-handler/claude;\n")
                        .arg(support::atspiPeer(), socket))
              && write(dir.filePath(QStringLiteral("config/mimeapps.list")),
                       QStringLiteral("[Default Applications]\nx-scheme-handler/claude=%1.desktop\n").arg(routePeerId));
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        // No desktop environment: xdg-open finds the handler itself rather than asking one.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
    }
    ~ClaudeLinkHandler()
    {
        for (const Kept& k : kept_)
            k.set ? qputenv(k.name, k.value) : qunsetenv(k.name);
    }
    bool ok() const { return ok_; }

private:
    static bool write(const QString& path, const QString& text)
    {
        QSaveFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0 && f.commit();
    }
    struct Kept {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Kept> kept_;
    bool ok_ = false;
};

} // namespace

TEST_F(RouteAtspi, ThePasteRouteFindsTheBoxPastesThroughXTestAndGivesTheClipboardBack)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer"});
    ASSERT_TRUE(peer);
    const PasteDeps deps = routeTo();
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
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));

    // One pass: the words land in the box, are seen there, and the clipboard comes back.
    OnePassSend send(paster);
    std::optional<Sent> sent;
    send.send({}, QStringLiteral(" and one pass"), [&](Sent s) { sent = s; });
    ASSERT_TRUE(x11test::waitFor([&] { return sent.has_value(); })) << qPrintable(log.join('\n'));
    EXPECT_TRUE(sent->ok) << qPrintable(sent->why) << "\n" << qPrintable(log.join('\n'));
    EXPECT_TRUE(peer->waitFor("text from the paste route and one pass")) << peer->out.constData();
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));
    // One pass leaves the words in the box for the person to send.
    EXPECT_FALSE(peer->out.contains("sent ")) << peer->out.constData();
}

TEST_F(RouteAtspi, ANewChatTakesTheBriefingThroughTheAppsLinkAndPressesItsSendButton)
{
    const QString socket = QStringLiteral("zephle-test-chat-links-%1").arg(QCoreApplication::applicationPid());
    ClaudeLinkHandler handler(dir.filePath(QStringLiteral("desktop")), socket);
    ASSERT_TRUE(handler.ok());
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer", "--links", socket});
    ASSERT_TRUE(peer);
    ASSERT_TRUE(x11test::bringForward(desktop->workspace(), peer->pid()));
    // The desktop is asked once, off the GUI thread, whether something takes claude: links.
    platform::Opener& opener = desktop->opener();
    ASSERT_TRUE(x11test::waitFor([&] { return opener.takes(QStringLiteral("claude")).has_value(); }));
    ASSERT_EQ(opener.takes(QStringLiteral("claude")), true) << "xdg-mime found no handler for claude: links";
    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));

    const PasteDeps deps = routeTo();
    // The Claude app the new chat takes is this peer, not the last test's that is going away.
    ASSERT_TRUE(x11test::waitFor([&] {
        const std::optional<platform::RunningApp> claude
            = ChatApps::running(desktop->workspace(), ChatApps::claudeApps(defaults.get()));
        return claude && claude->pid == peer->pid();
    }));
    NewChat chat(deps, QStringLiteral("claude.ai"));
    const QString briefing = QStringLiteral("Where we are: the parser & its tests pass.\nNext: 100% of the docs");
    std::optional<QString> outcome;
    chat.start(briefing, [&](const QString& o) { outcome = o; });
    // What the new chat sees meanwhile, every half second, for a failure to say.
    QStringList seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const std::optional<platform::RunningApp> f = desktop->workspace().frontmost();
        MessageBoxFinder finder(desktop->accessibility());
        const std::optional<platform::AxElement> w = finder.focusedWindow(peer->pid());
        const std::optional<platform::AxElement> b = w ? finder.findPrompt(*w, peer->pid()) : std::nullopt;
        seen << QStringLiteral("front %1, window %2, box %3, value %4")
                    .arg(f ? f->pid : 0)
                    .arg(w.has_value())
                    .arg(b.has_value())
                    .arg(b ? finder.text(*b, QStringLiteral("AXValue")).value_or(QStringLiteral("(none)")).left(20)
                           : QString());
    });
    look.start(500);
    ASSERT_TRUE(x11test::waitFor([&] { return outcome.has_value(); }, 30000)) << qPrintable(log.join('\n'));
    look.stop();
    const std::optional<platform::RunningApp> front = desktop->workspace().frontmost();
    EXPECT_EQ(*outcome, QStringLiteral("sent"))
        << peer->out.constData() << "\n"
        << qPrintable(log.join('\n')) << "\nin front: " << (front ? front->pid : 0) << ", the peer " << peer->pid()
        << ", the box: " << qPrintable(MessageBoxFinder(desktop->accessibility()).focusPrompt(peer->pid()))
        << "\nmeanwhile:\n"
        << qPrintable(seen.join('\n'));
    // The link came through the desktop's handler with the briefing whole, the box held it, and
    // the press of the peer's Send button sent exactly it.
    peer->waitFor("sent ");
    EXPECT_TRUE(peer->out.contains("link claude://claude.ai/new?surface=chat&q=")) << peer->out.constData();
    EXPECT_TRUE(peer->out.contains(("text " + briefing).toUtf8())) << peer->out.constData();
    EXPECT_TRUE(peer->out.contains(("sent " + briefing).toUtf8())) << peer->out.constData();
    EXPECT_TRUE(log.contains(QStringLiteral("chat: sent"))) << qPrintable(log.join('\n'));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "a sent chat leaves the clipboard alone";
}

TEST_F(RouteAtspi, TheAppsPasteMenuItemIsPressedWhenItHasOne)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer", "--paste-item"});
    ASSERT_TRUE(peer);
    const PasteDeps deps = routeTo();
    OtherApp other(desktop->workspace(), desktop->windowList());
    other.start();
    Paster paster(deps, &other);
    paster.pasteIntoClaude(QStringLiteral("through the menu"));
    EXPECT_TRUE(peer->waitFor("text through the menu")) << peer->out.constData() << "\n" << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains("pressed Edit > Paste")) << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }));
}

TEST_F(RouteAtspi, TheCommandsListThePeersMenusWithTheirKeysAndARowRunsItsItem)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start({"--caption", "Chat Peer"});
    ASSERT_TRUE(peer);
    CommandsModel::Deps d;
    d.bridge = routeTo();
    CommandsModel model(d);
    // Quit is never listed; a submenu's items carry its path; Super is ⌃ and Ctrl is ⌘.
    const QStringList listed{
        "File | New Session | ⌘N", "File | Open Folder… | ⇧⌘O",  "File › Share | Copy Link | ⌥⌘L",
        "Edit | Undo | ⌘Z",        "Edit | Copy | ⌘C",           "Edit | Select All | ⌘A",
        "View | Search… | ⇧⌘K",    "View | Toggle Sidebar | ⌃⌫", "View | Actual Size | ",
        "View | Freeze | ",
    };
    QStringList rows;
    std::optional<MenuCommand> copyLink;
    const auto read = [&] {
        model.readMenus();
        rows.clear();
        copyLink.reset();
        for (const MenuCommand& c : model.menus()) {
            rows << c.menu + " | " + c.title + " | " + c.keys;
            if (c.title == QLatin1String("Copy Link"))
                copyLink = c;
        }
        return rows == listed;
    };
    // On a loaded machine a request of the walk can outlast its second, and the peer is then
    // left alone for a while: the menus are read again until a walk has read them whole.
    x11test::waitFor(read, 60000);
    ASSERT_TRUE(model.claudeRunning());
    EXPECT_EQ(rows, listed) << qPrintable(log.join('\n'));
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
    const PasteDeps deps = x11test::routeDeps(*desktop, *lib.defaults, log);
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
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
}
