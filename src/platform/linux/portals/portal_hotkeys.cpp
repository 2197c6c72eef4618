/*
 * Binds the app's shortcuts through the desktop portal's GlobalShortcuts interface and turns its
 * signals into pressed and released. bind() gathers the wanted keys, and one round for them starts
 * when control is back in the event loop: a session is created if there is none, its shortcuts are
 * listed, and binding is asked for only when a wanted key is missing from the known triggers. A
 * key new to an open session has that session closed and created again first. Each round raises
 * generation_, by which late answers to listing and binding are told apart and dropped.
 */
#include "platform/linux/portals/portal_hotkeys.h"

#include "platform/linux/portals/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace platform::lnx {

namespace {

// One shortcut as the portal passes it: (s id, a{sv} properties).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes the D-Bus structure (sa{sv}); the reading operator below must take the fields in the same
// order.
QDBusArgument& operator<<(QDBusArgument& a, const PortalShortcut& s)
{
    a.beginStructure();
    a << s.id << s.properties;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, PortalShortcut& s)
{
    a.beginStructure();
    a >> s.id >> s.properties;
    a.endStructure();
    return a;
}

} // namespace
} // namespace platform::lnx

// The macro has to stand at global scope and before the type is first put in a QVariant, so the
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(platform::lnx::PortalShortcut)

