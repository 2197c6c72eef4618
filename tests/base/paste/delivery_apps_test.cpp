// Delivery into the chat apps people run on Linux, each a real program from Debian on the tests'
// accessibility bus under Xvfb with openbox: Chromium with a <textarea> chat and with a
// contenteditable composer named as the Claude app names its own, mousepad and gedit. Each is
// started as from a terminal and named in the chat-app setting by its desktop-file id, with the
// keyboard focus in a search field. Every road that delivers (the text roads, which all end in
// the paste route's text delivery; a highlighted picture with its label; a typed abbreviation)
// must type into the app's message box and nowhere else, and give the clipboard back. CTest's
// delivery_apps runs these; elsewhere they skip.
#include "base/paste/chat_apps.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_library.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "platform/keys.h"
#include "platform/linux/linux_session.h"
#include "support/debian_apps.h"
#include "support/pictures.h"
#include "support/x11_route.h"
#include "support/x11_user_keys.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRasterWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using atspitest::DebianApp;
using atspitest::DebianAppKind;
using platform::AxElement;

class DeliveryApps : public atspitest::Test, public ::testing::WithParamInterface<const DebianAppKind*> {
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

    // Starts the app and waits until the desktop knows it by the id the user gives and its
    // window shows on the accessibility bus with an editable box in it.
    std::unique_ptr<DebianApp> start(const DebianAppKind& kind, QString* why)
    {
        auto app = std::make_unique<DebianApp>(kind);
        if (!app->problem().isEmpty()) {
            *why = app->problem();
            return nullptr;
        }
        platform::Workspace& ws = desktop->workspace();
        if (!x11test::waitFor(
                [&] {
                    const std::optional<platform::RunningApp> a = ws.app(app->pid());
                    return a && a->bundleId == QLatin1String(kind.desktopId);
                },
                30000)) {
            const std::optional<platform::RunningApp> a = ws.app(app->pid());
            *why
                = QStringLiteral("the desktop knows %1 as %2, not %3\n%4")
                      .arg(QLatin1String(kind.program), a ? a->bundleId.value_or("(no id)") : QStringLiteral("nothing"),
                           QLatin1String(kind.desktopId), app->errors());
            return nullptr;
        }
        MessageBoxFinder finder(desktop->accessibility());
        finder.setNamedByUser([](qint64) { return true; });
        if (!x11test::waitFor(
                [&] {
                    const std::optional<AxElement> w = finder.focusedWindow(app->pid());
                    return w && finder.findPrompt(*w, app->pid());
                },
                30000)) {
            *why = QStringLiteral("no editable box of %1 showed on the accessibility bus\n%2\n%3")
                       .arg(QLatin1String(kind.program), tree(app->pid()), app->errors());
            return nullptr;
        }
        return app;
    }
    // Where the focus is, for a failure to say.
    QString focusReport(qint64 pid)
    {
        platform::Accessibility& ax = desktop->accessibility();
        MessageBoxFinder finder(ax);
        const std::optional<platform::RunningApp> front = desktop->workspace().frontmost();
        const std::optional<AxElement> w = finder.focusedWindow(pid);
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        return QStringLiteral("front %1 (the app %2), X focus owned by %3, window active %4, focused %5")
                   .arg(front ? front->pid : 0)
                   .arg(pid)
                   .arg(x->pidOf(x->inputFocus()))
                   .arg(w ? ax.attribute(*w, QStringLiteral("AXMain")).get<bool>()
                                && *ax.attribute(*w, QStringLiteral("AXMain")).get<bool>()
                          : false)
                   .arg(finder.describe(finder.focusedElement(pid)))
               + focusedNodes(pid);
    }
    QString focusedNodes(qint64 pid)
    {
        MessageBoxFinder finder(desktop->accessibility());
        const std::optional<AxElement> w = finder.focusedWindow(pid);
        if (!w)
            return {};
        QString out;
        const QList<platform::AxNode> nodes = finder.walk(*w, 6000, {QStringLiteral("AXFocused")});
        for (const platform::AxNode& n : nodes)
            if (const bool* f = n.values.value(2).get<bool>(); f && *f) {
                out += QStringLiteral("\nfocused: ");
                for (int i = int(&n - nodes.data()); i >= 0; i = nodes[i].parent)
                    out += nodes[i].values.value(0).string() + QStringLiteral(" < ");
            }
        out += QStringLiteral("\n(%1 nodes in %2)")
                   .arg(nodes.size())
                   .arg(finder.text(*w, QStringLiteral("AXTitle")).value_or("?"));
        platform::Accessibility& ax = desktop->accessibility();
        for (const AxElement& win : finder.children(finder.application(pid))) {
            const platform::AxResult main = ax.attribute(win, QStringLiteral("AXMain"));
            out += QStringLiteral("\nwindow %1 '%2' active %3 minimized %4")
                       .arg(ax.attribute(win, QStringLiteral("AXRole")).string(),
                            ax.attribute(win, QStringLiteral("AXTitle")).string())
                       .arg(main.get<bool>() ? *main.get<bool>() : -1)
                       .arg(ax.attribute(win, QStringLiteral("AXMinimized")).get<bool>()
                                ? *ax.attribute(win, QStringLiteral("AXMinimized")).get<bool>()
                                : -1);
        }
        return out;
    }
    // What the accessibility bus shows of the app, for a failure to say.
    QString tree(qint64 pid)
    {
        platform::Accessibility& ax = desktop->accessibility();
        MessageBoxFinder finder(ax);
        const platform::AxElement app = finder.application(pid);
        QStringList lines;
        lines << QStringLiteral("app role %1, windows %2")
                     .arg(ax.attribute(app, QStringLiteral("AXRole")).string())
                     .arg(finder.children(app).size());
        const std::optional<AxElement> w = finder.focusedWindow(pid);
        if (!w)
            return lines.join('\n') + QStringLiteral("\nno focused window");
        for (const platform::AxNode& n : finder.walk(*w, MessageBoxFinder::searchBudget,
                                                     {QStringLiteral("AXTitle"), QStringLiteral("AXEditable")})) {
            const QString role = n.values.value(0).string();
            if (role != QLatin1String("AXTextArea") && role != QLatin1String("AXTextField") && n.depth > 3)
                continue;
            QString line = QString(n.depth * 2, u' ') + role + " '" + n.values.value(2).string() + "' '"
                           + n.values.value(1).string() + "'";
            if (const bool* e = n.values.value(3).get<bool>())
                line += *e ? " editable" : " read-only";
            if (role == QLatin1String("AXTextArea") || role == QLatin1String("AXTextField")) {
                const std::optional<platform::AxRect> f = finder.frame(n.element);
                if (f)
                    line += QStringLiteral(" at %1,%2 %3x%4").arg(f->x).arg(f->y).arg(f->width).arg(f->height);
                const platform::AxResult hit
                    = f ? ax.elementAtPosition(app, {f->midX(), f->midY()}) : platform::AxResult{};
                const AxElement* at = hit.get<AxElement>();
                line += QStringLiteral(" hit %1 (%2)")
                            .arg(at ? ax.attribute(*at, QStringLiteral("AXRole")).string() : QStringLiteral("none"))
                            .arg(hit.error);
                line += finder.showing(n.element, pid) ? " showing" : " not showing";
            }
            lines << line;
        }
        return lines.join('\n');
    }
    // Defaults in which the app is the Claude app and the paste target.
    BridgeDeps routeTo(const DebianAppKind& kind)
    {
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
        ChatApps::claudeAppsSetting.set(*defaults, {QLatin1String(kind.desktopId)});
        PasteTargets::store(*defaults, PasteTarget::claude);
        BridgeDeps deps = x11test::routeDeps(*desktop, *defaults, log);
        deps.notice = [this](const QString& text, double) { notices << text; };
        // The search on a worker, as the process's route runs it.
        deps.offload = foundation::poolOffload();
        return deps;
    }

