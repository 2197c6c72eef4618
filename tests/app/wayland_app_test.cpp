// The real app on real Wayland desktops (support/wayland_session.h): its windows are X clients
// of XWayland; on KDE's desktop the highlight is the desktop's shortcut and a person's keys
// start it, and the app's KWin script for other apps' window frames is gone with the app; on weston, which has no portals, the shortcuts and the key monitors say they are
// not available and the app still answers at once; without XWayland, or with one gone, the start
// says so in one line. CTest's wayland_app runs these.
#include "support/wayland_app.h"
#include "app/app_process.h"
#include "base/shell/local_commands.h"
#include "platform/linux/atspi/atspi_accessibility.h"
#include "support/kwin_windows.h"
#include "support/scoped_variable.h"
#include "support/wayland_session.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using waylandtest::onSession;
using waylandtest::quits;
using waylandtest::xWindowShown;
using waylandtest::xWindowsOf;

class KwinApp : public waylandtest::KwinTest {};
class WestonApp : public waylandtest::WestonTest {};
class SwayApp : public waylandtest::SwayTest {};
class GnomeApp : public waylandtest::GnomeTest {};
class GnomeDesk : public waylandtest::GnomeDeskTest {};

// The dock stays on the screen while a person works in another app: KWin
// hides an app's tool windows whenever another app is active.
TEST_F(KwinApp, TheDockStaysOnTheScreenWhenAnotherAppIsActive)
{
    QTemporaryDir home;
    QProcess* editor = waylandtest::startMousepad(*session, home);
    if (!editor)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 editorPid = editor->processId();
    const std::shared_ptr<kwintest::KwinFrames> frames = kwintest::KwinFrames::shared(session->busAddress());
    ASSERT_TRUE(kwintest::reportsUntil(*frames, [&] { return kwintest::windowOf(*frames, editorPid).has_value(); }));

    AppSandbox box;
    auto app = box.start({QStringLiteral("--dock-open")}, onSession(box, *session));
    const qint64 pid = app->processId();
    ASSERT_TRUE(x11test::waitFor([&] { return xWindowShown(*session, pid, "Dock") == std::optional(true); }, 60000))
        << box.log().constData() << app->readAllStandardError().constData();

    // A person clicks into the editor: KWin makes it the active window.
    QString why;
    ASSERT_TRUE(frames->activate(kwintest::windowOf(*frames, editorPid)->id, &why)) << qPrintable(why);
    ASSERT_TRUE(kwintest::reportsUntil(*frames, [&] {
        const auto w = kwintest::windowOf(*frames, editorPid);
        return w && w->active;
    }));
    // KWin hides the tool windows of an app gone inactive a moment after: the dock must stay.
    EXPECT_FALSE(x11test::waitFor([&] { return xWindowShown(*session, pid, "Dock") != std::optional(true); }, 3000))
        << "the dock went when another app became active";
    EXPECT_EQ(xWindowShown(*session, pid, "Dock"), std::optional(true));
    quits(*app, box);
    session->end(QStringLiteral("mousepad"));
}