namespace platform::lnx {

namespace {

QList<PortalShortcut> portalShortcuts(const QList<Hotkey>& keys)
{
    QList<PortalShortcut> list;
    for (const Hotkey& k : keys) {
        PortalShortcut s{k.id, {{QStringLiteral("description"), k.description}}};
        // Without a preferred trigger the property is left out instead of being sent empty.
        if (!k.preferredTrigger.isEmpty())
            s.properties.insert(QStringLiteral("preferred_trigger"), k.preferredTrigger);
        list << s;
    }
    return list;
}

// QtDBus leaves a structure nested in a map as an undecoded QDBusArgument, which is read here; a
// missing or different value gives an empty list.
QList<PortalShortcut> shortcutsIn(const QVariant& v)
{
    QList<PortalShortcut> list;
    if (v.canConvert<QDBusArgument>())
        v.value<QDBusArgument>() >> list;
    return list;
}

void registerTypes()
{
    static const bool once = [] {
        // The signals' slots take these: QtDBus finds a slot only for types already registered.
        qRegisterMetaType<QDBusObjectPath>();
        qRegisterMetaType<QDBusArgument>();
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(once);
}

// A connection is known by its name, so a second object for the same address gets the one already
// open.
QDBusConnection busAt(const QString& address)
{
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("zephle-hotkeys-") + address);
}

} // namespace

PortalHotkeys::PortalHotkeys(QString sessionAddress) : bus_(busAt(sessionAddress))
{
    registerTypes();
    if (!bus_.isConnected())
        return;
    // The subscription is not limited to one session, so each slot compares the session's path
    // with ours.
    const auto watch = [this](const char* name, const char* slot) {
        bus_.connect(PortalRequest::service, PortalRequest::path, interface, QLatin1String(name), this, slot);
    };
    watch("Activated", SLOT(activated(QDBusObjectPath, QString)));
    watch("Deactivated", SLOT(deactivated(QDBusObjectPath, QString)));
    watch("ShortcutsChanged", SLOT(shortcutsChanged(QDBusObjectPath, QDBusArgument)));
}

// Sends the Close without waiting for an answer, so destruction does not hang on a slow portal.
PortalHotkeys::~PortalHotkeys()
{
    if (!session_.isEmpty())
        bus_.asyncCall(QDBusMessage::createMethodCall(PortalRequest::service, session_,
                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                      QStringLiteral("Close")));
}

void PortalHotkeys::setState(State s, const QString& why)
{
    // Repeating the same state with the same reason neither logs nor signals.
    if (s == state_ && why == why_)
        return;
    // Both fields are set before the signal, so a slot that reads them sees the new state.
    state_ = s;
    why_ = why;
    if (s == State::unavailable || s == State::refused)
        qInfo("platform: desktop shortcuts not available (%s)", qPrintable(why));
    emit stateChanged();
}

// Sorts a failure by the text of its message, which ask() puts in the results. The bus's "The name
// org.freedesktop.portal.Desktop was not provided by any .service files" meets the first test,
// which wants the service's name and the complaint together. A text that no test knows is passed
// on with the step that failed.
void PortalHotkeys::unavailable(const QVariantMap& results, const QString& step)
{
    const QString message = results.value(QStringLiteral("message")).toString();
    if (message.contains(QLatin1String("org.freedesktop.portal.Desktop"))
        && (message.contains(QLatin1String("not provided")) || message.contains(QLatin1String("ServiceUnknown"))))
        setState(State::unavailable, QStringLiteral("this desktop has no portal for apps' shortcuts (no "
                                                    "xdg-desktop-portal on the session bus)"));
    else if (message.contains(QLatin1String("No such interface")) || message.contains(QLatin1String("No such method"))
             || message.contains(QLatin1String("UnknownMethod")) || message.contains(QLatin1String("UnknownInterface")))
        setState(State::unavailable, QStringLiteral("this desktop's portal has no GlobalShortcuts (KDE Plasma 5.27 "
                                                    "and GNOME 48 have it)"));
    else if (message.startsWith(QLatin1String("no answer")))
        setState(State::unavailable, QStringLiteral("the desktop's portal did not answer"));
    else if (!message.isEmpty())
        setState(State::unavailable, QStringLiteral("the desktop's portal refused to %1: %2").arg(step, message));
    else
        setState(State::unavailable, QStringLiteral("the desktop's portal could not %1").arg(step));
}

void PortalHotkeys::ask(const QString& method, const QVariantList& args, const QVariantMap& options, int timeoutMs,
                        std::function<void(uint, const QVariantMap&)> done)
{
    // The answer may come after this object is gone; the guarded pointer is then null and done,
    // which uses the object, is not called.
    const QPointer<PortalHotkeys> self(this);
    PortalRequest::ask(bus_, interface, method, args, options, timeoutMs,
                       [self, done = std::move(done)](const PortalRequest::Answer& a) {
                           if (!self)
                               return;
                           QVariantMap results = a.results;
                           // Puts the error's text among the results, so the callbacks and
                           // unavailable() need only the one map.
                           if (!a.error.isEmpty())
                               results.insert(QStringLiteral("message"), a.error);
                           done(a.response, results);
                       });
}

// Merges the keys into wanted_ by id: with a and b wanted, binding an unchanged b and a new c adds
// only c. A key whose id is known but whose content differs replaces the old one, and a call that
// changes nothing asks nothing.
void PortalHotkeys::bind(const QList<Hotkey>& keys)
{
    bool changed = false;
    for (const Hotkey& k : keys) {
        const auto same = std::find_if(wanted_.begin(), wanted_.end(), [&k](const Hotkey& w) { return w.id == k.id; });
        if (same == wanted_.end())
            wanted_ << k;
        else if (*same != k)
            *same = k;
        else
            continue;
        changed = true;
    }
    if (!bus_.isConnected()) {
        setState(State::unavailable, QStringLiteral("no session bus, so no portal for apps' shortcuts"));
        return;
    }
    // Once the portal is unavailable, new keys are recorded but not asked for. A refusal does not
    // stop here, so a changed list puts the question again.
    if (!changed || state_ == State::unavailable || asked_)
        return;
    // The others asked for in this turn go in the same question.
    asked_ = true;
    QTimer::singleShot(0, this, [this] {
        asked_ = false;
        // From here on, answers to an earlier round's listing or binding are ignored, since they
        // may not cover the keys wanted now.
        ++generation_;
        setState(State::asking);
        if (creating_)
            return; // its answer lists what is wanted by then
        // Only an id that was not sent with the session needs a new session. If a and b were sent,
        // adding c reopens it, while a change to a alone goes to list().
        if (session_.isEmpty())
            createSession();
        else if (std::any_of(wanted_.begin(), wanted_.end(),
                             [this](const Hotkey& k) { return !givenAtStart_.contains(k.id); }))
            reopenSession();
        else
            list();
    });
}

// Shortcuts asked for after the session began: KDE Plasma 5 takes shortcuts only with a new
// session, so the old one is closed and the same token opened again with all of them.
void PortalHotkeys::reopenSession()
{
    // Set before the Close goes out, so a round that starts during the wait does not create a
    // second session.
    creating_ = true;
    // Emptied at once, so signals still arriving from the old session match nothing.
    const QString old = std::exchange(session_, QString());
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(PortalRequest::service, old,
                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                      QStringLiteral("Close")),
                       5000),
        this);
    // Goes on whether the Close succeeded, failed or ran out its five seconds.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        createSession();
    });
}

