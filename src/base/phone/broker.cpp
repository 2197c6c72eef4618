/*
 * Keeps this computer connected to a relay over a WebSocket, so that paired phones can send it
 * requests and get answers in sealed envelopes. A connection passes from challenge through ready
 * to online; then binary frames go through frame(), message() and request() to the handler in
 * deps_, and the answer returns through send(). The peers decide who may ask, and pushPolicy()
 * tells the relay after they change. start() and stop() raise epoch_ and each socket gets its own
 * generation_, so late timers and signals from an earlier connection do nothing. The watch timer
 * settles which program on this computer holds the connection.
 */
#include "base/phone/broker.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/base64url.h"
#include "base/foundation/clock.h"
#include "base/foundation/crypto.h"
#include "base/foundation/notifications.h"
#include "base/foundation/strict_json.h"
#include "base/foundation/wired.h"
#include "base/phone/broker_route.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/pippet.h"
#include "base/phone/relay_envelope.h"
#include "base/phone/relay_frame.h"
#include "base/phone/relay_holder.h"
#include "base/shell/app_name.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

namespace {

const QString brokerHolderTail = QStringLiteral(" is connected to Pathwick on this computer. Quit it to connect here.");
// What the log says of a relay that answered outside the login's script.
const QString brokerBadAnswer = QStringLiteral("bad server response");
const QString brokerAuthRequired = QStringLiteral("user authentication required");
const QString seenFileName = QStringLiteral("pathwick-seen.json");

} // namespace

Broker::Broker(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Ids of messages already handled are loaded with the peers, so a message replayed after a
    // restart of the app is still refused by message().
    peers_ = BrokerPeers::load(deps_.dir);
    if (const auto bytes = foundation::readFile(QDir(deps_.dir).filePath(seenFileName)))
        if (const auto list = foundation::stringListValue(QJsonDocument::fromJson(*bytes).array()))
            seen_.assign(*list);
    // The relay follows the phone switch and the policy: off stops it, on starts it.
    connect(&foundation::Notifications::center(), &foundation::Notifications::posted, this, [this](const QString& n) {
        if (n != Features::changedNote)
            return;
        // Without a phoneOn callback the switch counts as on. start() makes its own checks of
        // edition and address, so calling it here doesn't force a connection.
        const bool on = !deps_.phoneOn || deps_.phoneOn();
        if (!on && running_)
            stop();
        else if (on && !running_)
            start();
    });
}

Broker::~Broker()
{
    if (socket_) {
        // Cut off before the abort: a disconnected signal would otherwise run dropped() on an
        // object that is being destroyed.
        socket_->disconnect(this);
        socket_->abort();
    }
}

void Broker::log(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
}

void Broker::setStatus(const QString& s)
{
    if (s == status_)
        return;
    status_ = s;
    emit statusChanged(s);
}

void Broker::setConnected(bool c)
{
    if (c == connected_)
        return;
    connected_ = c;
    emit connectedChanged(c);
}

const std::optional<BrokerKeys>& Broker::keys()
{
    if (!keysRead_) {
        // Set before the load, so a failed read is remembered too and isn't tried again by each
        // caller.
        keysRead_ = true;
        keys_ = BrokerKeys::load(deps_.dir, deps_.log);
        if (keys_) {
            id_ = keys_->id();
            key_ = keys_->key();
        }
    }
    return keys_;
}

QString Broker::id() { return keys() ? id_ : QString(); }

QString Broker::key() { return keys() ? key_ : QString(); }

std::optional<QMap<QString, QString>> Broker::route()
{
    // Only with an address are the keys read (or made): a machine that never sets one never
    // gets a keys file.
    const QString u = url();
    if (u.isEmpty())
        return std::nullopt;
    return BrokerRoute::route(u, keys());
}