TEST_F(KwinApp, WindowsAreXClientsAndTheDesktopsShortcutStartsAHighlight)
{
    AppSandbox box;
    auto app = box.start({}, onSession(box, *session));
    ASSERT_TRUE(box.waitForLog("screenshot keys: the desktop's shortcut bound (Ctrl+Alt+H)", 1, 60000))
        << box.log().constData() << app->readAllStandardError().constData();
    // Its windows (no tray here: the agents window) are X clients of XWayland, kept in place.
    EXPECT_TRUE(x11test::waitFor([&] { return xWindowsOf(*session, app->processId()) > 0; }, 60000))
        << box.log().constData();
    EXPECT_FALSE(app->readAllStandardError().contains("no XWayland"));
    // Other apps' window frames come from KWin: its script, written in the app's runtime
    // folder, is loaded while the app runs and gone with it.
    const auto scripts
        = [&] { return QDir(box.runtime()).entryList({QStringLiteral("zephle-kwin-frames-*.js")}, QDir::Files); };
    EXPECT_TRUE(x11test::waitFor([&] { return !scripts().isEmpty(); })) << box.log().constData();
    const QString script = scripts().value(0).chopped(3); // KWin knows it by the file's name
    const auto loaded = [&]() -> std::optional<bool> {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                        QStringLiteral("org.kde.kwin.Scripting"),
                                                        QStringLiteral("isScriptLoaded"));
        m << script;
        const QDBusMessage r = session->bus().call(m, QDBus::Block, 5000);
        if (r.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return r.arguments().value(0).toBool();
    };
    // The file is written before KWin is asked to load it.
    EXPECT_TRUE(x11test::waitFor([&] { return loaded() == std::optional(true); })) << qPrintable(script);

    // A person holds Ctrl+Alt+H in whatever app is in front: the app's dim comes up as for its
    // chord held, and letting go takes it away.
    QString why;
    ASSERT_TRUE(session->keys({29, 56, 35}, true, &why)) << qPrintable(why);
    EXPECT_TRUE(box.waitForLog("flags ⌃⌥ held=true")) << box.log().constData();
    ASSERT_TRUE(session->keys({35, 56, 29}, false, &why)) << qPrintable(why);
    // Which modifiers the flags name after the release follows the compositor's keymap (one
    // without a keyboard configuration reports Alt as Meta too); what counts is the release.
    EXPECT_TRUE(box.waitForLog("held=false panels=1")) << box.log().constData();
    EXPECT_TRUE(box.waitForLog("dim off")) << box.log().constData();
    quits(*app, box);
    EXPECT_EQ(scripts(), QStringList());
    EXPECT_EQ(loaded(), std::optional(false)) << "the script was left running in KWin";
}

// The scripts KWin holds now: one object each, named by its number, at the root of its tree.
int kwinScripts(const waylandtest::Session& s)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/"),
                                                    QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                    QStringLiteral("Introspect"));
    const QDBusMessage r = s.bus().call(m, QDBus::Block, 5000);
    if (r.type() != QDBusMessage::ReplyMessage)
        return -1;
    static const QRegularExpression numbered(QStringLiteral("<node name=\"[0-9]+\"/>"));
    return int(r.arguments().value(0).toString().count(numbered));
}

