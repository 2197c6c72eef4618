// Delivery into the chat apps people run on Linux, each a real program from Debian on the tests'
// accessibility bus under Xvfb with openbox: Chromium with a <textarea> chat and with a
// contenteditable composer named as the Claude app names its own, mousepad and gedit. Each is
// started as from a terminal and named in the chat-app setting by its desktop-file id, with the
// keyboard focus in a search field. Every road that delivers (the text roads, which all end in
// the paste route's text delivery; a highlighted picture with its label; a typed abbreviation)
// must type into the app's message box and nowhere else, and give the clipboard back. CTest's
// delivery_apps runs these; elsewhere they skip.
#include "base/paste/chat_apps.h"
#include "base/paste/checks/target_check.h"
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
#include "support/x11_user_pointer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRasterWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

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
        // An IRC client run as root warns about it in a dialog of its own first.
        if (kind.start == DebianAppKind::Start::ircChannel && ::getuid() == 0)
            x11test::waitFor([&] { return pressOk(finder, app->pid(), QStringLiteral("Warning")); }, 30000);
        // A box in the window, or the single-line field the client put the user in.
        if (!x11test::waitFor(
                [&] {
                    const std::optional<AxElement> w = finder.focusedWindow(app->pid());
                    if (!w)
                        return false;
                    if (kind.start == DebianAppKind::Start::ircChannel
                        && !finder.text(*w, QStringLiteral("AXTitle")).value_or(QString()).contains("#team"))
                        return false;
                    const std::optional<AxElement> f = finder.focusedElement(app->pid());
                    return (f && finder.isBox(*f, app->pid())) || finder.findPrompt(*w, app->pid());
                },
                30000)) {
            *why = QStringLiteral("no editable box of %1 showed on the accessibility bus\n%2\n%3")
                       .arg(QLatin1String(kind.program), tree(app->pid()), app->errors());
            return nullptr;
        }
        return app;
    }
    // Presses the OK button of the app's window of that title; whether it was there.
    static bool pressOk(MessageBoxFinder& finder, qint64 pid, const QString& title)
    {
        for (const AxElement& w : finder.children(finder.application(pid))) {
            if (finder.text(w, QStringLiteral("AXTitle")) != title)
                continue;
            for (const platform::AxNode& n : finder.walk(w, 50, {QStringLiteral("AXTitle")}))
                if (n.values.value(0).string() == QLatin1String("AXButton")
                    && n.values.value(2).string() == QLatin1String("OK"))
                    return finder.ax().perform(n.element, QStringLiteral("AXPress")) == platform::AxError::success;
        }
        return false;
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
    PasteDeps routeTo(const DebianAppKind& kind)
    {
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
        ChatApps::claudeAppsSetting.set(*defaults, {QLatin1String(kind.desktopId)});
        PasteTargets::store(*defaults, PasteTarget::claude);
        PasteDeps deps = x11test::routeDeps(*desktop, *defaults, log);
        deps.notice = [this](const QString& text, double) { notices << text; };
        // The sign that a slow delivery is under way, taken back once it is in, is not left to the
        // user; every one shown is noted.
        deps.noticeGone = [this](const QString& text) {
            withdrawn << text;
            notices.removeOne(text);
        };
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
                // Firefox puts its own name after the page's title.
                const QString title = x->title(w);
                const QJsonDocument d = QJsonDocument::fromJson(title.left(title.lastIndexOf(u'}') + 1).toUtf8());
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
        if (app.isPage())
            return pageReport(app.pid()).value("box").toString().replace(QChar(0xA0), u' ');
        MessageBoxFinder finder(desktop->accessibility());
        finder.setNamedByUser([](qint64) { return true; });
        const std::optional<AxElement> w = finder.boxWindow(app.pid());
        // The single-line box is found only while the user is in it.
        std::optional<AxElement> box = finder.focusedElement(app.pid());
        if (!box || !finder.isBox(*box, app.pid()))
            box = w ? finder.findPrompt(*w, app.pid()) : std::nullopt;
        return box ? finder.text(*box, QStringLiteral("AXValue")).value_or(QString()) : QString();
    }
    QString searchText(const DebianApp& app)
    {
        if (app.isPage())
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
            if (app.kind().searchShowsFocus)
                return false;
            // The field that speaks of searching, once it shows.
            const std::optional<AxElement> w = finder.focusedWindow(app.pid());
            for (const platform::AxNode& n :
                 w ? finder.walk(*w, 3000, {QStringLiteral("AXTitle")}) : QList<platform::AxNode>{})
                if (n.values.value(0).string() == QLatin1String("AXTextField")
                    && n.values.value(2).string().contains(QLatin1String("Search"), Qt::CaseInsensitive)) {
                    const std::optional<platform::AxRect> at = finder.frame(n.element);
                    if (at && at->width > 20) {
                        search = n.element;
                        return true;
                    }
                }
            return false;
        };
        if (app.isPage())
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
    QStringList log, notices, withdrawn;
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
    const PasteDeps deps = routeTo(kind);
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
        // As the route looks: the focus, when it is the box, else the window's box.
        const std::optional<AxElement> f = finder.focusedElement(app->pid());
        const std::optional<AxElement> w = finder.focusedWindow(app->pid());
        const bool found = (f && finder.isBox(*f, app->pid())) || (w && finder.findPrompt(*w, app->pid()));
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
    const PasteDeps deps = routeTo(kind);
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
        EXPECT_TRUE(log.contains(QStringLiteral("the box took no text at its caret (%1)").arg(kind.caretRefusal)))
            << qPrintable(log.join('\n'));
        EXPECT_TRUE(log.contains(kind.pasteItem ? QStringLiteral("pressed Edit > Paste")
                                                : QStringLiteral("no Paste menu item, sent ⌘V")))
            << qPrintable(log.join('\n'));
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
    if (kind.pasteItem)
        GTEST_SKIP() << kind.label << " is pasted into through its Edit menu, with no key";
    auto keys = std::make_shared<KeysNeedingApproval>(platform::lnx::makeKeys());
    services.keys = keys;
    desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                  platform::Folders::fromEnvironment(), services);
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    const PasteDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, app->pid()));
    ASSERT_TRUE(focusSearch(*app)) << "the search field never had the focus";
    keys->refused = true; // after the search's own Ctrl+F, which an editor needs to open its field
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    const QString words = QStringLiteral("words nothing could type: café");
    paster.pasteIntoClaude(words);
    // A notice other than the sign that the delivery is under way.
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            return std::any_of(notices.begin(), notices.end(),
                               [&](const QString& n) { return n != paster.underWayText(); });
        },
        15000))
        << qPrintable(log.join('\n'));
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
                                           &atspitest::firefoxTextarea, &atspitest::firefoxComposer,
                                           &atspitest::mousepadApp, &atspitest::geditApp, &atspitest::srainApp,
                                           &atspitest::kateApp, &atspitest::hexchatApp, &atspitest::focuswriterApp),
                         appLabel);