std::optional<Broker::Target> Broker::target(const QString& url)
{
    QUrl u(url);
    if (!u.isValid() || u.host().isEmpty())
        return std::nullopt;
    QString host = u.host();
    // The port is added only when the address names one, such as "name:8443". This text goes into
    // the login proof, so a change to its form changes what is signed.
    if (u.port() >= 0)
        host += u':' + QString::number(u.port());
    u.setScheme(u.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    // One trailing slash is dropped before the endpoint is added: both "/base" and "/base/" become
    // "/base/v1/connect".
    QString path = u.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    u.setPath(path + QStringLiteral("/v1/connect"));
    if (!u.isValid())
        return std::nullopt;
    return Target{u.toString(QUrl::FullyEncoded), host};
}

void Broker::start()
{
    if (deps_.editionAllows && !deps_.editionAllows())
        return;
    if (deps_.phoneOn && !deps_.phoneOn())
        return;
    if (url().isEmpty() || running_)
        return;
    // Comes before the check for another holder: when that check makes start() give up, the timer
    // is what tries again once the other program has let go.
    watch();
    if (deps_.holder.other) {
        if (const auto other = deps_.holder.other()) {
            setStatus(*other + brokerHolderTail);
            log(QStringLiteral("pathwick: %1 has it on this computer; waiting").arg(*other));
            return;
        }
    }
    if (!keys()) {
        setStatus(QStringLiteral("Can't read this computer's keys"));
        return;
    }
    // Claimed only after the keys have been read, so a computer that can't log in doesn't keep
    // others from connecting.
    if (deps_.holder.claim)
        deps_.holder.claim();
    running_ = true;
    ++epoch_;
    connectNow(epoch_);
}

void Broker::stop()
{
    if (deps_.holder.release)
        deps_.holder.release();
    running_ = false;
    // A retry already scheduled by dropped() carries the old number and will be ignored by
    // connectNow(), even if start() runs before it is due.
    ++epoch_;
    if (socket_) {
        QWebSocket* s = socket_;
        // Cleared and disconnected before the close, so that the closing isn't taken for a lost
        // connection and followed by a retry.
        socket_ = nullptr;
        s->disconnect(this);
        s->close(QWebSocketProtocol::CloseCodeGoingAway);
        s->deleteLater();
    }
    setConnected(false);
    setStatus(url().isEmpty() ? QStringLiteral("Off") : QStringLiteral("Stopped"));
}

void Broker::restart()
{
    stop();
    start();
    if (!deps_.restarted)
        return;
    // The callback waits for a later turn, outside the caller's stack, and the Broker may be gone
    // by then.
    QPointer<Broker> self(this);
    deps_.scheduler->after(0, [self] {
        if (self)
            self->deps_.restarted();
    });
}

// Gives up only the claim, so that another program can take over; the socket and running_ are left
// as they are.
void Broker::quitting()
{
    if (deps_.holder.release)
        deps_.holder.release();
}

void Broker::connectNow(quint64 epoch)
{
    // A reconnection due from before a stop and a new start finds another epoch: the newer
    // connection is left alone.
    if (!running_ || epoch != epoch_ || socket_)
        return;
    const auto t = target(url());
    // No retry is scheduled here, unlike after a lost connection.
    if (!t) {
        setStatus(QStringLiteral("Bad Pathwick address"));
        return;
    }
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    ws->setMaxAllowedIncomingMessageSize(incomingLimit);
    // Each handler below keeps the number of its own socket and is ignored once a newer one
    // exists.
    const quint64 gen = ++generation_;
    socket_ = ws;
    host_ = t->host;
    phase_ = Phase::challenge;
    setStatus(QStringLiteral("Connecting…"));
    connect(ws, &QWebSocket::textMessageReceived, this, [this, gen](const QString& text) { textMessage(gen, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, gen](const QByteArray& bytes) {
        if (gen != generation_ || !socket_)
            return;
        // Frames count only after the login. One that comes earlier breaks the expected order and
        // ends the connection, with the reason for the step it interrupted.
        if (phase_ == Phase::online)
            frame(bytes);
        else
            dropped(gen, phase_ == Phase::challenge ? brokerBadAnswer : brokerAuthRequired);
    });
    // A failure can raise both this signal and the error one below. The first to arrive clears
    // socket_ in dropped(), so the second neither logs nor schedules another retry.
    connect(ws, &QWebSocket::disconnected, this, [this, gen, ws] {
        dropped(gen, ws->error() == QAbstractSocket::UnknownSocketError
                         ? QStringLiteral("the relay closed the connection")
                         : ws->errorString());
    });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, gen, ws](QAbstractSocket::SocketError) { dropped(gen, ws->errorString()); });
    ws->open(QUrl(t->url));
}