// A mode that ends without an event loop (the fleet's pictures, drawn and written) takes its
// KWin script out all the same.
TEST_F(KwinApp, AModeWithoutAnEventLoopLeavesNoScriptInKwin)
{
    const int before = kwinScripts(*session);
    ASSERT_GE(before, 0);
    AppSandbox box;
    QTemporaryDir shots;
    auto app = box.start({QStringLiteral("--fleet-shots"), shots.path()}, onSession(box, *session));
    int most = before;
    x11test::waitFor(
        [&] {
            most = std::max(most, kwinScripts(*session));
            return app->state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_EQ(app->state(), QProcess::NotRunning);
    EXPECT_GT(most, before) << "the mode never loaded its script: " << app->readAllStandardError().constData();
    EXPECT_EQ(kwinScripts(*session), before) << app->readAllStandardError().constData();
}

TEST_F(WestonApp, WithoutPortalsTheKeysSayTheyAreNotThereAndTheAppAnswersAtOnce)
{
    AppSandbox box;
    auto app = box.start({}, onSession(box, *session));
    ASSERT_TRUE(box.waitForLog("screenshot keys: the desktop's shortcut not bound", 1, 60000))
        << box.log().constData() << app->readAllStandardError().constData();
    // The platform's lines go to the standard error.
    QByteArray err;
    const QByteArray monitors = "platform: global input monitors not available on Wayland, which gives no app the "
                                "keys of another (told not granted)";
    const QByteArray shortcuts = "platform: desktop shortcuts not available (this desktop has no portal for apps' "
                                 "shortcuts (no xdg-desktop-portal on the session bus))";
    EXPECT_TRUE(x11test::waitFor([&] {
        err += app->readAllStandardError();
        return err.contains(monitors) && err.contains(shortcuts);
    })) << err.constData();
    EXPECT_TRUE(x11test::waitFor([&] { return xWindowsOf(*session, app->processId()) > 0; }, 60000))
        << box.log().constData();
    quits(*app, box);
}

// The dock shows and the floating icon is placed.
bool dockAndIconShown(waylandtest::Session& s, qint64 pid)
{
    return xWindowShown(s, pid, "Dock") == std::optional(true) && xWindowShown(s, pid, "Floating icon").has_value();
}

// Where the dock and the icon stay once placed: apart.
void expectDockAndIconApart(waylandtest::Session& s, qint64 pid)
{
    const QRect dock = x11test::settled(
        [&] {
            QRect r;
            xWindowShown(s, pid, "Dock", &r);
            return r;
        },
        500);
    QRect icon;
    xWindowShown(s, pid, "Floating icon", &icon);
    EXPECT_FALSE(dock.intersects(icon)) << "dock " << dock.x() << "," << dock.y() << " icon " << icon.x() << ","
                                        << icon.y();
}

// weston puts the windows it manages where it likes (both in its top-left corner, one over the
// other): the dock and the floating icon are the app's own, where it put them, apart.
TEST_F(WestonApp, TheDockAndTheIconAreWhereTheAppPutsThem)
{
    AppSandbox box;
    auto app = box.start({QStringLiteral("--dock-open")}, onSession(box, *session));
    const qint64 pid = app->processId();
    ASSERT_TRUE(x11test::waitFor([&] { return dockAndIconShown(*session, pid); }, 60000)) << box.log().constData();
    expectDockAndIconApart(*session, pid);
    quits(*app, box);
}

// Sway's windows of a process, as its tree says: each one's title, whether it floats, and its
// size; the tree's whole text in `said` for a failure's message.
struct SwayWindow {
    QString title;
    bool floating = false;
    QSize size;
};
QList<SwayWindow> swayWindowsOf(const waylandtest::Session& s, qint64 pid, QString* said = nullptr)
{
    QProcess msg;
    QProcessEnvironment env = s.environment();
    msg.setProcessEnvironment(env);
    msg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), s.swaySocket(), QStringLiteral("-t"),
                                          QStringLiteral("get_tree"), QStringLiteral("-r")});
    msg.waitForFinished(10000);
    const QByteArray tree = msg.readAllStandardOutput();
    if (said)
        *said = QString::fromUtf8(tree).left(6000);
    QList<SwayWindow> out;
    QList<std::pair<QJsonObject, bool>> todo{{QJsonDocument::fromJson(tree).object(), false}};
    while (!todo.isEmpty()) {
        const auto [node, floating] = todo.takeFirst();
        const bool floats = floating || node.value("type").toString() == QLatin1String("floating_con");
        if (node.value("pid").toInteger() == pid)
            out << SwayWindow{node.value("name").toString(), floats,
                              QSize(node.value("rect").toObject().value("width").toInt(),
                                    node.value("rect").toObject().value("height").toInt())};
        for (const char* list : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
                todo.append({child.toObject(), floats || qstrcmp(list, "floating_nodes") == 0});
    }
    return out;
}

// On sway our titled windows float at their own size instead of being tiled (the agents window
// was stretched over the whole screen, Snippets cut to a column), and the dock and the icon are
// where the app puts them, apart, never in the middle of a tiled window.
TEST_F(SwayApp, OurWindowsFloatAtTheirSizeAndTheDockIsWhereTheAppPutsIt)
{
    AppSandbox box;
    auto app = box.start({QStringLiteral("--dock-open"), QStringLiteral("--settings")}, onSession(box, *session));
    const qint64 pid = app->processId();
    ASSERT_TRUE(x11test::waitFor([&] { return dockAndIconShown(*session, pid); }, 60000)) << box.log().constData();
    QString tree;
    QList<SwayWindow> ours;
    EXPECT_TRUE(x11test::waitFor(
        [&] {
            ours = swayWindowsOf(*session, pid, &tree);
            return !ours.isEmpty();
        },
        60000))
        << "sway manages no window of ours: " << qPrintable(tree) << box.log().constData();
    for (const SwayWindow& w : ours) {
        EXPECT_TRUE(w.floating) << qPrintable(w.title) << " is tiled at " << w.size.width() << "x" << w.size.height();
        EXPECT_LT(w.size.width(), 1280) << qPrintable(w.title) << " takes the whole screen's width";
        EXPECT_FALSE(w.title == QLatin1String("Dock") || w.title == QLatin1String("Floating icon"))
            << "sway manages the " << qPrintable(w.title);
    }
    expectDockAndIconApart(*session, pid);
    quits(*app, box);
}

