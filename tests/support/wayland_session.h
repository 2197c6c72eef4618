#pragma once
// A real Wayland desktop for the tests, started and ended by the suite: a private session bus
// (dbus-daemon), a headless compositor with XWayland, the accessibility bus on that session
// bus, and on KDE's compositor the desktop portals (xdg-desktop-portal with KDE's backend).
//   kwin:   Debian's kwin_wayland --virtual --xwayland, software rendering, with the portals;
//   weston: Debian's weston on its headless backend with XWayland, and no portals at all;
//   gnome:  Debian's gnome-shell (mutter 43) --headless with a virtual monitor and XWayland, a
//           system bus of its own, and GNOME's portals;
//   sway:   Debian's sway 1.7 on wlroots' headless backend with pixman, XWayland forced on, and
//           the wlroots portal. Sway refuses root, so it runs as `nobody` (setpriv) in a runtime
//           folder given to that user, and lets root's X clients in through xhost.
// The test process itself stays where CTest put it (offscreen); the programs it starts get
// environment(), and the product's D-Bus clients in the test are given busAddress(). Every
// piece is waited for by what shows it ready, never by a time. A suite whose compositor
// cannot start at all skips with the reason.
#include "platform/ax.h"
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_apps.h"
#include "platform/linux/atspi/atspi_values.h"
#include "platform/linux/portals/portal_request.h"
#include "support/atspi_session.h"
#include "support/test_paths.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace waylandtest {

enum class Compositor { kwin, weston, gnome, sway };

inline const char* nameOf(Compositor c)
{
    switch (c) {
    case Compositor::kwin:
        return "kwin";
    case Compositor::weston:
        return "weston";
    case Compositor::gnome:
        return "gnome-shell";
    case Compositor::sway:
        return "sway";
    }
    return "?";
}
// What XDG_CURRENT_DESKTOP says on each, as the desktop's own session sets it.
inline const char* desktopOf(Compositor c)
{
    switch (c) {
    case Compositor::kwin:
        return "KDE";
    case Compositor::weston:
        return "weston";
    case Compositor::gnome:
        return "GNOME";
    case Compositor::sway:
        return "sway";
    }
    return "";
}

inline const QString kwinPath = QStringLiteral("/usr/bin/kwin_wayland");
inline const QString portalPath = QStringLiteral("/usr/libexec/xdg-desktop-portal");
inline const QString kdePortalPath = QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde");
inline const QString gnomePortalPath = QStringLiteral("/usr/libexec/xdg-desktop-portal-gnome");
inline const QString wlrPortalPath = QStringLiteral("/usr/libexec/xdg-desktop-portal-wlr");
// The user sway runs as: it refuses root, and CI runs the tests as root.
inline constexpr uint swayUser = 65534;

class Session {
public:
    ~Session() { stop(); }

    // KWin composites with OpenGL on Mesa's software rasteriser (for its screen pictures) in the
    // sessions started while this is set; its software painter otherwise.
    static inline bool openGL = false;

    // Starts the session once; a start that failed is not tried again, so every test of the
    // suite skips with the same reason.
    std::optional<QString> start(Compositor kind)
    {
        if (started_)
            return failed_;
        started_ = true;
        kind_ = kind;
        failed_ = startOnce();
        if (failed_)
            failed_ = QStringLiteral("%1: %2").arg(QLatin1String(nameOf(kind)), *failed_);
        return failed_;
    }

    void stop()
    {
        // The programs on the desktop first, the compositor and the bus last.
        for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
            end(*it->second);
        programs_.clear();
        buses_.stop();
        if (compositor_)
            end(*compositor_);
        compositor_.reset();
        for (auto* b : {&bus_, &systemBus_})
            if (*b)
                end(**b);
        bus_.reset();
        systemBus_.reset();
        // What they left: the bus's services started on demand, a compositor's children.
        for (const pid_t group : groups_)
            endGroup(group);
        groups_.clear();
        started_ = false;
        failed_.reset();
        remoteSession_.clear();
        compositorSaid_.clear();
        mutterSession_.clear();
        xauthority_.clear();
        swaySocket_.clear();
        systemBusAddress_.clear();
        said_.clear();
    }

    Compositor kind() const { return kind_; }
    const QString& busAddress() const { return busAddress_; }
    const QString& waylandDisplay() const { return waylandDisplay_; }
    const QString& x11Display() const { return x11Display_; }
    const QString& runtimeDir() const { return runtimeDir_; }
    // Sway's IPC socket, for swaymsg (sway only).
    const QString& swaySocket() const { return swaySocket_; }
    const std::shared_ptr<platform::lnx::AtspiBus>& accessibilityBus() const { return buses_.bus(); }
    // The compositor's own words so far, for a failure's message.
    QString compositorLog() { return compositorSaid_ + read(compositor_.get()); }