void Broker::textMessage(quint64 gen, const QString& text)
{
    if (gen != generation_ || !socket_)
        return;
    const auto o = foundation::parseObject(text.toUtf8());
    // Text that isn't a JSON object leaves this empty: during the login that fails the check for
    // the expected type, and once online it is ignored.
    const QString t = o ? o->value(QLatin1String("t")).toString() : QString();
    switch (phase_) {
    case Phase::challenge: {
        const QJsonValue nonceText = o ? o->value(QLatin1String("nonce")) : QJsonValue();
        const auto nonce = nonceText.isString() ? base64url::decode(nonceText.toString()) : std::nullopt;
        if (t != QLatin1String("challenge") || !nonce) {
            dropped(gen, brokerBadAnswer);
            return;
        }
        if (!keys()) {
            dropped(gen, brokerAuthRequired);
            return;
        }
        const auto sig = crypto::ed25519Sign(keys_->sign, RelayEnvelope::loginProof(host_, *nonce));
        // The proof covers the host as well as the nonce, so a signature given to one relay
        // doesn't serve as a login at another.
        if (!sig) {
            dropped(gen, brokerAuthRequired);
            return;
        }
        const QJsonObject login{{QStringLiteral("t"), QStringLiteral("login")},
                                {QStringLiteral("id"), id()},
                                {QStringLiteral("sig"), base64url::encode(*sig)}};
        // The phase moves on before the login is sent, so the next text is read as the answer to
        // it.
        phase_ = Phase::ready;
        socket_->sendTextMessage(QString::fromUtf8(foundation::compactJson(login)));
        return;
    }
    case Phase::ready:
        if (t != QLatin1String("ready")) {
            dropped(gen, brokerAuthRequired);
            return;
        }
        phase_ = Phase::online;
        // Must come before pushPolicy(), which sends nothing while connected_ is false.
        setConnected(true);
        // The wait is reset here and not when the socket opens, so a relay that accepts
        // connections but refuses the login is still asked less and less often.
        retry_ = 1;
        setStatus(QStringLiteral("Connected"));
        log(QStringLiteral("pathwick: online as %1, %2 paired").arg(id().left(8)).arg(peers_.size()));
        pushPolicy();
        return;
    case Phase::online:
        if (t == QLatin1String("error")) {
            // `o` holds a value here: t could not equal "error" without a parsed object. An error
            // is only logged and the connection stays up.
            const QJsonValue e = o->value(QLatin1String("error"));
            QString said = QStringLiteral("?");
            if (e.isString())
                said = e.toString();
            else if (!e.isUndefined())
                said = QString::fromUtf8(foundation::compactJson(e));
            log(QStringLiteral("pathwick: ") + said);
        }
        return;
    }
}

void Broker::dropped(quint64 gen, const QString& why)
{
    if (gen != generation_ || !socket_)
        return;
    QWebSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    setConnected(false);
    // Pieces of half-received messages belong to the lost connection and are thrown away with it.
    parts_.clear();
    setStatus(QStringLiteral("Can't reach Pathwick; retrying"));
    log(QStringLiteral("pathwick: disconnected (%1); retry in %2 s").arg(why).arg(retry_));
    // The wait is taken before it is doubled. After a successful login, repeated failures wait 1,
    // 2, 4, 8, 16 and then 30 seconds each.
    const qint64 delay = retry_;
    retry_ = std::min<qint64>(retry_ * 2, 30);
    QPointer<Broker> self(this);
    // The epoch as it is now goes with the timer; a stop() in the meantime makes the retry void.
    const quint64 epoch = epoch_;
    deps_.scheduler->after(delay * 1000, [self, epoch] {
        if (self)
            self->connectNow(epoch);
    });
}

