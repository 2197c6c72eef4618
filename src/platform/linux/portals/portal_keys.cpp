#include "platform/linux/portals/portal_keys.h"

#include "platform/linux/portals/portal_request.h"
#include "platform/replace_file.h"
#include "platform/stored_file.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>

namespace platform::lnx {

namespace {
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr uint keyboardDevice = 1;
// Kept until the user takes the approval back.
constexpr uint persistent = 2;
constexpr int callMs = 10'000;
// A key event's answer, at most: the portal answers at once once it passed the event on.
constexpr int eventMs = 2'000;

// Read as every stored file is: without blocking, a regular file only, a few bytes at most. A
// named pipe or a device left in its place would otherwise hold the GUI thread at the first key.
QString readToken(const QString& file)
{
    return QString::fromUtf8(stored::whole(file, 4096).value_or(QByteArray())).trimmed();
}

// The token lets a later start type into the user's apps without asking: the user's alone, in a
// folder of the user's alone, replaced whole (a link in its place is replaced, never written
// through) under a temporary name the sweep of interrupted writes knows.
void writeToken(const QString& file, const QString& token)
{
    if (token.isEmpty() || !makePrivateFolders(QFileInfo(file).absolutePath()))
        return;
    replaceFile(file, token.toUtf8(), 0600);
}
} // namespace

PortalKeys::PortalKeys(QDBusConnection bus, QString tokenFile, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), tokenFile_(std::move(tokenFile))
{
}

void PortalKeys::setXKeys(std::shared_ptr<Keys> keys, std::function<bool()> xFocused)
{
    xKeys_ = std::move(keys);
    xFocused_ = std::move(xFocused);
}

bool PortalKeys::post(const KeyEvent& e)
{
    if (xKeys_ && xFocused_ && xFocused_())
        return xKeys_->post(e);
    if (state_ != State::ready) {
        if (state_ == State::none) {
            qInfo("platform: keys into other apps wait for the desktop's approval (remote desktop portal); this one "
                  "was not sent");
            start();
        }
        return false;
    }
    const quint32 sym = KeyTable::keysym(e.macKeyCode);
    if (!sym)
        return false;
    quint64 flags = KeyTable::modifierOf(e.macKeyCode) ? 0 : e.flags;
    if (e.down) {
        for (const quint32 m : KeyTable::modifierKeysyms(flags))
            notify(m, true);
        notify(sym, true);
    } else {
        notify(sym, false);
        const QList<quint32> held = KeyTable::modifierKeysyms(flags);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            notify(*it, false);
    }
    return true;
}

void PortalKeys::notify(quint32 keysym, bool down)
{
    pending_.append({keysym, down});
    if (!inFlight_)
        sendNext();
}

// One event at a time, each after the portal answered the one before: sent back to back, a
// loaded desktop was seen to lose some of a chord's events (the Ctrl of Ctrl+V, then the V's
// release, which the app then repeated).
void PortalKeys::sendNext()
{
    if (pending_.isEmpty()) {
        inFlight_ = false;
        return;
    }
    inFlight_ = true;
    const auto [keysym, down] = pending_.takeFirst();
    QDBusMessage m
        = QDBusMessage::createMethodCall(QLatin1String(PortalRequest::service), QLatin1String(PortalRequest::path),
                                         remoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
    m << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << int(keysym) << uint(down ? 1 : 0);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m, eventMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        sendNext();
    });
}

void PortalKeys::start(std::function<void(bool)> done)
{
    if (done)
        waiting_ << std::move(done);
    if (state_ == State::ready || state_ == State::refused)
        return ended(state_ == State::ready);
    if (state_ == State::asking)
        return;
    state_ = State::asking;
    emit stateChanged();
    PortalRequest::version(bus_, remoteDesktop, callMs, [this](uint version) {
        if (version == 0)
            return fail(QStringLiteral("the desktop offers no remote desktop portal"));
        version_ = version;
        createSession();
    });
}

void PortalKeys::createSession()
{
    PortalRequest::ask(bus_, remoteDesktop, QStringLiteral("CreateSession"), {},
                       {{QStringLiteral("session_handle_token"), QStringLiteral("zephle")}}, callMs,
                       [this](const PortalRequest::Answer& a) {
                           if (!a.ok())
                               return fail(PortalRequest::why(a));
                           session_ = a.results.value(QStringLiteral("session_handle")).toString();
                           if (session_.isEmpty())
                               return fail(QStringLiteral("the portal made no session"));
                           bus_.connect(QLatin1String(PortalRequest::service), session_,
                                        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                                        this, SLOT(onClosed()));
                           selectDevices();
                       });
}

void PortalKeys::selectDevices()
{
    QVariantMap options{{QStringLiteral("types"), keyboardDevice}};
    if (version_ >= 2) {
        options.insert(QStringLiteral("persist_mode"), persistent);
        if (const QString token = readToken(tokenFile_); !token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    PortalRequest::ask(bus_, remoteDesktop, QStringLiteral("SelectDevices"),
                       {QVariant::fromValue(QDBusObjectPath(session_))}, options, callMs,
                       [this](const PortalRequest::Answer& a) {
                           if (!a.ok())
                               return fail(PortalRequest::why(a));
                           startSession();
                       });
}

void PortalKeys::startSession()
{
    PortalRequest::ask(
        bus_, remoteDesktop, QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {},
        approvalMs, [this](const PortalRequest::Answer& a) {
            if (!a.ok())
                return fail(a.response == 1 ? QStringLiteral("the user did not allow it") : PortalRequest::why(a));
            if (!(a.results.value(QStringLiteral("devices")).toUInt() & keyboardDevice))
                return fail(QStringLiteral("the portal gave no keyboard"));
            writeToken(tokenFile_, a.results.value(QStringLiteral("restore_token")).toString());
            state_ = State::ready;
            why_.clear();
            qInfo("platform: keys into other apps go through the desktop's remote desktop portal");
            emit stateChanged();
            ended(true);
        });
}

void PortalKeys::fail(const QString& why)
{
    why_ = QStringLiteral("keys into other apps not available: %1").arg(why);
    qInfo("platform: %s (told not sent)", qPrintable(why_));
    state_ = State::refused;
    emit stateChanged();
    ended(false);
}

void PortalKeys::ended(bool granted)
{
    const QList<std::function<void(bool)>> waiting = std::exchange(waiting_, {});
    for (const auto& w : waiting)
        w(granted);
}

void PortalKeys::onClosed()
{
    // The desktop (or the user) ended it: the next key asks again.
    session_.clear();
    state_ = State::none;
    emit stateChanged();
}

} // namespace platform::lnx
