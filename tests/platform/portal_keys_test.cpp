// The keys' approval kept between starts, against a RemoteDesktop portal of version 2 of our own
// on a private session bus: the first start asks to keep it (persist_mode 2) and keeps the token
// the portal hands back in a file of the user's alone, never in the log; the next start gives it
// back and keeps the new one. KDE Plasma 5.27's real portal is version 1, which has no token:
// wayland_portals checks that path.
#include "platform/linux/portals/portal_keys.h"
#include "platform/linux/portals/portal_request.h"
#include "support/atspi_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A session bus of the test's own.
class KeysBus {
public:
    std::optional<QString> start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("needs dbus-daemon (scripts/setup installs it)");
        daemon_.start(daemon,
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!x11test::waitFor([&] { return daemon_.canReadLine(); }, x11test::startMs))
            return QStringLiteral("the session bus did not start");
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return std::nullopt;
    }
    ~KeysBus()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
    }
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QString address_;
};

// The desktop's RemoteDesktop portal at version 2: each request answers at once, granted, and
// each start hands out a new restore token ("token-1", "token-2", ...). What the client sent
// with SelectDevices and the keys it sent are kept.
class FakeRemoteDesktop final : public QDBusVirtualObject {
public:
    explicit FakeRemoteDesktop(QDBusConnection bus) : bus_(std::move(bus)) {}

    QList<QVariantMap> selected;
    QList<int> keysyms;
    int started = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override
    {
        const QString method = m.member();
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && method == QLatin1String("Get")) {
            const bool ours
                = m.arguments().value(0).toString() == QLatin1String("org.freedesktop.portal.RemoteDesktop");
            bus_.send(ours ? m.createReply(QVariant::fromValue(QDBusVariant(uint(2))))
                           : m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), {}));
            return true;
        }
        if (m.interface() != QLatin1String("org.freedesktop.portal.RemoteDesktop"))
            return false;
        if (method == QLatin1String("NotifyKeyboardKeysym")) {
            keysyms << m.arguments().value(2).toInt();
            bus_.send(m.createReply());
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().last());
        QVariantMap results;
        if (method == QLatin1String("CreateSession")) {
            results.insert(QStringLiteral("session_handle"),
                           QStringLiteral("/org/freedesktop/portal/desktop/session/fake/%1")
                               .arg(options.value(QStringLiteral("session_handle_token")).toString()));
        } else if (method == QLatin1String("SelectDevices")) {
            selected << options;
        } else if (method == QLatin1String("Start")) {
            results.insert(QStringLiteral("devices"), uint(1));
            results.insert(QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(++started));
        } else {
            return false;
        }
        QString sender = m.service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << uint(0) << results;
        bus_.send(response);
        return true;
    }

private:
    QDBusConnection bus_;
};