    // What a program started on this desktop sees: the Wayland display, XWayland's display,
    // the session bus and the runtime folder, and the session named as a desktop names it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"QT_QPA_PLATFORM", "XAUTHORITY", "AT_SPI_BUS_ADDRESS", "ZEPHLE_DESKTOP", "GDK_BACKEND"})
            env.remove(QLatin1String(v));
        env.insert("XDG_RUNTIME_DIR", runtimeDir_);
        env.insert("WAYLAND_DISPLAY", waylandDisplay_);
        env.insert("DISPLAY", x11Display_);
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("XDG_CURRENT_DESKTOP", desktopOf(kind_));
        env.insert("NO_AT_BRIDGE", "0");
        // Mutter's XWayland lets in only clients with its cookie.
        if (!xauthority_.isEmpty())
            env.insert("XAUTHORITY", xauthority_);
        if (!swaySocket_.isEmpty())
            env.insert("SWAYSOCK", swaySocket_);
        return env;
    }

    // Sway's own tool on this desktop's sway (`args` as swaymsg takes them): its status, and what it
    // said in `said`.
    int swaymsg(const QStringList& args, QByteArray* said = nullptr) const
    {
        QProcess msg;
        msg.setProcessEnvironment(environment());
        msg.setProcessChannelMode(QProcess::MergedChannels);
        msg.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), swaySocket_} + args);
        if (!msg.waitForFinished(10000))
            return -1;
        if (said)
            *said = msg.readAll();
        return msg.exitStatus() == QProcess::NormalExit ? msg.exitCode() : -1;
    }

    // A connection to the session bus of this desktop.
    QDBusConnection bus() const { return QDBusConnection::connectToBus(busAddress_, connectionName()); }

    // Whether the portals offer this interface (org.freedesktop.portal.<name>).
    bool portalOffers(const QString& name) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        const QDBusMessage r = bus().call(m, QDBus::Block, 5000);
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()
               && r.arguments().first().toString().contains(QStringLiteral("\"org.freedesktop.portal.%1\"").arg(name));
    }

    // A person's keys on KDE's desktop: evdev key codes (29 left Ctrl, 56 left Alt, 35 H)
    // pressed in order, or let go, through the RemoteDesktop portal's keyboard, which the
    // compositor takes as real input (its global shortcuts included). The portal's session
    // starts at the first use; false, with the reason in `why`, when it cannot be had.
    bool keys(const QList<int>& codes, bool down, QString* why = nullptr)
    {
        if (remoteSession_.isEmpty() && !startRemoteKeys(why))
            return false;
        for (int code : codes) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                platform::lnx::PortalRequest::service, platform::lnx::PortalRequest::path,
                QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QStringLiteral("NotifyKeyboardKeycode"));
            m << QVariant::fromValue(QDBusObjectPath(remoteSession_)) << QVariantMap() << code << uint(down ? 1 : 0);
            const QDBusMessage r = bus().call(m, QDBus::Block, 5000);
            if (r.type() == QDBusMessage::ErrorMessage) {
                if (why)
                    *why = r.errorMessage();
                return false;
            }
        }
        return true;
    }

    // A person's key on GNOME's desktop (an X keysym, pressed and let go) through the virtual
    // keyboard of a remote-desktop session of mutter's own, which asks nobody; it goes where the
    // shell has its key focus (its dialogs take it). False, with the reason in `why`, elsewhere.
    bool gnomeKey(quint32 keysym, QString* why = nullptr) { return gnomeKeys({keysym}, why); }
    // Keys held together (Ctrl, Alt, H): pressed in order, let go in the reverse order.
    bool gnomeKeys(const QList<quint32>& keysyms, QString* why = nullptr)
    {
        const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
        const auto fails = [&](const QDBusMessage& r) {
            if (r.type() == QDBusMessage::ReplyMessage)
                return false;
            if (why)
                *why = r.errorMessage();
            return true;
        };
        QDBusConnection c = bus();
        if (mutterSession_.isEmpty()) {
            const QDBusMessage made
                = c.call(QDBusMessage::createMethodCall(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                        service, QStringLiteral("CreateSession")),
                         QDBus::Block, 5000);
            if (fails(made) || made.arguments().isEmpty())
                return false;
            const QString path = made.arguments().first().value<QDBusObjectPath>().path();
            if (fails(c.call(QDBusMessage::createMethodCall(service, path, service + QStringLiteral(".Session"),
                                                            QStringLiteral("Start")),
                             QDBus::Block, 5000)))
                return false;
            mutterSession_ = path;
        }
        QList<std::pair<quint32, bool>> presses;
        for (const quint32 k : keysyms)
            presses.append({k, true});
        for (auto it = keysyms.crbegin(); it != keysyms.crend(); ++it)
            presses.append({*it, false});
        for (const auto& [keysym, down] : presses) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                service, mutterSession_, service + QStringLiteral(".Session"), QStringLiteral("NotifyKeyboardKeysym"));
            m << keysym << down;
            if (fails(c.call(m, QDBus::Block, 5000)))
                return false;
        }
        return true;
    }

    // GNOME's shell starts in its overview, which holds the keys, and headless it has no keyboard:
    // no window is active there. A person's desk is past both: a keyboard of mutter's own (held
    // from now on; windows opened after it take the keys) and the overview closed. False, with
    // the reason in `why`, when the shell does not close it.
    bool gnomeAtTheDesk(QString* why = nullptr)
    {
        // Mutter makes the keyboard at its first key: a Shift, which types nothing.
        if (!gnomeKeys({0xffe1}, why))
            return false;
        const auto overview = [&](const QDBusMessage& m) {
            const QDBusMessage r = bus().call(m, QDBus::Block, 5000);
            if (r.type() != QDBusMessage::ReplyMessage && why)
                *why = r.errorMessage();
            return r;
        };
        QDBusMessage set
            = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
            << QVariant::fromValue(QDBusVariant(false));
        if (overview(set).type() != QDBusMessage::ReplyMessage)
            return false;
        QDBusMessage get
            = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
        return x11test::waitFor([&] {
            const QDBusMessage r = overview(get);
            return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()
                   && !r.arguments().first().value<QDBusVariant>().variant().toBool();
        });
    }

    // Starts a program on this desktop (its standard output kept for waitFor); it ends with the
    // session, or earlier through end().
    QProcess& run(const QString& name, const QString& program, const QStringList& args,
                  const QProcessEnvironment& extra = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        env.insert(extra);
        p->setProcessEnvironment(env);
        startInGroup(*p, program, args);
        p->waitForStarted(5000);
        QProcess& r = *p;
        if (auto it = programs_.find(name); it != programs_.end())
            end(*it->second);
        programs_[name] = std::move(p);
        return r;
    }
    // What a program started by the session or by run() has written so far, both streams.
    QString said(const QString& name)
    {
        if (auto it = programs_.find(name); it != programs_.end())
            said_[name] += read(it->second.get());
        return said_[name];
    }
    void end(const QString& name)
    {
        if (auto it = programs_.find(name); it != programs_.end()) {
            end(*it->second);
            programs_.erase(it);
        }
    }

    // A RemoteDesktop portal session of its own for the devices `types` (1 keyboard, 2 pointer):
    // CreateSession, SelectDevices and Start, each the portal's answer to the one before (KDE's
    // portal grants them on its own). Its handle, or none with the reason in `why`.
    std::optional<QString> remoteDesktop(uint types, const QString& token, QString* why)
    {
        qRegisterMetaType<QDBusObjectPath>();
        const QString rd = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
        QDBusConnection c = bus();
        std::optional<platform::lnx::PortalRequest::Answer> answer;
        const auto step = [&](const QString& method, const QVariantList& args, const QVariantMap& options) {
            answer.reset();
            platform::lnx::PortalRequest::ask(c, rd, method, args, options, x11test::startMs,
                                              [&](const platform::lnx::PortalRequest::Answer& a) { answer = a; });
            x11test::waitFor([&] { return answer.has_value(); }, x11test::startMs + 5000);
            if (!answer || !answer->ok()) {
                if (why)
                    *why = QStringLiteral("the RemoteDesktop portal's %1 answered %2 %3")
                               .arg(method)
                               .arg(answer ? int(answer->response) : -1)
                               .arg(answer ? answer->error : QString());
                return false;
            }
            return true;
        };
        if (!step(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}}))
            return std::nullopt;
        const QString session = answer->results.value(QStringLiteral("session_handle")).toString();
        const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));
        if (!step(QStringLiteral("SelectDevices"), {handle}, {{QStringLiteral("types"), types}}))
            return std::nullopt;
        if (!step(QStringLiteral("Start"), {handle, QString()}, {}))
            return std::nullopt;
        return session;
    }