// KDE Plasma 5 takes the shortcuts with the session and binds them to their preferred keys at
// once, keeping them under the session's token, so the token is the same at every start.
void PortalHotkeys::createSession()
{
    creating_ = true;
    // Notes which ids go out with this request, as wanted_ may grow before the answer is in.
    givenAtStart_.clear();
    for (const Hotkey& k : wanted_)
        givenAtStart_.insert(k.id);
    ask(QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), sessionToken},
         {QStringLiteral("shortcuts"), QVariant::fromValue(portalShortcuts(wanted_))}},
        callMs, [this](uint code, const QVariantMap& results) {
            creating_ = false;
            if (code != success) {
                unavailable(results, QStringLiteral("open a shortcuts session"));
                return;
            }
            session_ = results.value(QStringLiteral("session_handle")).toString();
            if (session_.isEmpty()) {
                setState(State::unavailable, QStringLiteral("the desktop's portal opened no shortcuts session"));
                return;
            }
            // Keys bound during the wait were not in the request: if a was sent and c came
            // meanwhile, the session is reopened with both. This repeats until an answer finds
            // nothing new.
            if (std::any_of(wanted_.begin(), wanted_.end(),
                            [this](const Hotkey& k) { return !givenAtStart_.contains(k.id); }))
                reopenSession();
            else
                list();
        });
}

// What the desktop has already bound for us is kept as it is: asking again would put the
// approval in front of the user at every start.
void PortalHotkeys::list()
{
    const quint64 g = generation_;
    ask(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(session_))}, {}, callMs,
        [this, g](uint code, const QVariantMap& results) {
            if (g != generation_)
                return;
            // A failed listing is not reported: the known triggers stay, and if a key is missing
            // among them the binding that follows reports its own failure.
            if (code == success)
                take(results);
            // One missing key is enough to ask, and the request then carries the whole list.
            for (const Hotkey& k : wanted_)
                if (!triggers_.contains(k.id)) {
                    bindMissing();
                    return;
                }
            setState(State::bound);
        });
}

// Sends all the wanted keys, not just the missing ones, and waits up to answerMs where the other
// requests wait callMs.
void PortalHotkeys::bindMissing()
{
    const quint64 g = generation_;
    // Newer portals put the question to the user here, who may take a while to answer.
    ask(QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(portalShortcuts(wanted_)), QString()}, {},
        answerMs, [this, g](uint code, const QVariantMap& results) {
            if (g != generation_)
                return;
            // A user's no is kept apart from a portal that failed: it gives refused, which lets a
            // later bind() ask again, where unavailable does not.
            if (code == cancelled) {
                setState(State::refused, QStringLiteral("the shortcuts were declined in the desktop's question"));
                return;
            }
            if (code != success) {
                unavailable(results, QStringLiteral("bind the shortcuts"));
                return;
            }
            take(results);
            setState(State::bound);
        });
}

// Adds to the known triggers without clearing them. The id's presence is what list() tests, so a
// shortcut with an empty description still counts as bound.
void PortalHotkeys::take(const QVariantMap& results)
{
    for (const PortalShortcut& s : shortcutsIn(results.value(QStringLiteral("shortcuts"))))
        triggers_.insert(s.id, s.properties.value(QStringLiteral("trigger_description")).toString());
}

void PortalHotkeys::activated(const QDBusObjectPath& session, const QString& id)
{
    // A D-Bus object path is not empty, so nothing matches while no session is open.
    if (session.path() == session_)
        emit pressed(id);
}

void PortalHotkeys::deactivated(const QDBusObjectPath& session, const QString& id)
{
    if (session.path() == session_)
        emit released(id);
}

void PortalHotkeys::shortcutsChanged(const QDBusObjectPath& session, const QDBusArgument& shortcuts)
{
    if (session.path() != session_)
        return;
    QList<PortalShortcut> list;
    shortcuts >> list;
    // Unlike take(), this replaces the table, so an id the signal leaves out loses its trigger.
    triggers_.clear();
    for (const PortalShortcut& s : list)
        triggers_.insert(s.id, s.properties.value(QStringLiteral("trigger_description")).toString());
    // Emitted directly, because the state and its reason are the same as before and setState()
    // would stay silent about the new triggers.
    emit stateChanged();
}

} // namespace platform::lnx