void Broker::pushPolicy()
{
    if (!connected_ || !socket_)
        return;
    // The whole policy is built each time, not just the changes, so a call missed while offline is
    // made up for by the one after the next login.
    QJsonArray tickets;
    const qint64 nowMs = deps_.clock ? deps_.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    for (const Code& c : deps_.codes ? deps_.codes() : QList<Code>{}) {
        // A code that expires at this very millisecond is already left out.
        if (!c.exp.isValid() || c.exp.toMSecsSinceEpoch() <= nowMs)
            continue;
        tickets.append(
            QJsonObject{{QStringLiteral("hash"), QString::fromLatin1(crypto::sha256(c.value.toUtf8()).toHex())},
                        {QStringLiteral("exp"), static_cast<qint64>(std::floor(c.exp.toMSecsSinceEpoch() / 1000.0))}});
    }
    QJsonArray allow;
    for (const QString& identity : peers_.keys())
        allow.append(identity);
    const QJsonObject policy{{QStringLiteral("t"), QStringLiteral("policy")},
                             {QStringLiteral("allow"), allow},
                             {QStringLiteral("tickets"), tickets}};
    socket_->sendTextMessage(QString::fromUtf8(foundation::compactJson(policy)));
}

void Broker::watch()
{
    // The flag is never cleared, so repeated starts share one timer. It keeps running after
    // stop(), and watchTick() decides on each turn what to do.
    if (watching_ || !deps_.scheduler)
        return;
    watching_ = true;
    QPointer<Broker> self(this);
    deps_.scheduler->every(deps_.watchMs, [self] {
        if (self)
            self->watchTick();
    });
}

void Broker::watchTick()
{
    if (deps_.editionAllows && !deps_.editionAllows())
        return;
    if (url().isEmpty())
        return;
    if (deps_.phoneOn && !deps_.phoneOn()) {
        if (running_)
            stop();
        return;
    }
    const auto other = deps_.holder.other ? deps_.holder.other() : std::nullopt;
    if (other) {
        if (running_) {
            log(QStringLiteral("pathwick: %1 has it on this computer; stepping aside").arg(*other));
            stop();
        }
        // Set after stop(), which puts its own text in the status.
        setStatus(*other + brokerHolderTail);
        return;
    }
    if (!running_)
        start();
    else if (deps_.holder.holds && !deps_.holder.holds() && deps_.holder.claim)
        deps_.holder.claim();
}

void Broker::frame(const QByteArray& bytes)
{
    const auto f = RelayFrame::parse(bytes);
    if (!f)
        return;
    const QJsonValue from = f->header.value(QLatin1String("from"));
    const QJsonValue id = f->header.value(QLatin1String("id"));
    const auto seq = foundation::integerValue(f->header.value(QLatin1String("seq")));
    if (!from.isString() || !id.isString() || !seq)
        return;
    const QJsonValue last = f->header.value(QLatin1String("last"));
    // A missing "last", or one that isn't a boolean, means that more pieces are to come.
    const bool final = last.isBool() && last.toBool();
    // Joined with the sender, so that equal ids from two phones don't mix their pieces.
    const QString messageKey = from.toString() + u'|' + id.toString();
    // feed() gives the envelope once it is complete. The header passed on is that of the frame
    // that completed it, and a stranger's key is read from there.
    if (auto envelope = parts_.feed(messageKey, *seq, final, f->chunk))
        message(f->header, from.toString(), id.toString(), *envelope);
}