// The texts our windows show, as the accessibility bus reads them (each element's name,
// description and value).
QStringList textsShownBy(waylandtest::Session& s, qint64 pid)
{
    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    QStringList out;
    for (const platform::AxNode& n :
         ax.snapshot(ax.application(pid),
                     {QStringLiteral("AXTitle"), QStringLiteral("AXDescription"), QStringLiteral("AXValue")}, 4000))
        for (const platform::AxResult& r : n.values)
            if (!r.string().isEmpty())
                out << r.string();
    return out;
}

// Sway binds no keys for apps through a portal: Settings › Highlight gives the command to bind in
// sway's own configuration, and that command, bound with swaymsg and run by sway on a person's
// Ctrl+Alt+H in another app, starts a highlight. Opened at its start with the prerequisite alert
// taking the focus, the app hung for good on sway while it asked which app was in front.
TEST_F(SwayApp, TheCommandSettingsGivesBoundInSwayStartsAHighlight)
{
    QTemporaryDir home;
    QProcess* pad = waylandtest::startMousepad(*session, home);
    if (!pad)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    AppSandbox box;
    QProcessEnvironment env = onSession(box, *session);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    auto app = box.start({QStringLiteral("--settings"), QStringLiteral("highlight")}, env);
    const qint64 pid = app->processId();
    ASSERT_TRUE(box.waitForLog("settings: opened at screenshots", 1, 60000)) << box.log().constData();
    EXPECT_TRUE(box.waitForLog("screenshot keys: the desktop's shortcut not bound")) << box.log().constData();

    QStringList texts;
    QString command, note;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            texts = textsShownBy(*session, pid);
            for (const QString& t : texts) {
                if (t.startsWith(QLatin1String("perl ")))
                    command = t;
                if (t.contains(QLatin1String("Make a shortcut in your desktop's keyboard settings")))
                    note = t;
            }
            return !command.isEmpty() && !note.isEmpty();
        },
        30000))
        << qPrintable(texts.join(u'\n'));
    EXPECT_TRUE(note.contains(QLatin1String("this desktop's portal has no GlobalShortcuts"))) << qPrintable(note);
    // The command needs perl alone: the words send nobody to install netcat.
    EXPECT_FALSE(note.contains(QLatin1String("netcat"))) << qPrintable(note);
    EXPECT_TRUE(command.contains(box.runtime())) << qPrintable(command);

    // Sway runs its bindings as its own user, here `nobody`, where a person's sway is the person:
    // the app's socket is handed to that user as a person's own is theirs.
    const QString socket = box.runtime() + u'/' + AppSandbox::bundleId();
    ASSERT_TRUE(QFileInfo::exists(socket));
    for (const QString& folder : {box.dir.path(), box.runtime()})
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther);
    ASSERT_EQ(::chown(QFile::encodeName(socket).constData(), waylandtest::swayUser, waylandtest::swayUser), 0);

    // Bound as a person binds it: a line in sway's config, which sway reads again.
    const QString config = QDir(session->runtimeDir()).filePath(QStringLiteral("sway.conf"));
    QFile lines(config);
    ASSERT_TRUE(lines.open(QIODevice::Append));
    lines.write("bindsym Ctrl+Mod1+h exec " + command.toUtf8() + '\n');
    lines.close();
    QByteArray said;
    ASSERT_EQ(session->swaymsg({QStringLiteral("reload")}, &said), 0) << said.constData();

    // A person in mousepad presses Ctrl+Alt+H.
    session->swaymsg({QStringLiteral("[pid=%1] focus").arg(pad->processId())});
    QProcess keys;
    keys.setProcessEnvironment(session->environment());
    keys.start(QStandardPaths::findExecutable(QStringLiteral("wtype")),
               {QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-M"), QStringLiteral("alt"),
                QStringLiteral("h"), QStringLiteral("-m"), QStringLiteral("alt"), QStringLiteral("-m"),
                QStringLiteral("ctrl")});
    ASSERT_TRUE(keys.waitForFinished(10000));
    EXPECT_TRUE(box.waitForLog("dim on 1 screen(s), area, from button")) << box.log().constData();
    session->swaymsg({QStringLiteral("unbindsym"), QStringLiteral("Ctrl+Mod1+h")});
    quits(*app, box);
    session->end(QStringLiteral("mousepad"));
}