namespace {
class LoneFieldDeliveryApps : public DeliveryApps {};
class OffTheBusDeliveryApps : public DeliveryApps {};
class Gtk4DeliveryApps : public DeliveryApps {};
class FindDialogDeliveryApps : public DeliveryApps {};

// The middle of a process's X window, on the root.
QPoint middleOfWindow(qint64 pid)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(w) != pid)
            continue;
        xcb_connection_t* c = x->xcb();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x->root(), 0, 0), nullptr);
        const QPoint at = g && t ? QPoint(t->dst_x + g->width / 2, t->dst_y + g->height / 2) : QPoint();
        std::free(g);
        std::free(t);
        return at;
    }
    return {};
}
} // namespace

// GTK 4 marks no element focused while the keyboard is in its find field, and no element of it
// takes the focus through the bus: the box it cannot be seen to be in is never sent a key. Text
// goes in at the box's caret through its editable text, a picture waits on the clipboard with a
// notice, and the find field stays empty. Once the user clicks in the box, GTK 4 marks it focused
// and every road pastes there.
TEST_F(Gtk4DeliveryApps, ABoxNotSeenAsTheFocusIsNeverSentAKey)
{
    const DebianAppKind& kind = atspitest::textEditorApp;
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    const PasteDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, app->pid()));
    ASSERT_TRUE(focusSearch(*app)) << "the search field never showed";
    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.setString(QStringLiteral("earlier clipboard"));
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    paster.pasteIntoClaude(QStringLiteral("words at the caret"));
    EXPECT_TRUE(x11test::waitFor([&] { return boxText(*app).contains("words at the caret"); }, 15000))
        << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_TRUE(log.filter(QStringLiteral("sent ⌘V")).isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_FALSE(log.filter(QStringLiteral("put the text in at the caret")).isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));
    EXPECT_TRUE(notices.isEmpty()) << qPrintable(notices.join('\n'));

    // A picture takes a paste, which has no place it could be seen to go.
    paster.pasteImageIntoClaude(support::colourPng(40, 30, Qt::red));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy() && !notices.isEmpty(); }, 15000))
        << qPrintable(log.join('\n'));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Copied. Click in Text Editor's message box and press Ctrl+V.")});
    EXPECT_TRUE(log.filter(QStringLiteral("sent ⌘V")).isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";

    // The user clicks in the editor: now it shows as the focus, and the paste goes there.
    x11test::UserPointer pointer(*platform::lnx::X11Connection::shared());
    ASSERT_EQ(pointer.problem(), "");
    MessageBoxFinder finder(desktop->accessibility());
    finder.setNamedByUser([](qint64) { return true; });
    ASSERT_TRUE(pointer.click(middleOfWindow(app->pid())));
    ASSERT_TRUE(x11test::waitFor([&] { return finder.focusInBox(app->pid()); }, 10000))
        << qPrintable(focusReport(app->pid()));
    notices.clear();
    log.clear();
    pb.setString(QStringLiteral("earlier clipboard"));
    paster.pasteImageIntoClaude(support::colourPng(40, 30, Qt::blue));
    const bool label = x11test::waitFor([&] { return boxText(*app).contains(QStringLiteral("🖼 2")); }, 15000);
    EXPECT_TRUE(label) << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_TRUE(log.filter("left on the clipboard").isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("no Paste menu item, sent ⌘V"))) << qPrintable(log.join('\n'));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
    EXPECT_EQ(searchText(*app), QString()) << "the search field was typed into";
    std::cout << "| " << kind.label << " | text, keyboard in its find field | at the caret |\n| " << kind.label
              << " | picture, keyboard in its find field | left on the clipboard, said so |\n| " << kind.label
              << " | picture, user in the box | " << (label ? "delivered" : "not") << " |" << std::endl;
}