private:
    bool startRemoteKeys(QString* why)
    {
        const std::optional<QString> session = remoteDesktop(1, QStringLiteral("keys"), why);
        if (session)
            remoteSession_ = *session;
        return session.has_value();
    }

    std::optional<QString> startOnce()
    {
        if (!home_.isValid() || !runtime_.isValid())
            return QStringLiteral("no temporary folder");
        runtimeDir_ = runtime_.path();
        QFile::setPermissions(runtimeDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // XWayland makes its socket in the system's X socket folder, which a bare container
        // may not have.
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix"))) {
            ::mkdir("/tmp/.X11-unix", 01777);
            ::chmod("/tmp/.X11-unix", 01777);
        }
        if (const auto why = startBus())
            return why;
        // GNOME's shell asks for the accessibility bus as it starts, which the bus would start on
        // demand with the desktop's own setting (off): the tests' launcher, with it on, comes first.
        const bool accessibilityFirst = kind_ == Compositor::gnome || kind_ == Compositor::sway;
        if (accessibilityFirst)
            if (const auto why = buses_.startAccessibility(busAddress_, withSettingsInMemory(environment())))
                return why;
        if (const auto why = startCompositor())
            return why;
        // Programs the bus starts on demand see the desktop too.
        QDBusMessage update = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        QMap<QString, QString> vars;
        const QProcessEnvironment env = environment();
        for (const char* v :
             {"WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
            if (!env.value(QLatin1String(v)).isEmpty())
                vars.insert(QLatin1String(v), env.value(QLatin1String(v)));
        qDBusRegisterMetaType<QMap<QString, QString>>();
        update << QVariant::fromValue(vars);
        bus().call(update, QDBus::Block, 5000);
        if (!accessibilityFirst)
            if (const auto why = buses_.startAccessibility(busAddress_, withSettingsInMemory(environment())))
                return why;
        if (kind_ == Compositor::kwin)
            if (const auto why = startPortals())
                return why;
        // A person's keyboard: headless sway has none, and a toolkit marks its window active (on
        // the accessibility bus as to itself) only once the keyboard enters it.
        if (const auto why = plugKeyboard())
            return why;
        // The wlroots portal gives up at its start without PipeWire (for its screen casts).
        if (kind_ == Compositor::sway)
            if (const auto why = startPipewire())
                return why;
        if (kind_ == Compositor::gnome || kind_ == Compositor::sway)
            if (const auto why
                = startPortals(kind_ == Compositor::gnome ? gnomePortalPath : wlrPortalPath, QString(ownBackend())))
                return why;
        return std::nullopt;
    }

    // The portal backend of this desktop's own.
    QLatin1String ownBackend() const
    {
        return QLatin1String(kind_ == Compositor::kwin ? "kde" : kind_ == Compositor::gnome ? "gnome" : "wlr");
    }

    std::optional<QString> startCompositor()
    {
        switch (kind_) {
        case Compositor::kwin:
            return startKwin();
        case Compositor::weston:
            return startWeston();
        case Compositor::gnome:
            return startGnome();
        case Compositor::sway:
            return startSway();
        }
        return QStringLiteral("no such compositor");
    }

    std::optional<QString> startBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("needs dbus-daemon (scripts/setup installs it)");
        bus_ = std::make_unique<QProcess>();
        bus_->setProcessEnvironment(ownEnvironment());
        QStringList args{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (kind_ != Compositor::weston) {
            args << QStringLiteral("--session");
        } else {
            // Weston's desktop has no portals: its bus starts nothing on demand, so no portal
            // installed on the machine comes up behind a client's call.
            const std::optional<QString> config = busConfig("session");
            if (!config)
                return QStringLiteral("could not write the bus's configuration");
            args << QStringLiteral("--config-file=") + *config;
        }
        if (const auto why = startDaemon(*bus_, daemon, args, &busAddress_))
            return why;
        if (kind_ != Compositor::gnome)
            return std::nullopt;
        // GNOME's shell asks the system bus for logind, accounts and the network, and gives up
        // without one: it gets an empty bus of its own, never the machine's.
        const std::optional<QString> config = busConfig("system");
        if (!config)
            return QStringLiteral("could not write the system bus's configuration");
        systemBus_ = std::make_unique<QProcess>();
        systemBus_->setProcessEnvironment(ownEnvironment());
        return startDaemon(*systemBus_, daemon, {args[0], args[1], QStringLiteral("--config-file=") + *config},
                           &systemBusAddress_);
    }
    std::optional<QString> startDaemon(QProcess& p, const QString& daemon, const QStringList& args, QString* address)
    {
        startInGroup(p, daemon, args);
        if (!x11test::waitFor([&] { return p.canReadLine(); }, x11test::startMs))
            return QStringLiteral("the bus did not start");
        *address = QString::fromUtf8(p.readLine()).trimmed();
        return std::nullopt;
    }
    // A bus that lets every client own and call anything and starts nothing on demand.
    std::optional<QString> busConfig(const char* type)
    {
        const QString config = home_.filePath(QStringLiteral("%1-bus.conf").arg(QLatin1String(type)));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return std::nullopt;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>");
        f.write(type);
        f.write("</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        return config;
    }

    // The compositor's environment: a home of its own, no Qt platform of ours.
    QProcessEnvironment ownEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "AT_SPI_BUS_ADDRESS"})
            env.remove(QLatin1String(v));
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")));
        env.insert("XDG_CACHE_HOME", home_.filePath(QStringLiteral("cache")));
        env.insert("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")));
        env.insert("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")));
        env.insert("XDG_RUNTIME_DIR", runtimeDir_);
        if (!busAddress_.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        if (!systemBusAddress_.isEmpty())
            env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBusAddress_);
        // GNOME's shell and portal keep their settings in memory: nothing of the machine's
        // dconf changes under them, nor they it.
        if (kind_ == Compositor::gnome)
            env.insert("GSETTINGS_BACKEND", "memory");
        return env;
    }

    static QProcessEnvironment withSettingsInMemory(QProcessEnvironment env)
    {
        env.insert("GSETTINGS_BACKEND", "memory");
        return env;
    }

    // The compositor starts /usr/bin/env as its session's program once XWayland is up: its
    // lines are the displays the compositor hands its clients.
    std::optional<QString> waitForSessionProgram()
    {
        QByteArray out;
        const bool up = x11test::waitFor(
            [&] {
                out += compositor_->readAllStandardOutput();
                if (compositor_->state() == QProcess::NotRunning)
                    return true;
                return out.contains("\nWAYLAND_DISPLAY=") && out.contains("\nDISPLAY=") && out.endsWith('\n');
            },
            x11test::startMs);
        if (compositor_->state() == QProcess::NotRunning)
            return QStringLiteral("the compositor ended at its start (status %1): %2")
                .arg(compositor_->exitCode())
                .arg(read(compositor_.get()).right(1500));
        if (!up)
            return QStringLiteral("the compositor started no session program: %1")
                .arg(read(compositor_.get()).right(1500));
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("DISPLAY="))
                x11Display_ = QString::fromUtf8(line.mid(8));
            else if (line.startsWith("WAYLAND_DISPLAY="))
                waylandDisplay_ = QString::fromUtf8(line.mid(16));
            else if (line.startsWith("SWAYSOCK="))
                swaySocket_ = QString::fromUtf8(line.mid(9));
        }
        if (x11Display_.isEmpty())
            return QStringLiteral("the compositor gave its clients no XWayland display");
        return std::nullopt;
    }

    std::optional<QString> startKwin()
    {
        if (!QFile::exists(kwinPath))
            return QStringLiteral("needs kwin_wayland (scripts/setup installs kwin-wayland)");
        // Debian's binary carries a file capability (cap_sys_resource), which a container that
        // refuses new privileges will not run: a plain copy of it carries none.
        const QString copy = home_.filePath(QStringLiteral("kwin_wayland"));
        if (!QFile::exists(copy) && !QFile::copy(kwinPath, copy))
            return QStringLiteral("could not copy kwin_wayland");
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        compositor_ = std::make_unique<QProcess>();
        QProcessEnvironment env = ownEnvironment();
        // The software painter: no GPU here. KWin takes screen pictures only when it composites
        // with OpenGL, which Mesa's software rasteriser gives (O2: KWin refuses it otherwise).
        env.insert("KWIN_COMPOSE", openGL ? "O2" : "Q");
        env.insert("KWIN_XKB_DEFAULT_KEYMAP", "1");
        compositor_->setProcessEnvironment(env);
        const QString socket = QStringLiteral("zephle-kwin-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        startInGroup(*compositor_, copy,
                     {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--socket"), socket,
                      QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--height"),
                      QStringLiteral("800"), QStringLiteral("--no-lockscreen"), QStringLiteral("--"),
                      QStringLiteral("/usr/bin/env")});
        if (!compositor_->waitForStarted(10000))
            return QStringLiteral("kwin_wayland did not start: %1").arg(compositor_->errorString());
        return waitForSessionProgram();
    }

    std::optional<QString> startWeston()
    {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty())
            return QStringLiteral("needs weston (scripts/setup installs it)");
        // Weston's shell runs the session program it is told of once XWayland is up, as kwin
        // does with its command line.
        const QString ini = home_.filePath(QStringLiteral("weston.ini"));
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return QStringLiteral("could not write weston.ini");
        f.write("[core]\nxwayland=true\n[shell]\nlocking=false\n[autolaunch]\npath=/usr/bin/env\nwatch=false\n");
        f.close();
        compositor_ = std::make_unique<QProcess>();
        compositor_->setProcessEnvironment(ownEnvironment());
        const QString socket
            = QStringLiteral("zephle-weston-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        startInGroup(*compositor_, weston,
                     {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
                      QStringLiteral("--xwayland"), QStringLiteral("--width=1280"), QStringLiteral("--height=800"),
                      QStringLiteral("--config=") + ini});
        if (!compositor_->waitForStarted(10000))
            return QStringLiteral("weston did not start: %1").arg(compositor_->errorString());
        return waitForSessionProgram();
    }

    // GNOME's shell runs no session program: it says which X display its XWayland took, and
    // keeps XWayland's cookie in the runtime folder.
    std::optional<QString> startGnome()
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("gnome-shell"));
        if (shell.isEmpty())
            return QStringLiteral("needs gnome-shell (scripts/setup installs it)");
        compositor_ = std::make_unique<QProcess>();
        compositor_->setProcessEnvironment(ownEnvironment());
        compositor_->setProcessChannelMode(QProcess::MergedChannels);
        waylandDisplay_ = QStringLiteral("zephle-gnome-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        startInGroup(*compositor_, shell,
                     {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--virtual-monitor"),
                      QStringLiteral("1280x800"), QStringLiteral("--wayland-display=") + waylandDisplay_});
        if (!compositor_->waitForStarted(10000))
            return QStringLiteral("gnome-shell did not start: %1").arg(compositor_->errorString());
        QByteArray out;
        static const QRegularExpression display(QStringLiteral("Using public X11 display (:[0-9]+)"));
        const bool up = x11test::waitFor(
            [&] {
                out += compositor_->readAll();
                return compositor_->state() == QProcess::NotRunning || out.contains("GNOME Shell started");
            },
            x11test::startMs + 20'000);
        compositorSaid_ = QString::fromUtf8(out);
        if (!up || compositor_->state() == QProcess::NotRunning)
            return QStringLiteral("the shell did not start: %1").arg(compositorSaid_.right(1500));
        const QRegularExpressionMatch m = display.match(compositorSaid_);
        const QStringList cookies
            = QDir(runtimeDir_).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (!m.hasMatch() || cookies.isEmpty())
            return QStringLiteral("the shell started no XWayland: %1").arg(compositorSaid_.right(1500));
        x11Display_ = m.captured(1);
        xauthority_ = QDir(runtimeDir_).filePath(cookies.first());
        // The tests' own X clients (an xcb connection, the product's X11 backend in the test
        // process) carry no cookie: XWayland lets this user in as sway's does.
        return letRootIn({});
    }
    // Tells XWayland, as one of its user's clients, to let root's clients in without a cookie.
    std::optional<QString> letRootIn(const QStringList& asUser)
    {
        const QString xhost = QStandardPaths::findExecutable(QStringLiteral("xhost"));
        if (xhost.isEmpty())
            return QStringLiteral("needs xhost (scripts/setup installs x11-xserver-utils)");
        QProcess let;
        QProcessEnvironment env;
        env.insert("DISPLAY", x11Display_);
        env.insert("PATH", "/usr/bin:/bin");
        if (!xauthority_.isEmpty())
            env.insert("XAUTHORITY", xauthority_);
        let.setProcessEnvironment(env);
        let.setProcessChannelMode(QProcess::MergedChannels);
        if (asUser.isEmpty())
            let.start(xhost, {QStringLiteral("+si:localuser:root")});
        else
            let.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                      asUser + QStringList{xhost, QStringLiteral("+si:localuser:root")});
        if (!let.waitForFinished(x11test::startMs) || let.exitStatus() != QProcess::NormalExit || let.exitCode() != 0)
            return QStringLiteral("XWayland did not let root's clients in: %1").arg(QString::fromUtf8(let.readAll()));
        return std::nullopt;
    }

    // Sway as `nobody`: its runtime folder (the Wayland socket, its IPC socket, its config) is
    // that user's, and root's clients reach it as root reaches any folder. XWayland is started
    // at once (forced), and told by one of that user's clients to let root's clients in.
    std::optional<QString> startSway()
    {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const QString xhost = QStandardPaths::findExecutable(QStringLiteral("xhost"));
        if (sway.isEmpty() || setpriv.isEmpty() || xhost.isEmpty())
            return QStringLiteral("needs sway, setpriv and xhost (scripts/setup installs them)");
        const QByteArray runtime = QFile::encodeName(runtimeDir_);
        if (::getuid() == 0 && ::chown(runtime.constData(), swayUser, swayUser) != 0)
            return QStringLiteral("could not give the runtime folder to user %1 (%2)").arg(swayUser).arg(errno);
        const QString config = QDir(runtimeDir_).filePath(QStringLiteral("sway.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return QStringLiteral("could not write sway's config");
        f.write("xwayland force\noutput HEADLESS-1 mode 1280x800\nexec /usr/bin/env\n");
        f.close();
        QProcessEnvironment env = ownEnvironment();
        env.insert("HOME", runtimeDir_);
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_RENDERER", "pixman");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        const QStringList asUser{QStringLiteral("--reuid=%1").arg(swayUser), QStringLiteral("--regid=%1").arg(swayUser),
                                 QStringLiteral("--clear-groups")};
        compositor_ = std::make_unique<QProcess>();
        compositor_->setProcessEnvironment(env);
        const bool root = ::getuid() == 0;
        startInGroup(*compositor_, root ? setpriv : sway,
                     (root ? asUser + QStringList{sway} : QStringList{}) << QStringLiteral("-c") << config);
        if (!compositor_->waitForStarted(10000))
            return QStringLiteral("sway did not start: %1").arg(compositor_->errorString());
        if (const auto why = waitForSessionProgram())
            return why;
        return root ? letRootIn(asUser) : std::nullopt;
    }

    // On sway a virtual keyboard of wtype's, held for the session's life. (GNOME's shell stays in
    // its overview, which holds the keys, so no window is marked active there until a suite asks
    // for a person's desk: gnomeAtTheDesk.)
    std::optional<QString> plugKeyboard()
    {
        if (kind_ != Compositor::sway)
            return std::nullopt;
        const QString wtype = QStandardPaths::findExecutable(QStringLiteral("wtype"));
        if (wtype.isEmpty())
            return QStringLiteral("needs wtype (scripts/setup installs it)");
        QProcess& p
            = run(QStringLiteral("keyboard"), wtype,
                  {QStringLiteral("-s"), QStringLiteral("86400000"), QStringLiteral("-k"), QStringLiteral("Shift_L")});
        if (!p.waitForStarted(5000))
            return QStringLiteral("wtype did not start");
        return std::nullopt;
    }

    // PipeWire's daemon alone (no session manager, no devices), ready when its socket is there.
    std::optional<QString> startPipewire()
    {
        const QString pipewire = QStandardPaths::findExecutable(QStringLiteral("pipewire"));
        if (pipewire.isEmpty())
            return QStringLiteral("needs pipewire (scripts/setup installs it)");
        QProcess& p = run(QStringLiteral("pipewire"), pipewire, {});
        const QString socket = QDir(runtimeDir_).filePath(QStringLiteral("pipewire-0"));
        if (!x11test::waitFor([&] { return QFileInfo::exists(socket) || p.state() == QProcess::NotRunning; },
                              x11test::startMs)
            || !QFileInfo::exists(socket))
            return QStringLiteral("pipewire did not start: %1").arg(said(QStringLiteral("pipewire")).right(1500));
        return std::nullopt;
    }

    // KDE's portal backend on the compositor, then the portal in front of it; each is ready
    // when its name is on the bus.
    std::optional<QString> startPortals()
    {
        QProcessEnvironment kde;
        kde.insert("QT_QPA_PLATFORM", "wayland");
        return startPortals(kdePortalPath, QStringLiteral("kde"), kde);
    }
    // The desktop's portal backend (its bus name ends in `backend`), then the portal.
    std::optional<QString> startPortals(const QString& backendPath, const QString& backend,
                                        const QProcessEnvironment& extra = {})
    {
        if (!QFile::exists(portalPath) || !QFile::exists(backendPath))
            return QStringLiteral("needs xdg-desktop-portal and %1 (scripts/setup installs them)")
                .arg(QFileInfo(backendPath).fileName());
        const QString name = QStringLiteral("portal-") + backend;
        run(name, backendPath, {}, extra);
        if (!waitForName(QStringLiteral("org.freedesktop.impl.portal.desktop.") + backend, name))
            return QStringLiteral("%1 did not come up: %2")
                .arg(QFileInfo(backendPath).fileName(), read(programs_[name].get()).right(1500));
        // The portal knows only this desktop's backends: with every installed one it offers a
        // GNOME or sway client KDE's backend for what its own desktop lacks (the shortcuts, the
        // keyboard), which no user of that desktop alone has.
        QProcessEnvironment portalEnv;
        if (kind_ != Compositor::kwin) {
            const QString portals = home_.filePath(QStringLiteral("portals"));
            QDir().mkpath(portals);
            const QDir installed(QStringLiteral("/usr/share/xdg-desktop-portal/portals"));
            for (const QString& file : installed.entryList({QStringLiteral("*.portal")}, QDir::Files))
                if (file.startsWith(backend) || file == QLatin1String("gtk.portal"))
                    QFile::copy(installed.filePath(file), QDir(portals).filePath(file));
            portalEnv.insert("XDG_DESKTOP_PORTAL_DIR", portals);
        }
        run(QStringLiteral("portal"), portalPath, {QStringLiteral("-r")}, portalEnv);
        if (!waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("portal")))
            return QStringLiteral("xdg-desktop-portal did not come up: %1")
                .arg(read(programs_[QStringLiteral("portal")].get()).right(1500));
        return std::nullopt;
    }

    bool waitForName(const QString& name, const QString& program)
    {
        QDBusConnection c = bus();
        return x11test::waitFor(
                   [&] {
                       const auto it = programs_.find(program);
                       return c.interface()->isServiceRegistered(name).value()
                              || (it != programs_.end() && it->second->state() == QProcess::NotRunning);
                   },
                   x11test::startMs)
               && c.interface()->isServiceRegistered(name).value();
    }

    QString connectionName() const
    {
        return QStringLiteral("zephle-test-wayland-") + QFileInfo(runtimeDir_).fileName();
    }

    static QString read(QProcess* p)
    {
        if (!p)
            return {};
        return QString::fromUtf8(p->readAllStandardError() + p->readAllStandardOutput());
    }
    // Each program leads a process group of its own, which what it starts stays in (the bus's
    // services started on demand: KDE's plasma_waitforname, behind the notifications' name,
    // outlived the suite; a compositor's XWayland), so the whole group is ended with it.
    void startInGroup(QProcess& p, const QString& program, const QStringList& args)
    {
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
        p.start(program, args);
        if (p.waitForStarted(10000) && p.processId() > 0)
            groups_.push_back(pid_t(p.processId()));
    }
    static void endGroup(pid_t group)
    {
        if (group <= 0 || ::kill(-group, SIGTERM) != 0)
            return;
        if (!x11test::waitFor([&] { return ::kill(-group, 0) != 0; }, 5000))
            ::kill(-group, SIGKILL);
    }
    static void end(QProcess& p)
    {
        const pid_t group = pid_t(p.processId());
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
        endGroup(group);
    }

    Compositor kind_ = Compositor::kwin;
    bool started_ = false;
    std::optional<QString> failed_;
    QTemporaryDir home_, runtime_;
    QString runtimeDir_, busAddress_, systemBusAddress_, waylandDisplay_, x11Display_, xauthority_, swaySocket_;
    std::unique_ptr<QProcess> bus_, systemBus_, compositor_;
    atspitest::Buses buses_;
    std::map<QString, std::unique_ptr<QProcess>> programs_;
    std::vector<pid_t> groups_; // of every program started
    QString remoteSession_, compositorSaid_, mutterSession_;
    std::map<QString, QString> said_;
};

