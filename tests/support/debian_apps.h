#pragma once
// Chat apps people run on Linux, from Debian, on the tests' private accessibility bus: Chromium
// showing a local chat page (a <textarea> chat, and a contenteditable composer named as the
// Claude app names its own), mousepad and gedit (GTK 3), the IRC client Srain (GTK 3), Kate
// (KDE Frameworks 5 on Qt 5), FocusWriter (Qt 6), GNOME's Text Editor (GTK 4) and HexChat (GTK 2) joined to a channel
// with a topic line on a local ngircd. Each is started as from a terminal, with no launcher to
// name it, in a home of its own, so the desktop has to know it by the id a user gives.
// scripts/setup installs them; without one its tests skip.
#include "support/atspi_session.h"
#include "support/irc_server.h"
#include "support/test_paths.h"

#include <unistd.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <signal.h>

namespace atspitest {

struct DebianAppKind {
    const char* label;     // for the table of results
    const char* program;   // looked up on PATH
    const char* desktopId; // what the user writes in chatApps.claude
    const char* name;      // what the desktop file calls it, and the notices with it
    const char* page;      // Chromium's page under tests/fixtures/chat_pages, else null
    bool pasteItem;        // a menu bar with Edit › Paste, which the delivery presses
    bool insertsText;      // its boxes take text at the caret through the accessibility bus
    // A page in Chromium, a file in an editor, an IRC client on its own, or one joined to a
    // channel of a local server.
    enum class Start { page, file, irc, ircChannel } start = page ? Start::page : Start::file;
    // Ctrl+F opens a search field (an editor's); an IRC client has no such field.
    bool searchKeys = true;
    // Its search field is marked focused while the keyboard is in it (GTK 4 marks none).
    bool searchShowsFocus = true;
    // Where its boxes take no text at the caret, why: they offer no editable text (-25205), or
    // take the call and keep nothing (-25200).
    const char* caretRefusal = "-25205";
};

// Chromium's boxes offer no editable text on the accessibility bus: they take only the paste.
inline const DebianAppKind chromiumTextarea{"Chromium <textarea>", "chromium", "chromium", "Chromium Web Browser",
                                            "textarea.html",       false,      false};
inline const DebianAppKind chromiumComposer{"Chromium composer",    "chromium", "chromium", "Chromium Web Browser",
                                            "contenteditable.html", false,      false};
// Firefox ESR (Gecko) on the same pages: its boxes offer editable text on the bus and answer an
// insertion there, but keep nothing of it (the page lives in another process), so they too take
// only the paste.
inline const DebianAppKind firefoxTextarea{
    "Firefox ESR <textarea>",   "firefox-esr", "firefox-esr", "Firefox ESR", "textarea.html", false, false,
    DebianAppKind::Start::page, true,          true,          "-25200"};
inline const DebianAppKind firefoxComposer{
    "Firefox ESR composer",     "firefox-esr", "firefox-esr", "Firefox ESR", "contenteditable.html", false, false,
    DebianAppKind::Start::page, true,          true,          "-25200"};
// A web chat for the guide: a search field, an empty message box with no label, a Send button and
// a button far below the window.
inline const DebianAppKind chromiumGuidePage{"Chromium guide page", "chromium", "chromium", "Chromium Web Browser",
                                             "guide.html",          false,      false};
// The same guide page in Firefox ESR (Gecko).
inline const DebianAppKind firefoxGuidePage{
    "Firefox ESR guide page",   "firefox-esr", "firefox-esr", "Firefox ESR", "guide.html", false, false,
    DebianAppKind::Start::page, true,          true,          "-25200"};
// A page of five thousand buttons in one container, of which the window shows a few hundred.
inline const DebianAppKind chromiumButtonsPage{
    "Chromium page of buttons", "chromium", "chromium", "Chromium Web Browser", "buttons.html", false, false};
inline const DebianAppKind mousepadApp{"mousepad", "mousepad", "org.xfce.mousepad", "Mousepad", nullptr, true, true};
inline const DebianAppKind geditApp{"gedit", "gedit", "org.gnome.gedit", "gedit", nullptr, false, true};
// Joined to a channel of the local server, with its input line.
inline const DebianAppKind srainApp{
    "Srain (GTK 3 IRC) in a channel", "srain", "im.srain.Srain", "Srain", nullptr, false, true,
    DebianAppKind::Start::ircChannel, false};
// With no network: its connect page, whose one single-line field is the nickname.
inline const DebianAppKind srainConnectPage{
    "Srain's connect page", "srain", "im.srain.Srain", "Srain", nullptr, false, true, DebianAppKind::Start::irc, false};
// Qt 5 marks a dozen containers focused beside the editor; its editor offers no editable text
// on the bus, so it takes the paste from its Edit menu.
inline const DebianAppKind kateApp{"Kate (KDE Frameworks 5)", "kate", "org.kde.kate", "Kate", nullptr, true, false};
// Qt 6: FocusWriter, whose page is laid over the window's panels, so that Qt's own hit test
// answers with a panel underneath. Its Find is a dialog of its own, not a bar in the window: the
// table starts it with the keyboard in its page, and a case of its own opens the dialog.
inline const DebianAppKind focuswriterApp{
    "FocusWriter (Qt 6)",       "focuswriter", "focuswriter", "FocusWriter", nullptr, true, true,
    DebianAppKind::Start::file, false};
// GTK 4 marks its widgets visible, never showing, and places them in its window's frame.
inline const DebianAppKind textEditorApp{"Text Editor (GTK 4)",
                                         "gnome-text-editor",
                                         "org.gnome.TextEditor",
                                         "Text Editor",
                                         nullptr,
                                         false,
                                         true,
                                         DebianAppKind::Start::file,
                                         true,
                                         false};
// In a channel: its topic line is a second single-line field beside the input line.
inline const DebianAppKind hexchatApp{
    "HexChat (GTK 2 IRC) in a channel", "hexchat", "io.github.Hexchat", "HexChat", nullptr, false, true,
    DebianAppKind::Start::ircChannel,   false};

class DebianApp {
public:
    // `overrides` go into its environment last.
    explicit DebianApp(const DebianAppKind& kind, const QProcessEnvironment& overrides = {}) : kind_(kind)
    {
        program_ = QStandardPaths::findExecutable(QLatin1String(kind.program));
        if (program_.isEmpty())
            return;
        QProcessEnvironment env;
        env.insert("HOME", home_.path());
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            env.insert(v, home_.filePath(QLatin1String(v)));
        // Settings in memory: nothing of the machine's, nothing left behind, no dconf to wait for.
        env.insert("GSETTINGS_BACKEND", "memory");
        env.insert("LANG", "C.UTF-8");
        env.insert("NO_AT_BRIDGE", "0");
        // A single-instance app finds its running copy through a socket in the temporary folder.
        env.insert("TMPDIR", home_.path());
        env.insert(overrides);
        QStringList args;
        if (kind.start == DebianAppKind::Start::irc) {
            // No network to join: its own window with its input line.
        } else if (kind.start == DebianAppKind::Start::ircChannel) {
            irc_ = std::make_unique<support::IrcServer>();
            if (!irc_->ready()) {
                ircProblem_ = QStringLiteral("ngircd did not start (scripts/setup installs it): ") + irc_->errors();
                return;
            }
            const QString url = QStringLiteral("irc://tester@127.0.0.1:%1/#team").arg(irc_->port());
            if (QLatin1String(kind.program) == QLatin1String("srain")) {
                args = {url};
                peer_ = std::make_unique<x11test::Peer>(program_, args, env);
                return;
            }
            // GTK 2 joins the accessibility bus only through its modules; the client's settings
            // skip its network list and join dialog.
            env.insert("GTK_MODULES", "gail:atk-bridge");
            const QString config = home_.filePath(QStringLiteral("hexchat"));
            QDir().mkpath(config);
            QFile conf(config + QStringLiteral("/hexchat.conf"));
            conf.open(QIODevice::WriteOnly);
            conf.write("irc_nick1 = tester\nirc_nick2 = tester2\nirc_nick3 = tester3\nirc_user_name = tester\n"
                       "gui_join_dialog = 0\ngui_slist_skip = 1\nnet_throttle = 0\n");
            conf.close();
            args = {QStringLiteral("--no-auto"), QStringLiteral("--cfgdir=") + config,
                    QStringLiteral("--url=irc://127.0.0.1:%1/#team").arg(irc_->port())};
        } else if (kind.page && QLatin1String(kind.program) == QLatin1String("firefox-esr")) {
            // Gecko starts its accessibility when GNOME_ACCESSIBILITY says so, before it would
            // ask the bus; a profile of its own, with nothing to show first and nothing to fetch.
            env.insert("GNOME_ACCESSIBILITY", "1");
            env.insert("MOZ_CRASHREPORTER_DISABLE", "1");
            const QString profile = home_.filePath(QStringLiteral("firefox"));
            QDir().mkpath(profile);
            QFile prefs(profile + QStringLiteral("/user.js"));
            prefs.open(QIODevice::WriteOnly);
            for (const char* pref :
                 {"browser.shell.checkDefaultBrowser\", false", "browser.aboutwelcome.enabled\", false",
                  "browser.startup.homepage_override.mstone\", \"ignore\"", "startup.homepage_welcome_url\", \"\"",
                  "datareporting.policy.dataSubmissionEnabled\", false",
                  "toolkit.telemetry.reportingpolicy.firstRun\", false",
                  "browser.safebrowsing.malware.enabled\", false", "browser.safebrowsing.phishing.enabled\", false",
                  "network.captive-portal-service.enabled\", false", "network.connectivity-service.enabled\", false",
                  "app.update.enabled\", false", "extensions.update.enabled\", false", "app.normandy.enabled\", false",
                  "browser.newtabpage.enabled\", false", "browser.tabs.warnOnClose\", false", "network.proxy.type\", 0",
                  "signon.rememberSignons\", false"})
                prefs.write(QByteArray("user_pref(\"") + pref + ");\n");
            prefs.close();
            const QString page = support::fixture("/chat_pages/") + QLatin1String(kind.page);
            args = {QStringLiteral("--no-remote"),       QStringLiteral("--new-instance"),
                    QStringLiteral("--profile"),         profile,
                    QStringLiteral("--width"),           QStringLiteral("900"),
                    QStringLiteral("--height"),          QStringLiteral("700"),
                    QUrl::fromLocalFile(page).toString()};
        } else if (kind.page) {
            env.insert("ACCESSIBILITY_ENABLED", "1");
            const QString page = support::fixture("/chat_pages/") + QLatin1String(kind.page);
            args = {QStringLiteral("--no-sandbox"),
                    QStringLiteral("--user-data-dir=") + home_.filePath("chromium"),
                    QStringLiteral("--no-first-run"),
                    QStringLiteral("--no-default-browser-check"),
                    QStringLiteral("--disable-gpu"),
                    QStringLiteral("--ozone-platform=x11"),
                    QStringLiteral("--force-renderer-accessibility"),
                    QStringLiteral("--password-store=basic"),
                    QStringLiteral("--window-position=40,40"),
                    QStringLiteral("--window-size=900,700"),
                    QStringLiteral("--app=") + QUrl::fromLocalFile(page).toString()};
        } else {
            const QString file = home_.filePath(QStringLiteral("notes.txt"));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.close();
            const QString program = QString::fromLatin1(kind.program);
            if (program == QLatin1String("mousepad"))
                args = {QStringLiteral("--disable-server"), file};
            else if (program == QLatin1String("gedit") || program == QLatin1String("gnome-text-editor"))
                args = {QStringLiteral("--standalone"), file};
            else if (program == QLatin1String("kate"))
                args = {QStringLiteral("--new"), file};
            else if (program == QLatin1String("focuswriter")) {
                // A window of its own, as a desk for writing fills the screen at first.
                const QString config = home_.filePath(QStringLiteral("XDG_CONFIG_HOME/GottCode"));
                QDir().mkpath(config);
                QFile conf(config + QStringLiteral("/FocusWriter.conf"));
                conf.open(QIODevice::WriteOnly);
                conf.write("[Window]\nFullscreen=false\n");
                conf.close();
                args = {file};
            } else
                args = {file};
        }
        env_ = env;
        args_ = args;
        peer_ = std::make_unique<x11test::Peer>(program_, args, env);
    }
    // Chromium only: another window of the browser already running, on its page with `hash`
    // after it; the program started for it hands it over and ends.
    bool openWindow(const QString& hash)
    {
        if (!isPage() || QLatin1String(kind_.program) != QLatin1String("chromium") || args_.isEmpty())
            return false;
        QStringList args = args_;
        args.last() += hash;
        x11test::Peer second(program_, args, env_);
        return second.p->waitForFinished(30000) && second.p->exitCode() == 0;
    }
    // Why it cannot be had; empty when it runs.
    QString problem() const
    {
        if (program_.isEmpty())
            return QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(QLatin1String(kind_.program));
        if (!ircProblem_.isEmpty())
            return ircProblem_;
        if (!peer_ || peer_->p->state() == QProcess::NotRunning)
            return QStringLiteral("%1 did not start: %2")
                .arg(QLatin1String(kind_.program), QString::fromUtf8(peer_ ? peer_->p->readAllStandardError() : ""));
        return {};
    }
    qint64 pid() const { return peer_ ? peer_->pid() : 0; }
    // Stops and resumes the app, as a frozen app that answers nothing.
    void freeze() { ::kill(pid_t(pid()), SIGSTOP); }
    void thaw() { ::kill(pid_t(pid()), SIGCONT); }
    // Ends the app.
    void quit()
    {
        if (peer_) {
            peer_->p->kill();
            peer_->p->waitForFinished(5000);
        }
    }
    const DebianAppKind& kind() const { return kind_; }
    // A chat page in a browser, which reports its boxes in its window's title.
    bool isPage() const { return kind_.page != nullptr; }
    QString errors() const
    {
        return peer_ ? QString::fromUtf8(peer_->p->readAllStandardError()).right(2000) : QString();
    }

private:
    const DebianAppKind& kind_;
    QTemporaryDir home_;
    QString program_;
    QProcessEnvironment env_;
    QStringList args_;
    std::unique_ptr<support::IrcServer> irc_;
    QString ircProblem_;
    std::unique_ptr<x11test::Peer> peer_;
};

} // namespace atspitest