// With the app's Find dialog in front (Qt 6's FocusWriter), the dialog's field is never the box:
// the box is in the window the dialog stands over, where text goes in at its caret. A picture,
// which takes a key, waits on the clipboard with a notice while the keyboard is in the dialog.
TEST_F(FindDialogDeliveryApps, AFindDialogsFieldIsNeverTheBox)
{
    const DebianAppKind& kind = atspitest::focuswriterApp;
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    const PasteDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::bringForward(ws, app->pid()));
    MessageBoxFinder finder(desktop->accessibility());
    platform::Keys& keys = desktop->keys();
    keys.post({platform::MacKey::f, platform::ModifierFlag::command, true});
    keys.post({platform::MacKey::f, platform::ModifierFlag::command, false});
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            const std::optional<AxElement> w = finder.focusedWindow(app->pid());
            const std::optional<AxElement> f = finder.focusedElement(app->pid());
            if (!w || !f || finder.text(*w, QStringLiteral("AXSubrole")) != QLatin1String("AXDialog")
                || finder.text(*f, QStringLiteral("AXRole")) != QLatin1String("AXTextField"))
                return false;
            search = f;
            return true;
        },
        10000))
        << "the Find dialog never had the keyboard\n"
        << qPrintable(focusReport(app->pid()));
    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.setString(QStringLiteral("earlier clipboard"));
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    paster.pasteIntoClaude(QStringLiteral("words for the page"));
    EXPECT_TRUE(x11test::waitFor([&] { return boxText(*app).contains("words for the page"); }, 15000))
        << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_FALSE(log.filter(QStringLiteral("put the text in at the caret")).isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_EQ(searchText(*app), QString()) << "the Find dialog's field was typed into";
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));
    EXPECT_TRUE(notices.isEmpty()) << qPrintable(notices.join('\n'));

    paster.pasteImageIntoClaude(support::colourPng(40, 30, Qt::red));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy() && !notices.isEmpty(); }, 15000))
        << qPrintable(log.join('\n'));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Copied. Click in FocusWriter's message box and press Ctrl+V.")});
    EXPECT_TRUE(log.filter(QStringLiteral("sent ⌘V")).isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.filter(QStringLiteral("pressed Edit > Paste")).isEmpty()) << qPrintable(log.join('\n'));
    EXPECT_EQ(searchText(*app), QString()) << "the Find dialog's field was typed into";
}