// A suite on one compositor: each test skips with the session's reason when it cannot start,
// and the session ends with the suite.
template <Compositor kind> class Test : public ::testing::Test {
protected:
    static inline std::unique_ptr<Session> session;

    void SetUp() override
    {
        // Each of these starts a whole desktop: they run in their own CTest entries
        // (zephle_wayland_test), not among a test binary's quick cases.
        if (qEnvironmentVariableIsEmpty("ZEPHLE_WAYLAND_TESTS"))
            GTEST_SKIP() << "starts a Wayland desktop: CTest runs these through zephle_wayland_test";
        if (!session)
            session = std::make_unique<Session>();
        if (const std::optional<QString> skip = session->start(kind))
            GTEST_SKIP() << qPrintable(*skip);
    }
    static void TearDownTestSuite() { session.reset(); }
};

// What a Wayland-native mousepad runs with: GDK_BACKEND=wayland, no X display to fall back on,
// its own settings kept in `home`.
inline QProcessEnvironment mousepadEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env;
    env.insert("GDK_BACKEND", "wayland");
    env.insert("DISPLAY", "");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("GSETTINGS_BACKEND", "memory");
    env.insert("LANG", "C.UTF-8");
    return env;
}

// A Wayland-native mousepad on the session with an empty file, a process of its own; none
// when mousepad is not installed.
inline QProcess* startMousepad(Session& s, const QTemporaryDir& home)
{
    const QString mousepad = QStandardPaths::findExecutable(QStringLiteral("mousepad"));
    if (mousepad.isEmpty())
        return nullptr;
    const QString file = home.filePath("notes.txt");
    QFile(file).open(QIODevice::WriteOnly);
    return &s.run(QStringLiteral("mousepad"), mousepad, {QStringLiteral("--disable-server"), file},
                  mousepadEnvironment(home));
}