    // What the page reports in its window's title, for Chromium.
    QJsonObject pageReport(qint64 pid)
    {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
            if (x->pidOf(w) == pid) {
                const QJsonDocument d = QJsonDocument::fromJson(x->title(w).toUtf8());
                if (d.isObject())
                    return d.object();
            }
        return {};
    }
    // The message box's text and the search field's: the page's report for Chromium, else what
    // the accessibility bus reads in the editor's text view and in its search field.
    QString boxText(const DebianApp& app)
    {
        // A contenteditable box keeps a typed space before a paste as a no-break space.
        if (app.isChromium())
            return pageReport(app.pid()).value("box").toString().replace(QChar(0xA0), u' ');
        MessageBoxFinder finder(desktop->accessibility());
        finder.setNamedByUser([](qint64) { return true; });
        const std::optional<AxElement> w = finder.focusedWindow(app.pid());
        const std::optional<AxElement> box = w ? finder.findPrompt(*w, app.pid()) : std::nullopt;
        return box ? finder.text(*box, QStringLiteral("AXValue")).value_or(QString()) : QString();
    }
    QString searchText(const DebianApp& app)
    {
        if (app.isChromium())
            return pageReport(app.pid()).value("search").toString();
        return search ? MessageBoxFinder(desktop->accessibility())
                            .text(*search, QStringLiteral("AXValue"))
                            .value_or(QStringLiteral("(gone)"))
                      : QString();
    }
    // The X window of a process that is topmost among the managed ones, 0 for none.
    static qint64 topmostPid()
    {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        const QList<quint32> stacking = x->windows(x->root(), "_NET_CLIENT_LIST_STACKING");
        return stacking.isEmpty() ? 0 : x->pidOf(stacking.last());
    }
    // Puts the keyboard focus in the app's search field, as a person who just searched left it.
    bool focusSearch(const DebianApp& app)
    {
        MessageBoxFinder finder(desktop->accessibility());
        const auto inField = [&] {
            const std::optional<AxElement> f = finder.focusedElement(app.pid());
            if (f && finder.text(*f, QStringLiteral("AXRole")) == QLatin1String("AXTextField")) {
                search = f;
                return true;
            }
            return false;
        };
        if (app.isChromium())
            return x11test::waitFor(inField, 10000); // the page's search field has the focus
        if (!app.kind().searchKeys)
            return true; // the focus stays in the input line, where the client put it
        // Ctrl+F opens the editor's search bar with the focus in its field.
        platform::Keys& keys = desktop->keys();
        keys.post({platform::MacKey::f, platform::ModifierFlag::command, true});
        keys.post({platform::MacKey::f, platform::ModifierFlag::command, false});
        return x11test::waitFor(inField, 10000);
    }