// The dock's voice tile names keys only where they are heard: on sway, which binds no keys for
// apps, the talk keys reach only our own windows, so the tile names itself and the person's own
// shortcut; under KDE's portal it names the keys the portal bound. Its words as the real app's
// dock shows them, once they are `expected` (the portal's answer comes after the dock shows).
QString voiceTileWords(waylandtest::Session& s, const QString& expected)
{
    AppSandbox box;
    QProcessEnvironment env = onSession(box, s);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    auto app = box.start({QStringLiteral("--dock-open")}, env);
    QStringList texts;
    QString words;
    const bool found = x11test::waitFor(
        [&] {
            texts = textsShownBy(s, app->processId());
            for (const QString& t : texts)
                if (t.startsWith(QLatin1String("Hold here")))
                    words = t;
            return words == expected;
        },
        60000);
    EXPECT_TRUE(found) << "no voice tile among\n" << qPrintable(texts.join(u'\n')) << box.log().constData();
    quits(*app, box);
    return words;
}

TEST_F(SwayApp, TheVoiceTileNamesWhatWorksWhereTheDesktopBindsNoKeys)
{
    const QString expected = QStringLiteral("Hold here, or your own shortcut");
    EXPECT_EQ(voiceTileWords(*session, expected), expected);
}

TEST_F(KwinApp, TheVoiceTileNamesTheTalkKeysThePortalBound)
{
    const QString expected = QStringLiteral("Hold here, or Ctrl+Alt+Space");
    EXPECT_EQ(voiceTileWords(*session, expected), expected);
}

// On GNOME with a Wayland-native mousepad open, where the desktop marks no window active,
// --guide-open asks which app to guide and offers mousepad, instead of taking our own app.
TEST_F(GnomeApp, TheGuideAsksWhichAppWhereTheDesktopCannotTell)
{
    QTemporaryDir home;
    QProcess* pad = startMousepad(*session, home);
    if (!pad)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, pad->processId()));
    // GNOME's settings daemons are on the accessibility bus too, with no window: no app to offer.
    if (!waylandtest::startMediaKeys(*session))
        GTEST_SKIP() << "gsd-media-keys did not show on the accessibility bus (scripts/setup installs "
                        "gnome-settings-daemon)";
    AppSandbox box;
    QProcessEnvironment env = onSession(box, *session);
    env.insert("ZEPHLE_FLAVOR", "mossby");
    env.insert("XAUTHORITY", session->environment().value("XAUTHORITY"));
    auto app = box.start({QStringLiteral("--guide-open")}, env);
    ASSERT_TRUE(box.waitForLog("guide: open for ", 1, 60000)) << box.log().constData();
    EXPECT_TRUE(box.waitForLog("guide: the desktop doesn't say which app is in front; asking which of "))
        << box.log().constData();
    const QByteArray log = box.log();
    EXPECT_TRUE(log.contains("guide: open for this app")) << log.constData();
    // Mousepad alone: the shell, the portal's dialogs and the settings daemon are on the bus too,
    // but are no app.
    EXPECT_TRUE(log.contains("asking which of 1 (Mousepad)")) << log.constData();
    quits(*app, box);
    session->end(QStringLiteral("mousepad"));
    session->end(QStringLiteral("media-keys"));
}