// The first multi-line text of the process's focused window on the accessibility bus (an editor's
// text view, a page's <textarea>), if it shows one yet.
inline std::optional<platform::AxElement> firstTextArea(platform::Accessibility& ax, qint64 pid)
{
    const platform::AxResult w = ax.attribute(ax.application(pid), QStringLiteral("AXFocusedWindow"));
    if (const platform::AxElement* window = w.get<platform::AxElement>())
        for (const platform::AxNode& n : ax.snapshot(*window, {QStringLiteral("AXRole")}, 3000))
            if (n.values.value(0).string() == QLatin1String("AXTextArea"))
                return n.element;
    return std::nullopt;
}

// Our clipboard in an X client of its own on the session (tests/fixtures/clipboard_peer), holding
// `words` once it says it copied them; none, with what it said in `why`, when it does not. It
// pastes with the app's paste key when written "paste".
inline QProcess* clipboardPeerWith(Session& s, const QString& name, const QString& words, QString* why)
{
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("WAYLAND_DISPLAY", s.runtimeDir() + u'/' + s.waylandDisplay());
    QProcess& peer = s.run(name, support::clipboardPeer(), {}, env);
    if (x11test::waitFor([&] { return s.said(name).contains("ready ok"); })) {
        peer.write("copy " + words.toUtf8() + "\n");
        if (x11test::waitFor([&] { return s.said(name).contains("copied "); }))
            return &peer;
    }
    if (why)
        *why = s.said(name);
    return nullptr;
}