    platform::DesktopServices services;
    std::shared_ptr<platform::Desktop> desktop;
    QTemporaryDir dir;
    std::unique_ptr<platform::Defaults> defaults;
    QStringList log, notices;
    std::optional<AxElement> search;
};

std::string appLabel(const ::testing::TestParamInfo<const DebianAppKind*>& info)
{
    std::string s;
    for (const char c : std::string(info.param->label))
        if (std::isalnum(static_cast<unsigned char>(c)))
            s += c;
    return s;
}

} // namespace

TEST_P(DeliveryApps, EveryRoadTypesIntoTheAppsBoxAndNowhereElse)
{
    const DebianAppKind& kind = *GetParam();
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    const BridgeDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, app->pid()));
    ASSERT_TRUE(focusSearch(*app)) << "the search field never had the focus";

    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);
    QStringList table;
    const auto row = [&](const char* road, bool delivered) {
        table << QStringLiteral("| %1 | %2 | %3 |")
                     .arg(QLatin1String(kind.label), QLatin1String(road),
                          delivered ? QStringLiteral("delivered") : QStringLiteral("not"));
    };

    // How long the box takes to find with the focus in the search field.
    {
        MessageBoxFinder finder(desktop->accessibility());
        finder.setNamedByUser([](qint64) { return true; });
        QElapsedTimer t;
        t.start();
        const std::optional<AxElement> w = finder.focusedWindow(app->pid());
        const bool found = w && finder.findPrompt(*w, app->pid());
        table << QStringLiteral("| %1 | search | %2 in %3 ms |")
                     .arg(QLatin1String(kind.label), found ? "found" : "not found")
                     .arg(t.elapsed());
    }

    // A window of ours in front and on top, as the agents window is when the person forwards a
    // report: the delivery has to bring the app up over it, not only give it the keyboard.
    QRasterWindow ours;
    ours.setGeometry(60, 60, 700, 600);
    ours.show();
    ours.requestActivate();
    ASSERT_TRUE(x11test::waitFor([&] {
        const std::optional<platform::RunningApp> f = ws.frontmost();
        return f && f->pid == QCoreApplication::applicationPid() && topmostPid() == QCoreApplication::applicationPid();
    })) << "our window never came to the front";

    // The text roads (a Snippets row, Forward › Paste into Claude, Claude Commands › Paste).
    paster.pasteIntoClaude(QStringLiteral("words from the text road"));
    const bool text = x11test::waitFor([&] { return boxText(*app).contains("words from the text road"); }, 15000);
    EXPECT_TRUE(text) << "box: " << qPrintable(boxText(*app)) << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    EXPECT_TRUE(notices.isEmpty()) << qPrintable(notices.join('\n'));
    // mousepad's GTK menu bar holds Edit › Paste; the others have none and take Ctrl+V.
    EXPECT_TRUE(log.contains(kind.pasteItem ? QStringLiteral("pressed Edit > Paste")
                                            : QStringLiteral("no Paste menu item, sent ⌘V")))
        << qPrintable(log.join('\n'));
    EXPECT_TRUE(x11test::waitFor([&] { return topmostPid() == app->pid(); }, 5000))
        << "the app has the keyboard but stays under our window";
    row("text (Snippets, Forward, Commands › Paste)", text && pb.string() == QLatin1String("earlier clipboard"));

    // A highlighted picture: its label lands in the box first, then the picture is pasted.

    paster.pasteImageIntoClaude(support::colourPng(40, 30, Qt::red));
    const bool label = x11test::waitFor([&] { return boxText(*app).contains(QStringLiteral("🖼 1")); }, 15000);
    EXPECT_TRUE(label) << "box: " << qPrintable(boxText(*app)) << "\n"
                       << qPrintable(log.join('\n')) << "\n"
                       << qPrintable(focusReport(app->pid()));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    const bool pictureSent = log.filter("left on the clipboard").isEmpty();
    EXPECT_TRUE(pictureSent) << qPrintable(log.join('\n'));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    row("picture (label, then the picture)", label && pictureSent);

    // A snippet's abbreviation typed into the box.
    LensLibrary lib;
    lib.mine("sig.md", "# sig\n\nBest, Ann\n");
    ChatApps::claudeAppsSetting.set(*lib.defaults, {QLatin1String(kind.desktopId)});
    Expander::Deps d;
    d.monitors = &desktop->monitors();
    d.workspace = &ws;
    d.privacy = &desktop->privacy();
    d.defaults = lib.defaults.get();
    d.lensesOn = [] { return true; };
    d.promptApps = [defaults = d.defaults] { return ChatApps::promptApps(defaults); };
    d.paste = [&paster](const QString& typed, int deleting, qint64 pid) { paster.paste(typed, deleting, pid); };
    d.log = deps.log;
    Expander expander(lib.store(), true, d);
    ASSERT_TRUE(expander.watching()) << "the X server gave no key watch";
    x11test::UserKeyboard user(*platform::lnx::X11Connection::shared());
    ASSERT_EQ(user.problem(), "");
    ASSERT_TRUE(user.type(QStringLiteral(" hi ;sig")));
    const bool snippet = x11test::waitFor([&] { return boxText(*app).contains("hi Best, Ann"); }, 15000);
    EXPECT_TRUE(snippet) << "box: " << qPrintable(boxText(*app)) << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    row("abbreviation", snippet);

    // The notices name the app, and say so when it stopped answering or is gone; the log has it.
    const QString name = QLatin1String(kind.name);
    app->freeze();
    notices.clear();
    paster.pasteIntoClaude(QStringLiteral("into a frozen app"));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy() && !notices.isEmpty(); }, 20000))
        << qPrintable(log.join('\n'));
    const QString frozen = name
                           + QStringLiteral(" isn't answering, so it is on the clipboard: press Ctrl+V where you "
                                            "want it.");
    EXPECT_EQ(notices, QStringList{frozen})
        << qPrintable(log.join('\n') + '\n' + notices.join('\n')) << " known: " << ws.app(app->pid()).has_value();
    EXPECT_TRUE(log.contains(frozen)) << qPrintable(log.join('\n'));
    EXPECT_EQ(pb.string(), QStringLiteral("into a frozen app")) << "the words wait on the clipboard";
    app->thaw();
    app->quit();
    ASSERT_TRUE(
        x11test::waitFor([&] { return !ws.app(app->pid()) && !ws.isRunning(QLatin1String(kind.desktopId)); }, 20000));
    notices.clear();
    paster.pasteIntoClaude(QStringLiteral("into an app gone"));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy() && !notices.isEmpty(); }, 20000));
    EXPECT_EQ(notices, QStringList{name
                                   + QStringLiteral(" isn't running, so it is on the clipboard: press Ctrl+V "
                                                    "where you want it.")});

    std::cout << qPrintable(table.join('\n')) << std::endl;
}

