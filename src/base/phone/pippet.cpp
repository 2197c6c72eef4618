/*
 * Pairs phones with this computer and answers their HTTP requests. Requests enter at handle: a
 * pairing POST is served without a bearer token, while the others must pass bearerCheck, which
 * turns the token into an index into devices_. That index holds only until the list changes. Call
 * requests go on to callRoute, which handles the end of a call itself and passes the rest to
 * deps_.call.talk under a /talk/ path. Changes to the paired phones are made in devices_ first and
 * then written out whole by save, with just a SHA-256 digest of each token kept.
 */
#include "base/phone/pippet.h"

#include "base/phone/apns.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/phone_talk.h"
#include "base/phone/ring.h"
#include "base/shell/shell_settings.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/shell/zephle.h"
#include "base/speech/voice.h"
#include "platform/desktop.h"
#include "platform/later.h"
#include "platform/os_info.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>

namespace {

// Life of a pairing code in seconds. A code made at 12:00:00 is refused from 12:10:00 on, because
// pair wants an expiry strictly later than now.
constexpr int kCodeSeconds = 600;
// Longest device name kept, in UTF-16 units; pair cuts a longer one instead of refusing it.
constexpr qsizetype kNameLimit = 64;
constexpr qint64 kAvatarLimit = 64 << 20;
// Goes out with the 401, both when the bearer is absent and when it matches no paired phone.
const QString kUnpaired = QStringLiteral("This iPhone was removed on your computer.");

QJsonObject routeJson(const Pippet::Route& r)
{
    QJsonObject o;
    for (auto it = r.begin(); it != r.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Keeps the order of the list, which matters because the first entry is also sent alone as
// `route`.
QJsonArray routesJson(const QList<Pippet::Route>& routes)
{
    QJsonArray a;
    for (const Pippet::Route& r : routes)
        a.append(routeJson(r));
    return a;
}

// Gives none for malformed JSON, for an empty body and for valid JSON that isn't an object, such
// as [1]. An empty object passes, so callers still have to test each field they read.
std::optional<QJsonObject> bodyObject(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// True for an empty string too, so a caller that needs digits must check the length as well.
bool isHex(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

} // namespace

// Fills each callback left empty with a default, so the rest of the class can call them without
// testing. The tests read deps_, not the parameter, which has been moved from by then. A callback
// added to Deps needs a default here as well, or calling it while empty throws
// std::bad_function_call.
Pippet::Pippet(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.log)
        deps_.log = [](const QString&) {};
    if (!deps_.phoneOn)
        deps_.phoneOn = [] { return false; };
    if (!deps_.hostName)
        deps_.hostName = [] { return QString(); };
    if (!deps_.marloName)
        deps_.marloName = [] { return QStringLiteral("Marlo"); };
    if (!deps_.marloLook)
        deps_.marloLook = [] { return 0; };
    if (!deps_.marloUpdated)
        deps_.marloUpdated = [] { return 0.0; };
    if (!deps_.avatarFile)
        deps_.avatarFile = [] { return QString(); };
    if (!deps_.writeAvatar)
        deps_.writeAvatar = [] {};
    if (!deps_.textTurns)
        deps_.textTurns = [] { return true; };
    // This default calls done before it returns, so the callback in routes can run while routes
    // itself is still on the stack.
    if (!deps_.tailnetCheck)
        deps_.tailnetCheck = [](auto done) {
            done(std::nullopt, QStringLiteral("This computer isn't on a tailnet that this build can find."));
        };
    Relay& r = deps_.relay;
    if (!r.route)
        r.route = [] { return std::optional<Route>(); };
    if (!r.registerPeer)
        r.registerPeer = [](const QString&, const QString&, const QString&) { return false; };
    if (!r.forget)
        r.forget = [](const QString&) {};
    if (!r.pushPolicy)
        r.pushPolicy = [] {};
    if (!deps_.icloud.code)
        deps_.icloud.code = [] { return std::optional<Code>(); };
    if (!deps_.icloud.used)
        deps_.icloud.used = [] {};
    Ringer& g = deps_.ring;
    if (!g.declined)
        g.declined = [](const QString&, const QString&, const QString&) {};
    if (!g.answered)
        g.answered = [](const QString&, const QString&) { return std::optional<QString>(); };
    if (!g.canRing)
        g.canRing = [] { return false; };
    Call& c = deps_.call;
    if (!c.turnInProgress)
        c.turnInProgress = [] { return false; };
    if (!c.interrupt)
        c.interrupt = [] {};
    if (!c.forgetWhere)
        c.forgetWhere = [](int) {};
    if (!c.releaseAwake)
        c.releaseAwake = [] { return false; };
    if (!c.trace)
        c.trace = [](const QString&) {};
    if (!c.setCallReason)
        c.setCallReason = [](const std::optional<QString>&) {};
    if (!c.startCall)
        c.startCall = [] {};
    // With no talk handler, call requests other than `end` are answered with 404.
    if (!c.talk)
        c.talk = [](const HttpRequest&, Done done) { done(HttpAnswer::notFound()); };
    // Pairing codes and phone tokens are made from these bytes, so whatever is supplied instead
    // must be just as unpredictable. bounded(256) yields 0 to 255, the full range of a byte.
    if (!deps_.randomBytes)
        deps_.randomBytes = [](int n) {
            QByteArray out(n, Qt::Uninitialized);
            for (int i = 0; i < n; ++i)
                out[i] = char(QRandomGenerator::system()->bounded(256));
            return out;
        };
    load();
}

// ---------------------------------------------------------------------------------------------
// The paired phones

void Pippet::load()
{
    // A file that can't be read or parsed leaves devices_ as it was, which is empty during
    // construction.
    const auto bytes = foundation::readFile(deps_.dir + QStringLiteral("/devices.json"));
    if (!bytes)
        return;
    if (auto list = PippetDevice::listFromJson(*bytes))
        devices_ = std::move(*list);
}

void Pippet::save()
{
    // The folder has to exist before the file can be written into it.
    foundation::makePrivateFolders(deps_.dir);
    // Secret: 0600 from the moment the file exists, never wider while it is written.
    foundation::writeFileAtomically(deps_.dir + QStringLiteral("/devices.json"), PippetDevice::listToJson(devices_),
                                    true);
}

// Works on a copy because handle passes a reference into devices_. removeIf shifts or destroys
// that element, while the relay and the log still need its id and name afterwards.
void Pippet::remove(const PippetDevice& phone)
{
    const PippetDevice device = phone; // it may be one of the list's own
    devices_.removeIf([&](const PippetDevice& d) { return d.device_id == device.device_id; });
    save();
    deps_.relay.forget(device.device_id);
    deps_.log(QStringLiteral("pippet: removed ") + device.device_name);
    emit devicesChanged();
}

// Records where a phone can be rung, or with no voip token that it no longer can be. An id that
// isn't in the list changes nothing and emits nothing.
void Pippet::setPush(const std::optional<QString>& voip, const std::optional<QString>& env, const QString& deviceId)
{
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [&](const PippetDevice& d) { return d.device_id == deviceId; });
    if (it == devices_.end())
        return;
    it->voip = voip;
    // The environment is kept only beside a token. Just the exact word "development" selects
    // development; a missing value or "Development" becomes "production".
    if (!voip)
        it->voip_env.reset();
    else
        it->voip_env
            = env == QLatin1String("development") ? QStringLiteral("development") : QStringLiteral("production");
    save();
    // Reading *voip_env is allowed here because it is evaluated only when voip is set, and the
    // branch above has then filled it.
    deps_.log(QStringLiteral("pippet: ") + it->device_name + u' '
              + (voip ? QStringLiteral("can be rung (") + *it->voip_env + u')' : QStringLiteral("stopped pushes")));
    emit devicesChanged();
}

// Finds the phone whose stored digest matches the hash of the bearer. It changes nothing, so
// bodyLimit can ask it without marking the phone as seen.
std::optional<qsizetype> Pippet::pairedBy(const std::optional<QString>& bearer) const
{
    if (!bearer || devices_.isEmpty())
        return std::nullopt;
    const QString digest = sha256(*bearer);
    // sameSecret stands to the left of && so that it still runs after a match; with the operands
    // swapped, the comparisons would stop at the first one. If two entries matched, the earlier
    // would win.
    std::optional<qsizetype> found;
    // Every digest is compared, so how long the check takes says nothing of which one matched.
    for (qsizetype i = 0; i < devices_.size(); ++i)
        if (sameSecret(devices_[i].token_sha256, digest) && !found)
            found = i;
    return found;
}

// Does the lookup of pairedBy and also notes that the phone was seen, which is why handle uses it
// once for each request past pairing.
std::optional<qsizetype> Pippet::bearerCheck(const std::optional<QString>& bearer)
{
    const auto found = pairedBy(bearer);
    if (!found)
        return std::nullopt;
    const double now = deps_.clock->nowSeconds();
    devices_[*found].last_seen = now;
    // Limits disk writes: last_seen is current in memory on each request, but is saved for this
    // reason only when over 60 seconds have passed. After a save at 1000, a request at 1060 writes
    // nothing and one at 1061 does. The timer is shared by all phones, and any other save carries
    // the newer times along.
    if (now - savedSeenAt_ > 60) {
        savedSeenAt_ = now;
        save();
    }
    emit devicesChanged();
    return found;
}

// Two characters for each byte: hex(16) gives a 32-character code and hex(32) a 64-character
// token.
QString Pippet::hex(int n) const { return QString::fromLatin1(deps_.randomBytes(n).toHex()); }

QString Pippet::sha256(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Compares without stopping at the first difference, so the time taken doesn't show how much of a
// guess was right.
bool Pippet::sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // Starts from the lengths, since the loop reads the shorter text as if padded with zero bytes.
    // Without this, "ab" and "ab" followed by a NUL would count as equal. Lengths 3 and 5 give 6,
    // which no later |= can clear.
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= unsigned(uchar(i < x.size() ? x[i] : 0) ^ uchar(i < y.size() ? y[i] : 0));
    return diff == 0;
}

HttpAnswer Pippet::json(const QJsonObject& object, int status)
{
    return {status, QStringLiteral("application/json"), QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// `error` holds a fixed code for the phone to test; `message` is text for people and is left out
// when there is none.
HttpAnswer Pippet::error(int status, const QString& code, const std::optional<QString>& message)
{
    QJsonObject o{{QStringLiteral("error"), code}};
    if (message)
        o.insert(QStringLiteral("message"), *message);
    return json(o, status);
}

// ---------------------------------------------------------------------------------------------
// Codes, routes and the link

void Pippet::newCode()
{
    // Replaces any code still waiting, so a link made from the former one is then answered with
    // code_unknown.
    code_ = Code{hex(16), deps_.clock->now().addSecs(kCodeSeconds)};
    emit codeChanged();
    // The function is copied into the lambda, so the delayed call doesn't reach back into this
    // object, which may be gone by then.
    platform::later([push = deps_.relay.pushPolicy] { push(); });
}

// Collects the ways a phone can reach this computer, the tailnet address first and the relay after
// it. A null context ties the answer to this object's life alone; otherwise done is also dropped
// once the context is destroyed.
void Pippet::routes(QObject* context, RoutesDone done)
{
    const QPointer<QObject> alive(context);
    const QPointer<Pippet> self(this);
    deps_.tailnetCheck([alive, self, context, done](std::optional<QString> host, std::optional<QString> problem) {
        // The raw context pointer is only tested for null, never followed: non-null with an empty
        // `alive` means the object has been destroyed meanwhile.
        if ((context && !alive) || !self)
            return;
        QList<Route> list;
        if (host)
            list.append(
                {{QStringLiteral("kind"), QStringLiteral("tailnet")}, {QStringLiteral("url"), "https://" + *host}});
        if (const auto relay = self->deps_.relay.route())
            list.append(*relay);
        // The tailnet problem is reported only when no route was found. With the relay available,
        // a failed tailnet check isn't passed on.
        done(list, list.isEmpty() ? problem : std::nullopt);
    });
}

QString Pippet::linkScheme(Flavor flavor)
{
    return flavor == Flavor::lumora ? QStringLiteral("ferngate-pippet") : QStringLiteral("corvane-pippet");
}

QString Pippet::shownHost() const
{
    const QString host = deps_.hostName();
    return host.isEmpty() ? QStringLiteral("Mac") : host;
}

// Builds the link that hands a phone the code and the routes, or none while either is lacking. The
// code is readable inside it, so the link must be kept as private as the code until that is used
// or expires.
std::optional<QString> Pippet::pairURL(const QList<Route>& routes) const
{
    if (!code_ || routes.isEmpty())
        return std::nullopt;
    const QJsonObject payload{{QStringLiteral("code"), code_->value},
                              {QStringLiteral("exp"), qint64(code_->exp.toSecsSinceEpoch())},
                              {QStringLiteral("mac"), shownHost()},
                              {QStringLiteral("route"), routeJson(routes.first())},
                              {QStringLiteral("routes"), routesJson(routes)}};
    const QByteArray bytes = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // The URL alphabet without padding leaves no +, / or = in the text, so the payload can stand
    // in the query without percent-escapes.
    return linkScheme(deps_.flavor) + QStringLiteral("://pair?v=1&p=")
           + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject Pippet::marloJSON() const
{
    static const std::array<std::pair<const char*, const char*>, 4> looks{
        {{"sparkles", "indigo"}, {"leaf.fill", "green"}, {"star.fill", "pink"}, {"moon.stars.fill", "purple"}}};
    // Brings an out-of-range look to the nearest entry, so -1 gives 0 and 9 gives 3. The order of
    // the table is therefore the meaning of the number.
    const int look = std::clamp(deps_.marloLook(), 0, int(looks.size()) - 1);
    return {{QStringLiteral("name"), deps_.marloName().left(32)},
            {QStringLiteral("look"), QJsonObject{{QStringLiteral("symbol"), QLatin1String(looks[look].first)},
                                                 {QStringLiteral("color"), QLatin1String(looks[look].second)}}},
            {QStringLiteral("avatar"), QStringLiteral("/pippet/marlo/avatar.png")},
            {QStringLiteral("updated"), qint64(deps_.marloUpdated())}};
}

// Trades a one-time code for a lasting token. The token itself appears only in this answer; the
// phone must keep it, since it can't be recovered from the stored digest.
void Pippet::pair(const QByteArray& body, Done done)
{
    const auto o = bodyObject(body);
    if (!o || !o->value(QLatin1String("code")).isString()) {
        done(error(400, QStringLiteral("bad_request")));
        return;
    }
    const QString code = o->value(QLatin1String("code")).toString();
    // Spent codes are tested first because code_ is cleared on use; otherwise a second try would
    // be told code_unknown instead of code_used. The |= keeps the loop going after a match.
    bool spent = false;
    for (const QString& u : std::as_const(used_))
        spent |= sameSecret(u, code);
    if (spent) {
        done(error(403, QStringLiteral("code_used")));
        return;
    }
    const QDateTime now = deps_.clock->now();
    const auto cloud = deps_.icloud.code();
    // An iCloud code that is expired or doesn't match isn't refused here but falls through to the
    // test against code_, so an expired one normally ends as code_unknown.
    if (cloud && sameSecret(cloud->value, code) && cloud->exp > now) {
        used_.insert(code);
        deps_.icloud.used();
    } else {
        // The value is tested before the expiry, so code_expired is told only to a phone that sent
        // the right code.
        if (!code_ || !sameSecret(code_->value, code)) {
            done(error(403, QStringLiteral("code_unknown")));
            return;
        }
        if (!(code_->exp > now)) {
            done(error(403, QStringLiteral("code_expired")));
            return;
        }
        // Clearing the code makes it single-use, and pairURL gives no link until newCode runs
        // again.
        code_.reset();
        used_.insert(code);
        emit codeChanged();
    }

    const QString token = hex(32);
    PippetDevice d;
    d.device_id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QJsonValue name = o->value(QLatin1String("device_name"));
    // Only a missing or non-string name becomes "iPhone"; an empty string is kept as sent.
    d.device_name = (name.isString() ? name.toString() : QStringLiteral("iPhone")).left(kNameLimit);
    d.paired_at = d.last_seen = deps_.clock->nowSeconds();
    d.token_sha256 = sha256(token);
    devices_.append(d);
    save();
    emit devicesChanged();
    deps_.log(QStringLiteral("pippet: paired ") + d.device_name);
    // Relay details are optional and the result isn't looked at: the pairing stands either way,
    // and the phone can send them later to /pippet/pathwick.
    const QJsonValue relay = o->value(QLatin1String("pathwick"));
    if (relay.isObject() && relay[QLatin1String("id")].isString() && relay[QLatin1String("key")].isString())
        deps_.relay.registerPeer(relay[QLatin1String("id")].toString(), relay[QLatin1String("key")].toString(),
                                 d.device_id);

    // The phone is already saved at this point, so the wait for the tailnet check delays only the
    // answer. With no route at all, `route` is sent as an empty object.
    routes(nullptr, [this, d, token, done](QList<Route> list, std::optional<QString>) {
        if (!list.isEmpty())
            lastRoutes_ = list;
        done(json({{QStringLiteral("device_id"), d.device_id},
                   {QStringLiteral("token"), token},
                   {QStringLiteral("mac"), shownHost()},
                   {QStringLiteral("routes"), routesJson(list)},
                   {QStringLiteral("route"), list.isEmpty() ? QJsonObject() : routeJson(list.first())},
                   {QStringLiteral("marlo"), marloJSON()}},
                  200));
    });
}

// ---------------------------------------------------------------------------------------------
// The routes

QString Pippet::callsOffProblem() const
{
    return QStringLiteral("Calls are off on your computer: ") + deps_.appName
           + QStringLiteral(" › Settings › Features › Calls with ") + deps_.marloName() + u'.';
}

// Dispatches on method and path. The exact /pippet/call/decline is tested before the /pippet/call/
// prefix; in the other order it would be sent on as /talk/decline and would fail while calls are
// off.
void Pippet::handle(const HttpRequest& r, Done done)
{
    // Answers always come on a later turn, as every completion in the app does.
    Done reply = [done](HttpAnswer a) { platform::later([done, a] { done(a); }); };
    if (r.method == QLatin1String("POST") && r.path == QLatin1String("/pippet/pair")) {
        pair(r.body, reply);
        return;
    }
    const auto phone = bearerCheck(r.bearer);
    if (!phone) {
        reply(error(401, QStringLiteral("unpaired"), kUnpaired));
        return;
    }
    // Copied out as a string, so it doesn't depend on the index staying valid.
    const QString id = devices_[*phone].device_id;
    const QString& m = r.method;
    const QString& p = r.path;
    const auto ok = [] { return json({{QStringLiteral("ok"), true}}, 200); };
    if (m == QLatin1String("GET") && p == QLatin1String("/pippet/hello")) {
        hello(int(*phone), reply);
    } else if (m == QLatin1String("GET") && p == QLatin1String("/pippet/marlo")) {
        reply(json(marloJSON(), 200));
    } else if (m == QLatin1String("GET") && p == QLatin1String("/pippet/marlo/avatar.png")) {
        const QString file = deps_.avatarFile();
        // The picture is written on demand when its path is known but no file is there. The read
        // follows at once, and if it fails the phone gets a 404.
        if (!file.isEmpty() && !QFileInfo::exists(file))
            deps_.writeAvatar();
        const auto bytes = file.isEmpty() ? std::nullopt : foundation::readFile(file, kAvatarLimit);
        reply(bytes ? HttpAnswer{200, QStringLiteral("image/png"), *bytes} : error(404, QStringLiteral("no_avatar")));
    } else if (m == QLatin1String("POST") && p == QLatin1String("/pippet/pathwick")) {
        const auto o = bodyObject(r.body);
        // registerPeer comes last in the chain, so it runs only when both fields are strings. A
        // refusal by the relay gives the same 400 as a malformed body.
        const bool taken = o && o->value(QLatin1String("id")).isString() && o->value(QLatin1String("key")).isString()
                           && deps_.relay.registerPeer(o->value(QLatin1String("id")).toString(),
                                                       o->value(QLatin1String("key")).toString(), id);
        reply(taken ? ok() : error(400, QStringLiteral("bad_request")));
    } else if (m == QLatin1String("POST") && p == QLatin1String("/pippet/push")) {
        const auto o = bodyObject(r.body);
        if (!o) {
            reply(error(400, QStringLiteral("bad_request")));
            return;
        }
        // Stays empty when voip is missing or null, which setPush takes as the wish to stop
        // pushes. A string that isn't a proper token is an error instead and leaves the stored one
        // alone.
        std::optional<QString> voip;
        if (const QJsonValue v = o->value(QLatin1String("voip")); v.isString()) {
            const QString token = v.toString();
            if (token.size() < 32 || !isHex(token)) {
                reply(error(400, QStringLiteral("bad_request"), QStringLiteral("voip isn't a hex token")));
                return;
            }
            voip = token.toLower();
        }
        const QJsonValue env = o->value(QLatin1String("env"));
        setPush(voip, env.isString() ? std::optional<QString>(env.toString()) : std::nullopt, id);
        reply(ok());
    } else if (m == QLatin1String("POST") && p == QLatin1String("/pippet/call/decline")) {
        // Anything but "missed" counts as declined, an absent reason included.
        deps_.ring.declined(r.query.value(QStringLiteral("call")), id,
                            r.query.value(QStringLiteral("reason")) == QLatin1String("missed")
                                ? QStringLiteral("missed")
                                : QStringLiteral("declined"));
        reply(ok());
    } else if (m == QLatin1String("DELETE") && p == QLatin1String("/pippet/device")) {
        // After this the index no longer stands for this phone, so nothing below may use it.
        remove(devices_[*phone]);
        reply(ok());
    } else if (p.startsWith(QLatin1String("/pippet/call/"))) {
        callRoute(r, int(*phone), reply);
    } else {
        reply(error(404, QStringLiteral("not_found")));
    }
}

// Decides from the method, path and bearer alone, without needing the body.
qint64 Pippet::bodyLimit(const HttpRequest& r) const
{
    // Only a paired phone's call sends audio; a stranger's request is held to a few KiB.
    const bool audio
        = r.method == QLatin1String("POST")
          && (r.path == QLatin1String("/pippet/call/chunk") || r.path == QLatin1String("/pippet/call/turn"));
    return audio && pairedBy(r.bearer) ? PhoneTalk::audioLimit : HttpReader::smallBody;
}

void Pippet::hello(int phone, Done done)
{
    QJsonObject o{{QStringLiteral("ok"), true},
                  {QStringLiteral("protocol"), 1},
                  {QStringLiteral("mac"), shownHost()},
                  {QStringLiteral("hobbet"), deps_.version.isEmpty() ? QStringLiteral("dev") : deps_.version},
                  {QStringLiteral("marlo"), deps_.marloName()},
                  {QStringLiteral("ready"), deps_.phoneOn()},
                  {QStringLiteral("text_turns"), deps_.textTurns()},
                  {QStringLiteral("ring"), deps_.ring.canRing()}};
    if (!deps_.phoneOn())
        o.insert(QStringLiteral("problem"), callsOffProblem());
    // The lambda is mutable because it completes its own copy of the object once the routes are
    // known.
    routes(this, [this, o, done](QList<Route> list, std::optional<QString>) mutable {
        if (!list.isEmpty())
            lastRoutes_ = list;
        // When no route is found now, the last ones found are sent, so a passing failure doesn't
        // leave the phone without addresses. If there never were any, both keys are left out.
        if (!lastRoutes_.isEmpty()) {
            o.insert(QStringLiteral("routes"), routesJson(lastRoutes_));
            o.insert(QStringLiteral("route"), routeJson(lastRoutes_.first()));
        }
        done(json(o, 200));
    });
}

// Refuses everything while calls are off, `end` included.
void Pippet::callRoute(const HttpRequest& r, int phone, Done done)
{
    if (!deps_.phoneOn()) {
        done(error(503, QStringLiteral("not_ready"), callsOffProblem()));
        return;
    }
    // The remainder names the action: /pippet/call/turn gives "turn", which is passed on as
    // /talk/turn.
    const QString rest = r.path.mid(QStringLiteral("/pippet/call/").size());
    Call& call = deps_.call;
    if (rest == QLatin1String("end")) {
        if (call.turnInProgress())
            call.interrupt();
        call.forgetWhere(900);
        // Called for its effect as well as its result; the log line is written only when it
        // returns true.
        if (call.releaseAwake())
            deps_.log(QStringLiteral("phone: call idle, this computer may sleep"));
        call.trace(QStringLiteral("mac   call ended (Pippet)"));
        done(json({{QStringLiteral("ok"), true}}, 200));
        return;
    }
    // A copy, so the path can be changed while the query, body and bearer go along as they came.
    HttpRequest on = r;
    if (rest == QLatin1String("start")) {
        // Set before the call starts, and explicitly to none when the phone names no ring it is
        // answering.
        call.setCallReason(r.query.contains(QStringLiteral("call"))
                               ? deps_.ring.answered(r.query.value(QStringLiteral("call")), devices_[phone].device_id)
                               : std::nullopt);
        call.startCall();
        on.path = QStringLiteral("/talk/greet");
    } else {
        on.path = QStringLiteral("/talk/") + rest;
    }
    call.talk(on, [done](HttpAnswer a) {
        // Turns a JSON answer whose `error` is "busy" into status 409, with its body unchanged.
        // The type is matched by its start, so a charset after it does no harm.
        if (a.contentType.startsWith(QLatin1String("application/json"))) {
            const auto o = bodyObject(a.body);
            if (o && o->value(QLatin1String("error")) == QLatin1String("busy"))
                a.status = 409;
        }
        done(a);
    });
}

// ---------------------------------------------------------------------------------------------
// The running app's

QString Pippet::defaultDir()
{
    // A variable that is set but empty counts as unset.
    const QString own = qEnvironmentVariable("ZEPHLE_PIPPET_DIR");
    return own.isEmpty() ? Zephle::home() + QStringLiteral("/pippet") : own;
}

Pippet& Pippet::shared()
{
    // Made on the first call and shared from then on; nothing here deletes it.
    static Pippet* instance = wired::make<Pippet*>("Pippet");
    return *instance;
}