// A lone single-line field is the box only while the user is in it: on Srain's connect page,
// with no network joined, the nickname field is left alone and the words wait on the clipboard.
TEST_F(LoneFieldDeliveryApps, ANicknameFieldTheUserIsNotInIsNeverTypedInto)
{
    const DebianAppKind& kind = atspitest::srainConnectPage;
    DebianApp app(kind);
    ASSERT_EQ(app.problem(), QString());
    platform::Workspace& ws = desktop->workspace();
    MessageBoxFinder finder(desktop->accessibility());
    std::optional<AxElement> nickname;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            const std::optional<platform::RunningApp> a = ws.app(app.pid());
            const std::optional<AxElement> w
                = a && a->bundleId == QLatin1String(kind.desktopId) ? finder.focusedWindow(app.pid()) : std::nullopt;
            for (const platform::AxNode& n : w ? finder.walk(*w, 3000) : QList<platform::AxNode>{})
                if (n.values.value(0).string() == QLatin1String("AXTextField") && finder.showing(n.element, app.pid()))
                    nickname = n.element;
            return nickname.has_value();
        },
        30000))
        << "the connect page's field never showed";
    const QString before = finder.text(*nickname, QStringLiteral("AXValue")).value_or(QString());
    const std::optional<AxElement> focused = finder.focusedElement(app.pid());
    ASSERT_FALSE(focused && *focused == *nickname) << "the user is not in the field";
    const PasteDeps deps = routeTo(kind);
    ASSERT_TRUE(x11test::bringForward(ws, app.pid()));
    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.setString(QStringLiteral("earlier clipboard"));
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);
    paster.pasteIntoClaude(QStringLiteral("words for no field"));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy() && !notices.isEmpty(); }, 20000))
        << qPrintable(log.join('\n'));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Copied. Click in Srain's message box and press Ctrl+V.")})
        << qPrintable(log.join('\n'));
    EXPECT_EQ(finder.text(*nickname, QStringLiteral("AXValue")).value_or(QString()), before)
        << qPrintable(log.join('\n'));
    EXPECT_EQ(pb.string(), QStringLiteral("words for no field")) << "the words wait on the clipboard";
}

namespace {
// The windows named by requests to activate one (_NET_ACTIVE_WINDOW to the root), from a
// connection of its own that watches the root's substructure.
class ActivationWatch {
public:
    ActivationWatch() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        const char* name = "_NET_ACTIVE_WINDOW";
        auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        active_ = atom ? atom->atom : 0;
        std::free(atom);
        xcb_flush(c_);
    }
    ~ActivationWatch() { xcb_disconnect(c_); }
    bool watching() const { return root_ && active_; }
    QList<quint32> windows()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                if (m->type == active_)
                    seen_ << m->window;
            }
            std::free(e);
        }
        return seen_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t active_ = 0;
    QList<quint32> seen_;
};

class TwoWindowsDeliveryApps : public DeliveryApps {
protected:
    // The window of the process whose page reports being `where`, 0 for none.
    static quint32 pageWindow(qint64 pid, const QString& where)
    {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
            if (x->pidOf(w) == pid) {
                const QJsonDocument d = QJsonDocument::fromJson(x->title(w).toUtf8());
                if (d.isObject() && d.object().value("where").toString() == where)
                    return w;
            }
        return 0;
    }
    static QString boxOf(quint32 window)
    {
        const QJsonDocument d = QJsonDocument::fromJson(platform::lnx::X11Connection::shared()->title(window).toUtf8());
        return d.object().value("box").toString();
    }
};
} // namespace