// Waits until a program's focused window shows on the session's accessibility bus, as the
// product reads it: the app is up and drawn.
inline bool waitForAccessibleWindow(Session& s, qint64 pid)
{
    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    return x11test::waitFor([&] { return ax.attribute(ax.application(pid), QStringLiteral("AXFocusedWindow")).ok(); },
                            x11test::startMs);
}

// Whether a process owns an application on the session's accessibility bus, as the registry
// lists them, window or none.
inline bool onTheAccessibilityBus(Session& s, qint64 pid)
{
    QDBusConnection c = s.accessibilityBus()->connection();
    const QDBusMessage apps = c.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                                    QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                                    QStringLiteral("org.a11y.atspi.Accessible"),
                                                                    QStringLiteral("GetChildren")),
                                     QDBus::Block, 5000);
    if (apps.type() != QDBusMessage::ReplyMessage || apps.arguments().isEmpty())
        return false;
    for (const platform::lnx::AtspiRef& app : platform::lnx::atspi::readRefs(apps.arguments().first()))
        if (c.interface()->servicePid(app.bus).value() == uint(pid))
            return true;
    return false;
}

// The button titled `title` among the shell's own accessible elements; null while there is none.
inline platform::AxElement shellButton(Session& s, const QString& title)
{
    platform::lnx::AtspiApps apps(s.accessibilityBus(), 0);
    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    const auto all = apps.apps();
    if (!all)
        return {};
    for (auto it = all->constBegin(); it != all->constEnd(); ++it) {
        if (it.value() != QLatin1String("gnome-shell"))
            continue;
        for (const platform::AxNode& n :
             ax.snapshot(ax.application(it.key()), {QStringLiteral("AXRole"), QStringLiteral("AXTitle")}, 5000, {}))
            if (n.values.value(0).string() == QLatin1String("AXButton") && n.values.value(1).string() == title)
                return n.element;
    }
    return {};
}