// GNOME 43 binds no shortcuts for apps: the Settings window gives the command for a custom shortcut
// of GNOME's own. Bound as a person binds it (gsettings, what GNOME Settings writes) to Ctrl+Alt+H,
// run by the settings daemon's media keys through the shell's own grab, the keys start a Highlight.
TEST_F(GnomeDesk, TheCommandGivenForAGnomeCustomShortcutStartsAHighlightFromItsKeys)
{
    const QString mediaKeys = QStringLiteral("/usr/libexec/gsd-media-keys");
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!QFile::exists(mediaKeys) || gsettings.isEmpty())
        GTEST_SKIP() << "needs gnome-settings-daemon and gsettings (scripts/setup installs them)";
    AppSandbox box;
    QProcessEnvironment env = onSession(box, *session);
    env.insert("XAUTHORITY", session->environment().value("XAUTHORITY"));
    auto app = box.start({}, env);
    ASSERT_TRUE(box.waitForLog("screenshot keys: the desktop's shortcut not bound", 1, 60000))
        << box.log().constData() << app->readAllStandardError().constData();
    QString command;
    {
        // The command as the app's Settings window shows it, for the app's own runtime folder.
        const support::ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(box.runtime()));
        command = LocalCommands::shellCommand(AppSandbox::bundleId(), LocalCommands::highlight);
    }

    // The person's settings, where GNOME Settings keeps them; the daemon reads them there.
    QTemporaryDir settings;
    QProcessEnvironment keyfile;
    keyfile.insert("GSETTINGS_BACKEND", "keyfile");
    keyfile.insert("XDG_CONFIG_HOME", settings.path());
    const QString schema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
    const QString path = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
    const QString one = schema + QStringLiteral(".custom-keybinding:") + path;
    for (const QStringList& set :
         {QStringList{schema, QStringLiteral("custom-keybindings"), QStringLiteral("['%1']").arg(path)},
          QStringList{one, QStringLiteral("name"), QStringLiteral("Highlight")},
          QStringList{one, QStringLiteral("command"), command},
          QStringList{one, QStringLiteral("binding"), QStringLiteral("<Control><Alt>h")}}) {
        QProcess p;
        QProcessEnvironment e = session->environment();
        e.insert(keyfile);
        p.setProcessEnvironment(e);
        p.start(gsettings, QStringList{QStringLiteral("set")} + set);
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    }
    session->run(QStringLiteral("media-keys"), mediaKeys, {}, keyfile);
    QDBusConnection bus = session->bus();
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            return bus.interface()->isServiceRegistered(QStringLiteral("org.gnome.SettingsDaemon.MediaKeys")).value();
        },
        x11test::startMs))
        << qPrintable(session->said(QStringLiteral("media-keys")));

    // The daemon asks the shell for its keys once it is up: a press before that goes nowhere, so
    // the person presses again until the Highlight comes.
    const QByteArray started = "dim on 1 screen(s), area, from button";
    bool highlighted = false;
    for (int tries = 0; tries < 5 && !highlighted; ++tries) {
        QString why;
        ASSERT_TRUE(session->gnomeKeys({0xffe3, 0xffe9, 0x68}, &why)) << qPrintable(why);
        highlighted = box.waitForLog(started, 1, 3000);
    }
    EXPECT_TRUE(highlighted) << box.log().constData() << qPrintable(session->said(QStringLiteral("media-keys")));
    quits(*app, box);
    session->end(QStringLiteral("media-keys"));
}