bool keysGranted(platform::lnx::PortalKeys& keys)
{
    std::optional<bool> answer;
    keys.start([&](bool g) { answer = g; });
    x11test::waitFor([&] { return answer.has_value(); });
    return answer.value_or(false);
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(PortalKeys, AVersionTwoPortalsTokenIsKeptForTheUserAloneAndGivenBackAtTheNextStart)
{
    KeysBus bus;
    if (const auto why = bus.start())
        GTEST_SKIP() << qPrintable(*why);
    QDBusConnection portalBus = bus.connect(QStringLiteral("zephle-test-fake-portal"));
    FakeRemoteDesktop portal(portalBus);
    ASSERT_TRUE(portalBus.registerVirtualObject(QLatin1String(platform::lnx::PortalRequest::path), &portal));
    ASSERT_TRUE(portalBus.registerService(QLatin1String(platform::lnx::PortalRequest::service)));

    QTemporaryDir home;
    const QString tokenFile = home.filePath(QStringLiteral("state/zephle/remote-desktop-restore-token"));
    atspitest::PlatformLines lines;
    {
        platform::lnx::PortalKeys first(bus.connect(QStringLiteral("zephle-test-keys-1")), tokenFile);
        ASSERT_TRUE(keysGranted(first)) << qPrintable(first.why());
        EXPECT_TRUE(first.post({platform::MacKey::v, platform::ModifierFlag::command, true}));
        EXPECT_TRUE(x11test::waitFor([&] { return portal.keysyms.size() == 2; }));
    }
    ASSERT_EQ(portal.selected.size(), 1);
    EXPECT_EQ(portal.selected[0].value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_FALSE(portal.selected[0].contains(QStringLiteral("restore_token")));
    EXPECT_EQ(fileText(tokenFile), QStringLiteral("token-1"));
    EXPECT_EQ(QFileInfo(tokenFile).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    {
        platform::lnx::PortalKeys later(bus.connect(QStringLiteral("zephle-test-keys-2")), tokenFile);
        ASSERT_TRUE(keysGranted(later)) << qPrintable(later.why());
    }
    ASSERT_EQ(portal.selected.size(), 2);
    EXPECT_EQ(portal.selected[1].value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_EQ(portal.selected[1].value(QStringLiteral("restore_token")).toString(), QStringLiteral("token-1"));
    // The portal's tokens are for one use: the new one replaces it.
    EXPECT_EQ(fileText(tokenFile), QStringLiteral("token-2"));
    EXPECT_EQ(lines.count(QStringLiteral("token-")), 0) << qPrintable(lines.lines().join(u'\n'));
    EXPECT_EQ(lines.count(QStringLiteral("keys into other apps go through the desktop's remote desktop portal")), 2);
}

// What someone else may leave in the token's place is met as every stored file's place is: a
// named pipe never holds the first key (the read does not wait for a writer), a link is replaced
// by the token and its target left as it was, and the folder made for it is the user's alone.
TEST(PortalKeys, WhatIsLeftInTheTokensPlaceNeitherHoldsTheKeysNorIsWrittenThrough)
{
    KeysBus bus;
    if (const auto why = bus.start())
        GTEST_SKIP() << qPrintable(*why);
    QDBusConnection portalBus = bus.connect(QStringLiteral("zephle-test-fake-portal-2"));
    FakeRemoteDesktop portal(portalBus);
    ASSERT_TRUE(portalBus.registerVirtualObject(QLatin1String(platform::lnx::PortalRequest::path), &portal));
    ASSERT_TRUE(portalBus.registerService(QLatin1String(platform::lnx::PortalRequest::service)));

    QTemporaryDir home, elsewhere;
    const QString theirs = elsewhere.filePath(QStringLiteral("theirs.txt"));
    {
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs\n");
    }
    ASSERT_TRUE(
        QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const struct {
        const char* what;
        std::function<void(const QString& file)> leave;
        bool folder = true; // its folder is there before
    } cases[] = {
        {"a named pipe",
         [](const QString& file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }},
        {"a link to someone else's file", [&](const QString& file) { ASSERT_TRUE(QFile::link(theirs, file)); }},
        {"no folder yet", [](const QString&) {}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = home.filePath(QStringLiteral("state-%1/zephle").arg(++n));
        const QString tokenFile = folder + QStringLiteral("/remote-desktop-restore-token");
        ASSERT_TRUE(!c.folder || QDir().mkpath(folder));
        c.leave(tokenFile);
        // Were the read to wait for a pipe's writer, this thread opens the other end at last, so
        // the test ends and says so instead of hanging.
        std::atomic<bool> done{false}, held{false};
        std::thread watch([&] {
            for (int i = 0; i < 100 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done)
                return;
            const int fd = ::open(QFile::encodeName(tokenFile).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                held = true;
                ::close(fd);
            }
        });
        {
            platform::lnx::PortalKeys keys(bus.connect(QStringLiteral("zephle-test-keys-left-%1").arg(n)), tokenFile);
            const bool granted = keysGranted(keys);
            done = true;
            watch.join();
            EXPECT_FALSE(held) << "the read waited for the pipe's writer";
            EXPECT_TRUE(granted) << qPrintable(keys.why());
        }
        const QFileInfo token(tokenFile);
        EXPECT_TRUE(token.isFile() && !token.isSymLink());
        EXPECT_EQ(fileText(tokenFile), QStringLiteral("token-%1").arg(n));
        EXPECT_EQ(token.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        if (!c.folder) {
            EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                    | QFile::ReadUser | QFile::WriteUser
                                                                    | QFile::ExeUser)
                << "the token's folder, made for it, is the user's alone";
        }
        EXPECT_EQ(fileText(theirs), QStringLiteral("theirs\n"));
        EXPECT_EQ(QFileInfo(theirs).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    ASSERT_EQ(portal.selected.size(), 3);
    EXPECT_FALSE(portal.selected[0].contains(QStringLiteral("restore_token"))) << "a pipe holds no token";
}
