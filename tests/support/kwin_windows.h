#pragma once
// Wayland-native apps on KDE's test desktop (wayland_session.h), and KWin's own word on their
// windows: a mousepad under GDK_BACKEND=wayland, KWin's window information, windows placed
// through a one-off KWin script as a person's drag would, and waits for our frames' reports.
#include "platform/desktop.h"
#include "platform/facilities.h"
#include "platform/linux/kwin/kwin_frames.h"
#include "platform/linux/linux_session.h"
#include "support/test_paths.h"
#include "support/wayland_session.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QUrl>

namespace kwintest {

using platform::AxElement;
using platform::AxPoint;
using platform::AxRect;
using platform::AxResult;
using platform::lnx::KwinFrames;
using platform::lnx::KwinWindow;

using waylandtest::startMousepad;

// A Wayland-native Chromium (--ozone-platform=wayland) showing the chat page with a
// <textarea>, its accessibility on; none when Chromium is not installed.
inline QProcess* startChromium(waylandtest::Session& s, const QTemporaryDir& home)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        return nullptr;
    QProcessEnvironment env;
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("DISPLAY", "");
    env.insert("ACCESSIBILITY_ENABLED", "1");
    env.insert("LANG", "C.UTF-8");
    const QString page = support::fixture("/chat_pages/textarea.html");
    return &s.run(QStringLiteral("chromium"), chromium,
                  {QStringLiteral("--no-sandbox"), QStringLiteral("--user-data-dir=") + home.filePath("chromium"),
                   QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--ozone-platform=wayland"),
                   QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--password-store=basic"),
                   QStringLiteral("--window-size=640,480"),
                   QStringLiteral("--app=") + QUrl::fromLocalFile(page).toString()},
                  env);
}

// A desktop with what a KDE Wayland session is given (the running apps, other apps' controls
// and the window list, as the session picks them), on this test desktop's buses.
inline std::shared_ptr<platform::Desktop> kdeDesktop(waylandtest::Session& s)
{
    const platform::lnx::SessionType kde{true, true, QStringLiteral("KDE")};
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    services.workspace = platform::lnx::makeWorkspace(kde, s.busAddress());
    services.accessibility = platform::lnx::makeAccessibility(kde, s.accessibilityBus(), s.busAddress());
    services.windowList = platform::lnx::makeWindowList(kde, s.busAddress());
    return std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                               platform::Folders::fromEnvironment(), services);
}

// What KWin itself says of a window (its D-Bus getWindowInfo), apart from our script.
inline std::optional<AxRect> kwinSays(waylandtest::Session& s, const QString& id)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"),
                                                    QStringLiteral("org.kde.KWin"), QStringLiteral("getWindowInfo"));
    m << id;
    const QDBusMessage r = s.bus().call(m, QDBus::Block, 5000);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap info = qdbus_cast<QVariantMap>(r.arguments().first());
    if (!info.contains(QStringLiteral("x")))
        return std::nullopt;
    return AxRect{info.value(QStringLiteral("x")).toDouble(), info.value(QStringLiteral("y")).toDouble(),
                  info.value(QStringLiteral("width")).toDouble(), info.value(QStringLiteral("height")).toDouble()};
}

// Moves or minimises a process's windows through KWin, as a person would: a script of the
// test's own. KWin runs a started script a moment later and reads its file then, so each
// stays, file and all, until the next placing or the end of the placer.
class Placer {
public:
    explicit Placer(waylandtest::Session& s) : s_(s) {}
    ~Placer() { unload(); }

    // Moves them, keeping their size (a client may take its time to take another); with
    // `caption`, only the windows whose caption holds it.
    bool place(qint64 pid, const AxPoint& to, QString* why, const QString& caption = {})
    {
        return run(
            pid, caption,
            QStringLiteral("var g = w.frameGeometry; g.x = %1; g.y = %2; w.frameGeometry = g;").arg(to.x).arg(to.y),
            why);
    }
    // Minimises them, as a click on their title bar's button would.
    bool minimize(qint64 pid, QString* why, const QString& caption = {})
    {
        return run(pid, caption, QStringLiteral("w.minimized = true;"), why);
    }

private:
    // Runs `body` in KWin with `w` each of the process's windows whose caption holds `caption`.
    bool run(qint64 pid, const QString& caption, const QString& body, QString* why)
    {
        unload();
        file_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zephle-test-place-XXXXXX.js"));
        if (!file_->open())
            return false;
        file_->write(
            QStringLiteral("var list = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
                           "for (var i = 0; i < list.length; ++i)\n"
                           "  if (list[i].pid == %1 && String(list[i].caption).indexOf(%2) >= 0) {\n"
                           "  var w = list[i]; %3 }\n")
                .arg(pid)
                // The caption as a JavaScript string: a JSON one.
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{caption}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1),
                     body)
                .toUtf8());
        file_->close();
        name_ = QStringLiteral("zephle-test-place-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        return scripting(QStringLiteral("loadScript"), {file_->fileName(), name_}, why)
               && scripting(QStringLiteral("start"), {}, why);
    }
    bool scripting(const QString& method, const QVariantList& args, QString* why)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                        QStringLiteral("org.kde.kwin.Scripting"), method);
        m.setArguments(args);
        const QDBusMessage r = s_.bus().call(m, QDBus::Block, 5000);
        if (r.type() == QDBusMessage::ErrorMessage && why)
            *why = method + QStringLiteral(": ") + r.errorMessage();
        return r.type() == QDBusMessage::ReplyMessage;
    }
    void unload()
    {
        if (!name_.isEmpty())
            scripting(QStringLiteral("unloadScript"), {name_}, nullptr);
        name_.clear();
        file_.reset();
    }

    waylandtest::Session& s_;
    std::unique_ptr<QTemporaryFile> file_;
    QString name_;
};

// mousepad's program, with the empty files first.txt and second.txt in `home` for two of its
// windows; empty when mousepad is not installed.
inline QString mousepadWithTwoFiles(const QTemporaryDir& home)
{
    const QString mousepad = QStandardPaths::findExecutable(QStringLiteral("mousepad"));
    if (!mousepad.isEmpty())
        for (const char* name : {"first.txt", "second.txt"})
            QFile(home.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    return mousepad;
}

inline std::optional<KwinWindow> windowOf(const KwinFrames& frames, qint64 pid)
{
    const QList<KwinWindow> mine = frames.waylandWindowsOf(pid);
    return mine.isEmpty() ? std::nullopt : std::optional(mine.first());
}

// Waits until the frames say what `holds` looks for, report by report.
template <typename F> bool reportsUntil(const KwinFrames& frames, F&& holds, int ms = x11test::startMs)
{
    QElapsedTimer t;
    t.start();
    while (!holds()) {
        if (t.elapsed() > ms)
            return false;
        frames.waitForReport(frames.reports(), 500);
    }
    return true;
}

} // namespace kwintest
