#include "base/phone/status_server.h"

#include "base/foundation/clock.h"
#include "base/foundation/notifications.h"
#include "base/foundation/wired.h"
#include "base/phone/broker.h"
#include "base/phone/http_listener.h"
#include "base/phone/phone_talk.h"
#include "base/phone/pippet.h"
#include "base/phone/status_page.h"
#include "base/phone/talk_library.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "platform/desktop.h"
#include "platform/net_info.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>

#include <algorithm>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Room for `connections` descriptors beside the application's own: the soft limit is often
// 1024 for the whole process, which the server alone would fill.
void allowDescriptors(int connections)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(connections) + 512;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

StatusServer::StatusServer(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.log)
        deps_.log = [](const QString&) {};
    if (!deps_.featureOn)
        deps_.featureOn = [](Feature) { return false; };
    if (!deps_.overlayAddress)
        deps_.overlayAddress = [] { return std::optional<QString>(); };
    if (!deps_.overlayNames)
        deps_.overlayNames = [](const std::function<void(QStringList)>& done) { done({}); };
    const auto none = [](const HttpRequest&, Done done) { done(HttpAnswer::notFound()); };
    const auto small = [](const HttpRequest&) { return HttpReader::smallBody; };
    if (!deps_.pippetBody)
        deps_.pippetBody = small;
    if (!deps_.talkBody)
        deps_.talkBody = small;
    if (!deps_.pippet)
        deps_.pippet = none;
    if (!deps_.talk)
        deps_.talk = none;
    if (!deps_.talkLibrary)
        deps_.talkLibrary = [](const QString&) { return HttpAnswer::notFound(); };
    if (!deps_.page)
        deps_.page = [] { return QByteArray(); };
    if (!deps_.statusJson)
        deps_.statusJson = [] { return QByteArray(); };
}

StatusServer::~StatusServer()
{
    if (recheck_)
        deps_.scheduler->cancel(recheck_);
}

QList<quint16> StatusServer::boundPorts() const
{
    QList<quint16> out;
    for (const HttpListener* l : listeners_)
        out.append(l->serverPort());
    return out;
}

void StatusServer::follow()
{
    if (deps_.featureOn(Feature::webStatus) || deps_.featureOn(Feature::phone))
        start();
    else
        stop();
}

HttpListener* StatusServer::listen(const QString& host, quint16 portNumber)
{
    auto* l = new HttpListener([this] { return room(); }, [this](int fd) { accepted(fd); }, this);
    l->setProxy(QNetworkProxy::NoProxy);
    // QTcpServer sets SO_REUSEADDR, which on Linux never lets two listeners share a port (a
    // second server on a port in use still fails) but keeps this server's own closed
    // connections, waiting out TIME-WAIT, from holding the port against its next start.
    // Room in the kernel's queue for a burst of connections, which wait there while the
    // server is full.
    l->setListenBacklogSize(1024);
    if (!l->open(QHostAddress(host), portNumber)) {
        delete l;
        return nullptr;
    }
    return l;
}

void StatusServer::start()
{
    if (!listeners_.isEmpty())
        return;
    overlayChanged();
    allowDescriptors(deps_.connectionLimit);
    QStringList hosts{QStringLiteral("127.0.0.1")};
    if (const auto overlay = deps_.overlayAddress())
        hosts << *overlay;
    QStringList addresses;
    for (const QString& host : hosts) {
        HttpListener* l = listen(host, deps_.port);
        if (!l) {
            deps_.log(QStringLiteral("status page: can't listen on ") + host);
            continue;
        }
        listeners_.append(l);
        // Only a host really listened on is shown: an address that cannot be reached would
        // only mislead.
        const QString shown = host == QLatin1String("127.0.0.1") ? QStringLiteral("localhost") : host;
        addresses << QStringLiteral("http://%1:%2").arg(shown).arg(l->serverPort());
    }
    if (listeners_.isEmpty())
        return;
    addresses_ = addresses;
    deps_.log(QStringLiteral("status page on ") + addresses_.join(QStringLiteral(", ")));
    emit addressesChanged();
}

void StatusServer::stop()
{
    if (listeners_.isEmpty())
        return;
    for (HttpListener* l : std::as_const(listeners_)) {
        l->shut();
        l->deleteLater();
    }
    listeners_.clear();
    addresses_.clear();
    emit addressesChanged();
}

bool StatusServer::serveAlso(quint16 portNumber)
{
    HttpListener* l = listen(QStringLiteral("127.0.0.1"), portNumber);
    if (!l)
        return false;
    extra_.append(l);
    // The serve mode is reached through the overlay network's forwarder too.
    overlayChanged();
    return true;
}