// An app with two windows: the words go into the one the user had active last, not into the
// one it opened last, and its main window, which the dock pins beside, is the one the user used
// last while our own window is in front.
TEST_F(TwoWindowsDeliveryApps, TheWordsGoIntoTheWindowTheUserWasInLast)
{
    const DebianAppKind& kind = atspitest::chromiumTextarea;
    QString why;
    std::unique_ptr<DebianApp> app = start(kind, &why);
    ASSERT_TRUE(app) << qPrintable(why);
    ASSERT_TRUE(app->openWindow(QStringLiteral("#other"))) << qPrintable(app->errors());
    quint32 mine = 0, other = 0;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            mine = pageWindow(app->pid(), QString());
            other = pageWindow(app->pid(), QStringLiteral("#other"));
            return mine && other;
        },
        30000))
        << "the second window never showed";
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    // The user's window is the one the window manager did not list last (the one mapped
    // earlier); the other is written into by nobody.
    QList<quint32> listed;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
        if (w == mine || w == other)
            listed << w;
    ASSERT_EQ(listed.size(), 2);
    if (listed.last() == mine)
        std::swap(mine, other);
    const auto active = [x] {
        const QList<quint32> a = x->windows(x->root(), "_NET_ACTIVE_WINDOW");
        return a.isEmpty() ? 0u : a.first();
    };
    // The user goes to a window, as a taskbar brings it.
    const auto goTo = [&](quint32 w) {
        return x11test::waitFor([&] {
            if (active() != w) {
                x->sendClientMessage(w, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
                x->flush();
            }
            return active() == w;
        });
    };
    ASSERT_TRUE(goTo(mine));
    const PasteDeps deps = routeTo(kind);
    platform::Workspace& ws = desktop->workspace();
    QRasterWindow ours;
    ours.setGeometry(60, 60, 700, 600);
    ours.show();
    ours.requestActivate();
    ASSERT_TRUE(x11test::waitFor([&] {
        const std::optional<platform::RunningApp> f = ws.frontmost();
        return f && f->pid == QCoreApplication::applicationPid();
    })) << "our window never came to the front";

    // Which window the route asks the window manager to bring forward, as any client watching
    // the root's substructure sees the request.
    ActivationWatch asked;
    ASSERT_TRUE(asked.watching());
    OtherApp otherApp(ws, desktop->windowList());
    otherApp.start();
    Paster paster(deps, &otherApp);
    paster.pasteIntoClaude(QStringLiteral("for the window I was in"));
    const bool delivered = x11test::waitFor([&] { return boxOf(mine).contains("for the window I was in"); }, 15000);
    EXPECT_TRUE(delivered) << "box: " << qPrintable(boxOf(mine)) << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 10000));
    EXPECT_EQ(boxOf(other), QString()) << "the other window was typed into";
    const QList<quint32> requested = asked.windows();
    EXPECT_FALSE(requested.isEmpty()) << "the route never asked for a window";
    EXPECT_FALSE(requested.contains(other)) << "the route brought the window opened last forward";
    EXPECT_EQ(active(), mine);

    // The user goes to the other window, then to one of ours: the dock pinned to the app stays
    // beside the window they used last, its main window.
    ASSERT_TRUE(goTo(other));
    ours.requestActivate();
    ASSERT_TRUE(x11test::waitFor([&] {
        const std::optional<platform::RunningApp> f = ws.frontmost();
        return f && f->pid == QCoreApplication::applicationPid();
    })) << "our window never came to the front";
    MessageBoxFinder finder(desktop->accessibility());
    const std::optional<AxElement> main
        = finder.element(finder.application(app->pid()), QStringLiteral("AXMainWindow"));
    ASSERT_TRUE(main);
    EXPECT_EQ(finder.text(*main, QStringLiteral("AXTitle")), x->title(other))
        << "the dock would pin beside the window the user left";
    // The paste target check, run meanwhile from a start of ours that took the focus, reads the
    // window a paste would bring forward, and finds its box.
    const std::optional<AxElement> read = finder.focusedWindow(app->pid());
    ASSERT_TRUE(read);
    EXPECT_EQ(finder.text(*read, QStringLiteral("AXTitle")), x->title(other)) << "the check reads the window left";
    QStringList printed;
    EXPECT_EQ(TargetCheck(deps, [&printed](const QString& line) { printed << line; }).run(false), 0);
    EXPECT_FALSE(printed.filter(QStringLiteral("message box in its window: AXTextArea")).isEmpty())
        << qPrintable(printed.join('\n'));
    std::cout << "| Chromium, two windows | text | " << (delivered ? "delivered" : "not") << " |" << std::endl;
}

// An app that is not on the accessibility bus is not frozen: the notice says which it is and
// how to bring it there. gedit started with its bridge switched off never joins the bus.
TEST_F(OffTheBusDeliveryApps, AnAppOffTheBusIsToldFromAFrozenOne)
{
    const DebianAppKind& kind = atspitest::geditApp;
    QProcessEnvironment off;
    off.insert("NO_AT_BRIDGE", "1");
    DebianApp app(kind, off);
    ASSERT_EQ(app.problem(), QString());
    platform::Workspace& ws = desktop->workspace();
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            const std::optional<platform::RunningApp> a = ws.app(app.pid());
            return a && a->bundleId == QLatin1String(kind.desktopId);
        },
        30000));
    const PasteDeps deps = routeTo(kind);
    ASSERT_TRUE(x11test::bringForward(ws, app.pid()));
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);
    paster.pasteIntoClaude(QStringLiteral("words for an app off the bus"));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy() && !notices.isEmpty(); }, 20000))
        << qPrintable(log.join('\n'));
    EXPECT_EQ(notices, QStringList{QStringLiteral(
                           "gedit doesn't show on the accessibility bus, so it is on the clipboard: press Ctrl+V where "
                           "you want it. It was started with its accessibility switched off: quit it and start it "
                           "again without NO_AT_BRIDGE=1 or GTK_A11Y=none.")})
        << qPrintable(log.join('\n'));
    EXPECT_EQ(desktop->pasteboards().general().string(), QStringLiteral("words for an app off the bus"));
}