void Broker::message(const QJsonObject& header, const QString& from, const QString& id, const QByteArray& envelope)
{
    const QString messageKey = from + u'|' + id;
    // Ids of paired phones and of strangers are kept apart: only the former are written to disk,
    // so messages from strangers can't fill that list.
    if (seen_.contains(messageKey) || strangersSeen_.contains(messageKey) || !keys())
        return;
    const auto known = peers_.constFind(from);
    QString peerKey;
    if (known != peers_.constEnd()) {
        // For a paired phone the stored key counts and a key in the header is ignored. A stranger
        // has to bring its own.
        peerKey = known->key;
    } else {
        const QJsonValue k = header.value(QLatin1String("key"));
        if (!k.isString())
            return;
        peerKey = k.toString();
    }
    const RelayEnvelope::Ends ends{this->id(), from};
    const auto k = directionKey(peerKey, RelayEnvelope::openSalt(ends));
    const auto plain = k ? RelayEnvelope::open(envelope, ends, *k, id) : std::nullopt;
    if (!plain)
        return;
    if (known != peers_.constEnd()) {
        // Marked only after the envelope has opened; otherwise anyone could use up an id with
        // rubbish and have the real message refused.
        seen_.add(messageKey);
        saveSeenSoon();
    } else {
        strangersSeen_.add(messageKey);
    }
    const auto content = RelayEnvelope::split(*plain);
    if (!content)
        return;
    request(content->head, content->body, from, peerKey, id, known != peers_.constEnd());
}

void Broker::request(const QJsonObject& head, const QByteArray& body, const QString& from, const QString& peerKey,
                     const QString& id, bool known)
{
    if (head.value(QLatin1String("t")) != QLatin1String("req"))
        return;
    const QJsonValue methodValue = head.value(QLatin1String("method"));
    const QJsonValue pathValue = head.value(QLatin1String("path"));
    if (!methodValue.isString() || !pathValue.isString())
        return;
    HttpRequest req;
    req.method = methodValue.toString();
    req.body = body;
    const QString path = pathValue.toString();
    // A path that doesn't parse is handed on whole, without a query, for the handler to judge.
    const QUrl u(path, QUrl::StrictMode);
    if (u.isValid()) {
        req.path = u.path(QUrl::FullyDecoded);
        const QUrlQuery q(u);
        for (const auto& [name, value] : q.queryItems(QUrl::FullyDecoded))
            if (!req.query.contains(name))
                req.query.insert(name, value);
    } else {
        req.path = path;
    }
    // A phone that is not paired yet may only pair.
    if (!known && (req.method != QLatin1String("POST") || req.path != QLatin1String("/pippet/pair")))
        return;
    const QJsonValue headersValue = head.value(QLatin1String("headers"));
    if (headersValue.isObject()) {
        const QJsonObject headers = headersValue.toObject();
        const bool allStrings
            = std::all_of(headers.begin(), headers.end(), [](const QJsonValue& v) { return v.isString(); });
        // One value that isn't a string makes all the headers count for nothing, and the request
        // goes on without a bearer.
        if (allStrings) {
            // Of several spellings of the name, the first in the object's order is taken.
            for (auto it = headers.begin(); it != headers.end(); ++it) {
                if (it.key().toLower() != QLatin1String("authorization"))
                    continue;
                const QString value = it.value().toString();
                // The scheme is matched in any case: "BEARER abc" passes, and what follows its 7
                // characters is the token.
                if (value.left(7).toLower() == QLatin1String("bearer "))
                    req.bearer = BrokerRoute::trimBlanks(value.mid(7));
                break;
            }
        }
    }
    if (!deps_.handle)
        return;
    QPointer<Broker> self(this);
    // The handler may answer at once or much later, so everything the answer needs is copied in
    // and the Broker is checked again. `known` stays as it was when the request came, even if
    // pairing changes it.
    deps_.handle(req, [self, req, from, peerKey, id, known](HttpAnswer answer) {
        if (!self)
            return;
        Broker& b = *self;
        if (req.path == QLatin1String("/pippet/pair") && answer.status == 200) {
            std::optional<QString> deviceId;
            if (const auto o = foundation::parseObject(answer.body)) {
                const QJsonValue d = o->value(QLatin1String("device_id"));
                if (d.isString())
                    deviceId = d.toString();
            }
            // Stored and sent to the relay before the answer goes out, so that the phone is
            // already allowed when it learns that it is paired.
            b.peers_.insert(from, BrokerPeer{peerKey, deviceId});
            b.savePeers();
            b.pushPolicy();
        }
        const QJsonObject reply{
            {QStringLiteral("t"), QStringLiteral("res")},
            {QStringLiteral("re"), id},
            {QStringLiteral("status"), answer.status},
            {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), answer.contentType}}}};
        b.send(from, peerKey, reply, answer.body);
        // Removed only after the answer has been sent: the new policy no longer lists this phone,
        // and the relay should hear of that last.
        if (req.method == QLatin1String("DELETE") && req.path == QLatin1String("/pippet/device")
            && answer.status == 200) {
            b.peers_.remove(from);
            b.savePeers();
            b.pushPolicy();
        }
        b.logAnswer(from, known, req.method, req.path, answer.status);
    });
}