int StatusServer::room()
{
    if (const int free = deps_.connectionLimit - int(open_.size()); free > 0)
        return free;
    // Accepting runs ahead of reading: what has come in is read first, and a request that
    // arrived whole is answered and gives its place back before anyone is judged.
    const QList<QPointer<HttpConnection>> open(open_.cbegin(), open_.cend());
    for (const QPointer<HttpConnection>& c : open)
        if (c && (c->phase() == HttpConnection::Phase::head || c->phase() == HttpConnection::Phase::body))
            c->catchUp();
    if (const int free = deps_.connectionLimit - int(open_.size()); free > 0)
        return free;
    // Then the ones that have sent least for the time they have had: a slow or silent peer
    // sends a byte now and then, a client its whole request at once. Loopback is shared by
    // every local client and by the overlay network's forwarder, so no limit per address could
    // tell a flood from the phone; a place being answered is never taken.
    HttpConnection* slowest = nullptr;
    for (HttpConnection* c : std::as_const(open_)) {
        if ((c->phase() != HttpConnection::Phase::head && c->phase() != HttpConnection::Phase::body)
            || c->ageMs() < deps_.graceMs)
            continue;
        // received / age, compared without dividing; of two alike, the older goes
        const qint64 mine = c->received() * (slowest ? slowest->ageMs() : 0);
        const qint64 theirs = slowest ? slowest->received() * c->ageMs() : 0;
        if (!slowest || mine < theirs || (mine == theirs && c->ageMs() > slowest->ageMs()))
            slowest = c;
    }
    // One for the one newcomer taken; the next notice of the queue makes room for the next.
    if (slowest)
        slowest->drop(); // leaves open_ as it finishes
    if (const int free = deps_.connectionLimit - int(open_.size()); free > 0)
        return free;
    // Every place is young or being answered: newcomers wait in the kernel's queue until one
    // comes free or the young ones have had their time.
    if (!recheck_)
        recheck_ = deps_.scheduler->after(deps_.graceMs, [this] {
            recheck_ = 0;
            resumeListeners();
        });
    return 0;
}

void StatusServer::resumeListeners()
{
    for (HttpListener* l : std::as_const(listeners_))
        l->resume();
    for (HttpListener* l : std::as_const(extra_))
        l->resume();
}

namespace {
// The latest connections taken before their request came, read again as the next ones are
// taken: a client still writing its request has it in a moment later, a silent peer leaves
// the list as newer ones come.
constexpr qsizetype kFresh = 16;

bool waitsForItsFirstBytes(const HttpConnection* c)
{
    return c && c->phase() == HttpConnection::Phase::head && c->received() == 0;
}
} // namespace

void StatusServer::readFresh()
{
    // Its notice would come only at the next turn of the event loop, after every newcomer
    // taken meanwhile has been answered: the earlier client is answered first.
    const QList<QPointer<HttpConnection>> fresh = std::exchange(fresh_, {});
    for (const QPointer<HttpConnection>& c : fresh) {
        if (!waitsForItsFirstBytes(c))
            continue;
        c->catchUp();
        if (waitsForItsFirstBytes(c))
            fresh_.append(c);
    }
}

void StatusServer::accepted(int fd)
{
    readFresh();
    HttpConnection::Deps cd;
    cd.scheduler = deps_.scheduler;
    cd.headMs = deps_.headMs;
    cd.idleMs = deps_.idleMs;
    cd.bodyLimit = [this](const QByteArray& head) { return bodyLimit(HttpRequest::parse(head, {})); };
    cd.refusal = [this](const QByteArray& head) { return refusal(HttpRequest::parse(head, {})); };
    auto* c = new HttpConnection(
        fd, std::move(cd), [this](HttpRequest r, Done done) { route(r, std::move(done)); }, this);
    open_.append(c);
    // A place is held until the answer is out, not until the peer has seen the close: a
    // client asking again at once must not find its own last connection in the way.
    connect(c, &HttpConnection::answered, this, [this, c] { released(c); });
    connect(c, &HttpConnection::finished, this, [this, c] {
        released(c);
        closed_.append(c);
        if (closed_.size() == 1)
            QMetaObject::invokeMethod(this, &StatusServer::reap, Qt::QueuedConnection);
    });
    c->start();
    if (waitsForItsFirstBytes(c)) {
        fresh_.append(c);
        if (fresh_.size() > kFresh)
            fresh_.removeFirst();
    }
}

void StatusServer::reap()
{
    const QList<HttpConnection*> closed = std::exchange(closed_, {});
    qDeleteAll(closed);
}