// GNOME's settings daemon for the media keys and custom shortcuts: a GTK program with no window,
// on the accessibility bus all the same, as in every GNOME session. None when it is not installed
// or does not show on the bus.
inline QProcess* startMediaKeys(Session& s, const QProcessEnvironment& extra = {})
{
    const QString mediaKeys = QStringLiteral("/usr/libexec/gsd-media-keys");
    if (!QFile::exists(mediaKeys))
        return nullptr;
    QProcess& p = s.run(QStringLiteral("media-keys"), mediaKeys, {}, extra);
    if (!x11test::waitFor([&] { return onTheAccessibilityBus(s, p.processId()); }, x11test::startMs))
        return nullptr;
    return &p;
}

using KwinTest = Test<Compositor::kwin>;
using WestonTest = Test<Compositor::weston>;
using GnomeTest = Test<Compositor::gnome>;
using SwayTest = Test<Compositor::sway>;

// GNOME as a person has it (gnomeAtTheDesk): a keyboard, and the overview closed; each suite a
// desktop of its own.
class GnomeDeskTest : public GnomeTest {
protected:
    void SetUp() override
    {
        GnomeTest::SetUp();
        if (IsSkipped())
            return;
        QString why;
        ASSERT_TRUE(session->gnomeAtTheDesk(&why)) << qPrintable(why);
    }
};

} // namespace waylandtest