void Broker::logAnswer(const QString& from, bool known, const QString& method, const QString& path, int status)
{
    const QString line = QStringLiteral("pathwick: %1 %2 → %3").arg(method, path).arg(status);
    // Answers to paired phones, and successes for anyone, are logged each time; only refusals of
    // strangers are held back below, so that they can't flood the log.
    if (known || status < 400) {
        log(line);
        return;
    }
    constexpr qint64 minuteMs = 60'000;
    // Past a few hundred peers refused within a minute, the others are counted together.
    constexpr qsizetype manyPeers = 256;
    const qint64 now = deps_.clock ? deps_.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    if (refusals_.size() >= manyPeers && !refusals_.contains(from)) {
        // Only entries that are over a minute old and have nothing left to report are dropped, so
        // no count is lost.
        for (auto it = refusals_.begin(); it != refusals_.end();)
            it = now - it->saidMs >= minuteMs && it->unsaid == 0 ? refusals_.erase(it) : std::next(it);
    }
    // With the table full, a newcomer shares the entry under the empty name; a peer that has its
    // own entry keeps using it.
    Refusals& r = refusals_[refusals_.size() < manyPeers || refusals_.contains(from) ? from : QString()];
    // Zero means nothing has been said for this entry yet. After a refusal is logged, five more
    // within the minute are only counted, and the next one after it is logged with "and 5 more".
    if (r.saidMs != 0 && now - r.saidMs < minuteMs) {
        ++r.unsaid;
        return;
    }
    log(r.unsaid == 0 ? line : line + QStringLiteral(" (and %1 more refused since the last one said)").arg(r.unsaid));
    r = Refusals{now, 0};
}

void Broker::send(const QString& to, const QString& peerKey, const QJsonObject& head, const QByteArray& body)
{
    QWebSocket* s = socket_;
    // Nothing is queued: an answer that finds no connection is dropped.
    if (!s || !keys())
        return;
    const auto plain = RelayEnvelope::join(head, body);
    const auto idBytes = crypto::randomBytes(16);
    if (!plain || !idBytes)
        return;
    const QString messageId = base64url::encode(*idBytes);
    const RelayEnvelope::Ends ends{id(), to};
    // Sealing uses another salt than opening in message(), so directionKey() derives and caches
    // the two directions apart.
    const auto k = directionKey(peerKey, RelayEnvelope::sealSalt(ends));
    const auto envelope = k ? RelayEnvelope::seal(*plain, ends, *k, messageId) : std::nullopt;
    if (!envelope)
        return;
    const qsizetype n = envelope->size();
    // Rounded up: one byte over chunkBytes makes two frames. The minimum of 1 sends even an empty
    // envelope as a frame, so that "last" gets through.
    const qsizetype count = std::max<qsizetype>(1, (n + RelayFrame::chunkBytes - 1) / RelayFrame::chunkBytes);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype from = i * RelayFrame::chunkBytes;
        const QByteArrayView chunk = QByteArrayView(*envelope).sliced(from, std::min(RelayFrame::chunkBytes, n - from));
        const auto frameBytes = RelayFrame::build({{QStringLiteral("to"), to},
                                                   {QStringLiteral("id"), messageId},
                                                   {QStringLiteral("seq"), static_cast<qint64>(i)},
                                                   {QStringLiteral("last"), i == count - 1}},
                                                  chunk);
        if (!frameBytes)
            return;
        // A frame that was refused or cut short leaves the message incomplete, so the remaining
        // ones are not sent.
        if (s->state() != QAbstractSocket::ConnectedState || s->sendBinaryMessage(*frameBytes) != frameBytes->size()) {
            log(QStringLiteral("pathwick: answer not sent"));
            return;
        }
    }
}