void StatusServer::released(HttpConnection* c)
{
    // A listener that found no room (or no descriptor) takes what waits in its queue again.
    if (open_.removeOne(c))
        resumeListeners();
}

qint64 StatusServer::bodyLimit(const HttpRequest& r) const
{
    if (!hostAllowed(r.host) || !deps_.featureOn(Feature::phone))
        return HttpReader::smallBody;
    if (r.path.startsWith(QLatin1String("/pippet/")))
        return deps_.pippetBody(r);
    if (r.path == QLatin1String("/talk") || r.path.startsWith(QLatin1String("/talk/")))
        return deps_.talkBody(r);
    return HttpReader::smallBody;
}

std::optional<HttpAnswer> StatusServer::refusal(const HttpRequest& r) const
{
    const bool talk = r.path == QLatin1String("/talk") || r.path.startsWith(QLatin1String("/talk/"));
    if (!talk || !deps_.talkRefusal || !hostAllowed(r.host) || !deps_.featureOn(Feature::phone))
        return std::nullopt;
    return deps_.talkRefusal(r);
}

bool StatusServer::hostAllowed(const std::optional<QString>& host) const
{
    if (!host)
        return false;
    if (*host == QLatin1String("localhost") || *host == QLatin1String("127.0.0.1"))
        return true;
    if (const auto overlay = deps_.overlayAddress(); overlay && *host == *overlay)
        return true;
    return overlayNames_.contains(*host);
}

void StatusServer::overlayChanged()
{
    if (askingNames_)
        return;
    askingNames_ = true;
    namesAsked_.start();
    const QPointer<StatusServer> self(this);
    deps_.overlayNames([self](const QStringList& names) {
        if (!self)
            return;
        self->askingNames_ = false;
        self->overlayNames_.clear();
        for (const QString& name : names)
            if (!name.isEmpty())
                self->overlayNames_ << name.toLower();
    });
}

void StatusServer::route(const HttpRequest& r, Done done)
{
    if (!hostAllowed(r.host)) {
        // This machine's name on the overlay network may have changed since it was asked.
        if (namesAsked_.isValid() && namesAsked_.elapsed() > 60'000)
            overlayChanged();
        done(HttpAnswer::text(403, "forbidden"));
        return;
    }
    const bool phone = deps_.featureOn(Feature::phone);
    if (r.path.startsWith(QLatin1String("/pippet/"))) {
        // The phone's routes follow the phone switch and the organisation's policy like the
        // rest of the phone link: pairing must not stay open with only the status page on.
        if (phone)
            deps_.pippet(r, std::move(done));
        else
            done(HttpAnswer::notFound());
        return;
    }
    if (r.path == QLatin1String("/talk") || r.path.startsWith(QLatin1String("/talk/"))) {
        if (phone)
            deps_.talk(r, std::move(done));
        else
            done(HttpAnswer::notFound());
        return;
    }
    if (r.path.startsWith(TalkLibrary::prefix)) {
        done(phone && r.method == QLatin1String("GET") ? deps_.talkLibrary(r.path.mid(TalkLibrary::prefix.size()))
                                                       : HttpAnswer::notFound());
        return;
    }
    if (r.method != QLatin1String("GET") || !deps_.featureOn(Feature::webStatus)) {
        done(HttpAnswer::notFound());
        return;
    }
    if (r.path == QLatin1String("/") || r.path == QLatin1String("/index.html")) {
        done({200, QStringLiteral("text/html; charset=utf-8"), deps_.page()});
        return;
    }
    if (r.path == QLatin1String("/status.json")) {
        done({200, QStringLiteral("application/json"), deps_.statusJson()});
        return;
    }
    done(HttpAnswer::notFound());
}

StatusServer& StatusServer::shared()
{
    static StatusServer* instance = wired::make<StatusServer*>("StatusServer");
    return *instance;
}

void StatusServer::testServe(quint16 port, const std::function<void(const QString&)>& print)
{
    if (!shared().serveAlso(port)) {
        print(QStringLiteral("can't listen on %1").arg(port));
        return;
    }
    Pippet& pippet = Pippet::shared();
    pippet.newCode();
    print(QStringLiteral("pair code: ") + pippet.code()->value);
    // A fresh talk link for the developer, in the log with its token cut short.
    PhoneTalk::shared().logTestLinks();
    Broker::shared().start();
    foundation::Scheduler::main().after(3000, [print] {
        Pippet::shared().routes(nullptr, [print](QList<Pippet::Route> routes, std::optional<QString>) {
            if (const auto link = Pippet::shared().pairURL(routes))
                print(QStringLiteral("pair link: ") + *link);
        });
    });
}