// At a person's GNOME desk, with the app running and mousepad opened after it, the guide opens for
// mousepad: the desktop marks its window active. GNOME tells no app where another's windows are,
// so the guide says it draws no rings and lists the step; the person opens mousepad's File menu
// (F10, as a click would), and the step is crossed.
TEST_F(GnomeDesk, TheGuideOpensForTheAppInFrontAndCrossesItsStepWithoutRings)
{
    AppSandbox box;
    QDir().mkpath(box.home() + "/.local/bin");
    ASSERT_TRUE(QFile::copy(support::fixture("/fake_claude/fake_claude"), box.home() + "/.local/bin/claude"));
    QFile::setPermissions(box.home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = onSession(box, *session);
    env.insert("XAUTHORITY", session->environment().value("XAUTHORITY"));
    env.insert("ZEPHLE_FLAVOR", "mossby");
    env.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/guide_wayland_file"));
    auto app = box.start({}, env);
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, app->processId())) << box.log().constData();

    QTemporaryDir home;
    QProcess* pad = waylandtest::startMousepad(*session, home);
    if (!pad)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            const platform::AxResult front = ax.attribute(ax.systemWide(), QStringLiteral("AXFocusedApplication"));
            const platform::AxElement* e = front.get<platform::AxElement>();
            return e && e->pid == pad->processId();
        },
        x11test::startMs))
        << "mousepad's window was never marked active";

    const AppSandbox::Ended handed = box.run({QStringLiteral("--guide-open")}, 30000, env);
    ASSERT_EQ(handed.status, 0) << handed.err.constData();
    ASSERT_TRUE(box.waitForLog("guide: open for Mousepad", 1, 30000)) << box.log().constData();
    // Its reading ahead takes a picture of the screen: the shell asks first, and the person allows.
    ASSERT_TRUE(x11test::waitFor([&] { return !waylandtest::shellButton(*session, QStringLiteral("Allow")).isNull(); },
                                 x11test::startMs))
        << box.log().constData();
    QString why;
    ASSERT_TRUE(session->gnomeKey(0xff09, &why) && session->gnomeKey(0xff0d, &why)) << qPrintable(why);
    ASSERT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    for (const quint32 key : {0x67u, 0x6fu, 0xff0du}) // g, o, Return in the card
        ASSERT_TRUE(session->gnomeKey(key, &why)) << qPrintable(why);
    ASSERT_TRUE(box.waitForLog("guide: 1 step(s), 1 on screen, done", 1, 30000)) << box.log().constData();
    EXPECT_TRUE(box.log().contains("guide: no rings, this desktop gives no place on the screen for Mousepad's windows"))
        << box.log().constData();
    EXPECT_TRUE(waylandtest::xWindowsTitled(*session, app->processId(), "Guide ring 1").isEmpty());
    ASSERT_TRUE(box.waitForLog("guide: watching the ringed controls for clicks")) << box.log().constData();
    // Mousepad has the keys again (the guide brought it forward): F10 opens its File menu.
    ASSERT_TRUE(session->gnomeKey(0xffc7, &why)) << qPrintable(why);
    EXPECT_TRUE(box.waitForLog("guide: step 1 done")) << box.log().constData();
    quits(*app, box);
    session->end(QStringLiteral("mousepad"));
}

// Without XWayland, or with a DISPLAY whose XWayland is gone (nothing listens at :97), the start
// says so in one line and the app runs on Wayland itself: Qt's X platform, forced on a display
// that does not answer, aborted the app.
TEST_F(WestonApp, WithoutXWaylandTheStartSaysSoInOneLine)
{
    ASSERT_FALSE(QFile::exists("/tmp/.X11-unix/X97")) << "a server listens on the display the test takes as gone";
    const struct {
        const char* name;
        const char* display; // none: DISPLAY is not set
        const char* line;
    } cases[] = {
        {"no XWayland", nullptr,
         "zephle: this Wayland session has no XWayland (DISPLAY is not set), so the dock, the floating icon and the "
         "panels cannot keep their places; install XWayland (Debian: xwayland) or log in to an X11 session\n"},
        {"XWayland gone", ":97",
         "zephle: this Wayland session's XWayland does not answer (DISPLAY=:97), so the dock, the floating icon and "
         "the panels cannot keep their places; log in again to have XWayland back, or log in to an X11 session\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSandbox box;
        QProcessEnvironment env = onSession(box, *session, c.display != nullptr);
        if (c.display)
            env.insert("DISPLAY", QLatin1String(c.display));
        auto app = box.start({}, env);
        ASSERT_TRUE(box.waitForLog("app: ", 1, 60000)) << app->readAllStandardError().constData();
        QByteArray err;
        EXPECT_TRUE(x11test::waitFor([&] {
            err += app->readAllStandardError();
            return err.contains("\n");
        })) << err.constData();
        EXPECT_TRUE(err.startsWith(c.line)) << err.constData();
        EXPECT_EQ(xWindowsOf(*session, app->processId()), 0);
        quits(*app, box);
    }
}

} // namespace