bool Broker::registerPeer(const QString& identity, const QString& key, const QString& deviceId)
{
    const auto idBytes = base64url::decode(identity);
    const auto keyBytes = base64url::decode(key);
    // Both texts must decode to exactly keyBytes bytes. Otherwise false is returned before
    // anything is changed.
    if (!idBytes || !keyBytes || idBytes->size() != crypto::keyBytes || keyBytes->size() != crypto::keyBytes)
        return false;
    BrokerPeers::keepOnePerPhone(peers_, identity, deviceId);
    peers_.insert(identity, BrokerPeer{key, deviceId});
    savePeers();
    log(QStringLiteral("pathwick: allowed a paired phone (%1)").arg(identity.left(8)));
    QPointer<Broker> self(this);
    deps_.scheduler->after(0, [self] {
        if (self)
            self->pushPolicy();
    });
    return true;
}

void Broker::forget(const QString& deviceId)
{
    // No entry removed means there is nothing to save or to tell the relay.
    if (BrokerPeers::forgetDevice(peers_, deviceId) == 0)
        return;
    savePeers();
    QPointer<Broker> self(this);
    deps_.scheduler->after(0, [self] {
        if (self)
            self->pushPolicy();
    });
}

void Broker::savePeers() { BrokerPeers::save(deps_.dir, peers_); }

std::optional<QByteArray> Broker::directionKey(const QString& peerKey, const std::optional<QByteArray>& salt)
{
    if (!salt || !keys())
        return std::nullopt;
    // The salt is part of the cache key because one phone has a separate key for each direction.
    const QByteArray cacheKey = peerKey.toUtf8() + '|' + *salt;
    if (const auto it = directionKeys_.constFind(cacheKey); it != directionKeys_.constEnd())
        return *it;
    const auto k = RelayEnvelope::key(keys_->box, peerKey, *salt);
    if (!k)
        return std::nullopt;
    // A handful of phones; whatever strangers send while pairing must not grow it for ever.
    if (directionKeys_.size() >= 256)
        directionKeys_.clear();
    directionKeys_.insert(cacheKey, *k);
    return k;
}

void Broker::saveSeenSoon()
{
    // A burst of messages is written once, on the next turn.
    if (seenSaving_)
        return;
    seenSaving_ = true;
    QPointer<Broker> self(this);
    deps_.scheduler->after(0, [self] {
        if (!self)
            return;
        // Cleared before the write, so a message added from now on schedules a write of its own.
        // The list is read here, not when it was scheduled, and so includes the whole burst.
        self->seenSaving_ = false;
        foundation::makePrivateFolders(self->deps_.dir);
        foundation::writeFileAtomically(QDir(self->deps_.dir).filePath(seenFileName),
                                        foundation::compactJson(QJsonArray::fromStringList(self->seen_.keys())), true);
    });
}

// ---------------------------------------------------------------------------------------------
// The running app's

Broker& Broker::shared()
{
    // Made on the first call and kept from then on, so later callers get the same connection and
    // peers.
    static Broker* instance = wired::make<Broker*>("Broker");
    return *instance;
}