namespace {
// The X server's keys, as a desktop whose keys need the user's approval first (a Wayland
// session's portal) offers them: posted only when the route falls back to them, and counted.
class KeysNeedingApproval final : public platform::Keys {
public:
    explicit KeysNeedingApproval(std::shared_ptr<platform::Keys> keys) : keys_(std::move(keys)) {}
    bool post(const platform::KeyEvent& event) override
    {
        ++posted;
        return !refused && keys_->post(event);
    }
    bool reachesApps() const override { return false; }
    int posted = 0;
    // The desktop sends none: a Wayland one without its keyboard portal, or before its approval.
    bool refused = false;

private:
    std::shared_ptr<platform::Keys> keys_;
};
} // namespace

// Where keys into another app need an approval, text goes in at the caret of the app's box
// through its editable text: no key, and the clipboard never touched. A box without editable
// text (Chromium's) takes the paste instead and gets the clipboard back. A picture still takes
// the paste, after its label went in at the caret.
TEST_P(DeliveryApps, TextGoesInAtTheCaretWithoutAKeyOrTheClipboard)
{
    const DebianAppKind& kind = *GetParam();
    auto keys = std::make_shared<KeysNeedingApproval>(platform::lnx::makeKeys());
    services.keys = keys;
    desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                  platform::Folders::fromEnvironment(), services);
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    const BridgeDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, app->pid()));
    ASSERT_TRUE(focusSearch(*app)) << "the search field never had the focus";
    keys->posted = 0; // the search's own Ctrl+F

    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));
    const qint64 count = pb.changeCount();
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    // Words with a character past ASCII and past the basic plane, whose lengths differ in bytes,
    // UTF-16 units and characters.
    const QString words = QStringLiteral("words at the caret: café 🦊 end");
    paster.pasteIntoClaude(words);
    const bool text = x11test::waitFor([&] { return boxText(*app).contains(words); }, 15000);
    EXPECT_TRUE(text) << "box: " << qPrintable(boxText(*app)) << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_EQ(boxText(*app).count(words), 1) << qPrintable(boxText(*app));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));
    if (kind.insertsText) {
        EXPECT_EQ(pb.changeCount(), count) << "the clipboard was touched";
        EXPECT_EQ(keys->posted, 0) << qPrintable(log.join('\n'));
        EXPECT_FALSE(log.filter(QStringLiteral("put the text in at the caret")).isEmpty())
            << qPrintable(log.join('\n'));
    } else {
        EXPECT_TRUE(log.contains(QStringLiteral("the box took no text at its caret (-25205)")))
            << qPrintable(log.join('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("no Paste menu item, sent ⌘V"))) << qPrintable(log.join('\n'));
    }
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    EXPECT_TRUE(notices.isEmpty()) << qPrintable(notices.join('\n'));

    // A picture: its label at the caret, then the picture pasted, and the clipboard given back.
    paster.pasteImageIntoClaude(support::colourPng(40, 30, Qt::blue));
    const bool label = x11test::waitFor([&] { return boxText(*app).contains(QStringLiteral("🖼 1")); }, 15000);
    EXPECT_TRUE(label) << "box: " << qPrintable(boxText(*app)) << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_TRUE(log.filter("left on the clipboard").isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    std::cout << "| " << kind.label << " | caret | " << (text ? (kind.insertsText ? "inserted" : "pasted") : "not")
              << ", " << keys->posted << " keys in all |" << std::endl;
}

// Where the caret takes no text and the desktop sends no key, nothing can deliver: the words
// stay on the clipboard and the notice says where to paste them, where the paste said nothing.
TEST_P(DeliveryApps, WithNoKeyAndNoCaretTheTextStaysOnTheClipboardAndTheNoticeSaysSo)
{
    const DebianAppKind& kind = *GetParam();
    if (kind.insertsText)
        GTEST_SKIP() << kind.label << " takes the text at its caret, with no key";
    auto keys = std::make_shared<KeysNeedingApproval>(platform::lnx::makeKeys());
    keys->refused = true;
    services.keys = keys;
    desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                  platform::Folders::fromEnvironment(), services);
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    const BridgeDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, app->pid()));
    ASSERT_TRUE(focusSearch(*app)) << "the search field never had the focus";
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    const QString words = QStringLiteral("words nothing could type: café");
    paster.pasteIntoClaude(words);
    ASSERT_TRUE(x11test::waitFor([&] { return !notices.isEmpty(); }, 15000)) << qPrintable(log.join('\n'));
    ASSERT_EQ(notices.size(), 1) << qPrintable(notices.join('\n'));
    EXPECT_TRUE(notices.first().startsWith(QStringLiteral("Copied. Click in ")));
    EXPECT_TRUE(notices.first().endsWith(QStringLiteral("'s message box and press Ctrl+V.")))
        << qPrintable(notices.first());
    EXPECT_EQ(desktop->pasteboards().general().string(), words) << "the words are on the clipboard";
    EXPECT_TRUE(log.contains(QStringLiteral("paste: no Paste menu item, and the desktop sent no ⌘V, nothing typed")))
        << qPrintable(log.join('\n'));
    EXPECT_FALSE(boxText(*app).contains(words));
}

INSTANTIATE_TEST_SUITE_P(Apps, DeliveryApps,
                         ::testing::Values(&atspitest::chromiumTextarea, &atspitest::chromiumComposer,
                                           &atspitest::mousepadApp, &atspitest::geditApp, &atspitest::srainApp),
                         appLabel);
