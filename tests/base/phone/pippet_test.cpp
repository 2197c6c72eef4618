// The phone service: paired phones and devices.json, the bearer check, the window's code and
// the pairing request, the link, and the routes of the phone app.
#include "base/phone/pippet.h"
#include "base/foundation/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the phone service against a temporary home, a manual clock and callbacks that record what
// they were asked. A request goes in through ask, which turns the event loop until the answer
// arrives; the cases then compare that answer with the devices in memory, with devices.json on
// disk and with the recorded calls. Nearly every route needs a token, so most cases start with
// made and pairPhone, in that order, because ask uses the object that made creates. Fields such as
// phoneOn, tailnetHost and cloudCode are read at the time of each call and can be changed while
// the service runs.
struct PippetRig {
    QTemporaryDir home;
    foundation::ManualClock clock{1'800'000'000'000};
    QStringList log;
    bool phoneOn = true;
    std::optional<QString> tailnetHost = QString("mac.tail1234.ts.net");
    std::optional<Pippet::Route> relay;
    std::optional<Pippet::Code> cloudCode;
    int cloudUsed = 0;
    QStringList calls; // what the call seams were asked, in order
    QList<HttpRequest> talked;
    // What the talk seam answers next. Cases replace it to see how Pippet translates statuses.
    HttpAnswer talkAnswer{200, "application/json", "{\"ok\":true}"};
    QStringList registered;
    QStringList forgotten;
    int look = 0;
    std::unique_ptr<Pippet> pippet;

    // Only the path: the rig doesn't create the folder, so a case can tell whether Pippet did.
    QString dir() const { return home.path() + "/pippet"; }

    // The callbacks capture this rig and read its fields when called. The rig must therefore
    // outlive the service, which it does because pippet is its last member and goes first.
    Pippet::Deps deps()
    {
        Pippet::Deps d;
        d.dir = dir();
        d.clock = &clock;
        d.log = [this](const QString& line) { log << line; };
        d.phoneOn = [this] { return phoneOn; };
        d.appName = "Hobbet";
        d.version = "1.2";
        d.hostName = [] { return QString("Studio"); };
        d.marloName = [] { return QString("Wren"); };
        d.marloLook = [this] { return look; };
        // Has a fraction on purpose: the persona route is expected to give the whole number 1234,
        // cut and not rounded.
        d.marloUpdated = [] { return 1234.9; };
        d.avatarFile = [this] { return home.path() + "/marlo/avatar.png"; };
        // Makes the folder as well as the file, so the avatar is absent until Pippet asks for it
        // to be drawn.
        d.writeAvatar = [this] {
            QDir().mkpath(home.path() + "/marlo");
            QFile f(home.path() + "/marlo/avatar.png");
            f.open(QIODevice::WriteOnly);
            f.write("\x89PNG drawn");
        };
        d.textTurns = [] { return true; };
        // Answers inside the call, with either a host or a reason but not both.
        d.tailnetCheck = [this](auto done) {
            done(tailnetHost, tailnetHost ? std::nullopt : std::optional<QString>("no tailnet"));
        };
        d.relay.route = [this] { return relay; };
        // The id "refused" plays a relay that won't take the peer, yet the attempt is still
        // recorded.
        d.relay.registerPeer = [this](const QString& id, const QString& key, const QString& device) {
            registered << id + "|" + key + "|" + device;
            return id != "refused";
        };
        d.relay.forget = [this](const QString& device) { forgotten << device; };
        d.icloud.code = [this] { return cloudCode; };
        // Clears the code as well as counting, so an iCloud code can't be matched again once it is
        // spent.
        d.icloud.used = [this] {
            ++cloudUsed;
            cloudCode.reset();
        };
        d.ring.declined = [this](const QString& call, const QString&, const QString& why) {
            calls << "declined " + call + " " + why;
        };
        // The text returned here has to turn up again in setCallReason; the call/start case checks
        // that it does.
        d.ring.answered = [this](const QString& call, const QString&) {
            calls << "answered " + call;
            return std::optional<QString>("the reason");
        };
        d.call.turnInProgress = [] { return true; };
        d.call.interrupt = [this] { calls << "interrupt"; };
        d.call.forgetWhere = [this](int s) { calls << QString("forget where %1").arg(s); };
        // Returning true goes with the "call idle" log line that the call/end case expects.
        d.call.releaseAwake = [this] {
            calls << "release";
            return true;
        };
        d.call.trace = [this](const QString& line) { calls << "trace " + line; };
        d.call.setCallReason = [this](const std::optional<QString>& r) { calls << "reason " + r.value_or("none"); };
        d.call.startCall = [this] { calls << "start call"; };
        d.call.talk = [this](const HttpRequest& r, Pippet::Done done) {
            talked << r;
            done(talkAnswer);
        };
        return d;
    }
    // Calling it again acts as a restart on the same home: devices are read back from disk, while
    // codes and known routes are lost. The new service is built before the old one is destroyed,
    // and a reference from an earlier call is dead afterwards.
    Pippet& made()
    {
        pippet = std::make_unique<Pippet>(deps());
        return *pippet;
    }

    // The bearer is an optional, so that no token and an empty token can both be sent.
    HttpAnswer ask(const QString& method, const QString& path, const QByteArray& body = {},
                   const std::optional<QString>& bearer = {}, const QMap<QString, QString>& query = {})
    {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.bearer = bearer;
        r.query = query;
        std::optional<HttpAnswer> got;
        pippet->handle(r, [&](HttpAnswer a) { got = a; });
        // The service must never answer from within handle; callers may rely on the callback
        // coming later, through the event loop.
        EXPECT_FALSE(got) << "answered inside the call";
        // Gives up after 100 rounds, so a lost answer fails the test instead of hanging it.
        for (int i = 0; i < 100 && !got; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(got);
        return got.value_or(HttpAnswer{});
    }
    static QJsonObject object(const HttpAnswer& a) { return QJsonDocument::fromJson(a.body).object(); }

    // Pairs with the window's code; gives the token.
    QString pairPhone(const QString& name = "Ada's iPhone")
    {
        // Makes a new code for each phone, because a pairing spends the one it used.
        pippet->newCode();
        const HttpAnswer a
            = ask("POST", "/pippet/pair",
                  QJsonDocument(QJsonObject{{"code", pippet->code()->value}, {"device_name", name}}).toJson());
        EXPECT_EQ(a.status, 200) << a.body.constData();
        return object(a).value("token").toString();
    }
    // Reads the file itself, past the service's memory, to show what a restart would find. A
    // missing file gives an empty array.
    QJsonArray onDisk() const
    {
        QFile f(dir() + "/devices.json");
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).array();
    }
};

// One body for a missing, unknown or removed token alike, compared byte for byte, so the order of
// the keys counts too.
const QString unpaired = R"({"error":"unpaired","message":"This iPhone was removed on your computer."})";

} // namespace

TEST(Pippet, PairingHandsOutATokenOnceAndKeepsOnlyItsDigest)
{
    PippetRig rig;
    rig.made();
    EXPECT_TRUE(rig.pippet->devices().isEmpty());
    // Building the service must not write anything; the folder first appears with the first
    // pairing.
    EXPECT_FALSE(QFileInfo::exists(rig.dir())) << "a fresh home has no phone-link folder";
    rig.pippet->newCode();
    ASSERT_TRUE(rig.pippet->code());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(rig.pippet->code()->value).hasMatch());
    // A window code lives ten minutes, 600,000 ms, from the moment it is made.
    EXPECT_EQ(rig.pippet->code()->exp.toMSecsSinceEpoch(), rig.clock.nowMs() + 600'000);

    const QString code = rig.pippet->code()->value;
    // Three things at once: a name of 70 letters to be cut, a relay peer to register, and a stale
    // bearer that must not stop a phone from pairing again.
    const HttpAnswer a = rig.ask("POST", "/pippet/pair",
                                 QJsonDocument(QJsonObject{{"code", code},
                                                           {"device_name", QString(70, 'n')},
                                                           {"pathwick", QJsonObject{{"id", "pid"}, {"key", "pkey"}}}})
                                     .toJson(),
                                 QString("stale-token"));
    ASSERT_EQ(a.status, 200) << a.body.constData();
    EXPECT_EQ(a.contentType, "application/json");
    const QJsonObject o = PippetRig::object(a);
    const QString token = o.value("token").toString();
    // 64 hex digits, that is 32 bytes. This answer is the only place where the token appears in
    // full.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(token).hasMatch());
    EXPECT_EQ(o.value("mac"), "Studio");
    const QJsonObject tailnet{{"kind", "tailnet"}, {"url", "https://mac.tail1234.ts.net"}};
    EXPECT_EQ(o.value("routes"), QJsonArray{tailnet});
    // The single "route" repeats the first entry of "routes".
    EXPECT_EQ(o.value("route"), tailnet);
    EXPECT_EQ(o.value("marlo").toObject().value("name"), "Wren");
    EXPECT_FALSE(rig.pippet->code()) << "the code is spent";
    EXPECT_EQ(rig.pippet->lastRoutes().size(), 1);

    ASSERT_EQ(rig.pippet->devices().size(), 1);
    const PippetDevice& d = rig.pippet->devices().first();
    EXPECT_EQ(d.device_id, o.value("device_id").toString());
    // A version 4 UUID in lower case: the third group starts with 4, and the fourth with 8, 9, a
    // or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(d.device_id)
                    .hasMatch());
    // Names are cut to 64 characters, so 6 of the 70 are lost here, in the log line and in the
    // saved file.
    EXPECT_EQ(d.device_name, QString(64, 'n'));
    EXPECT_EQ(d.token_sha256, Pippet::sha256(token));
    EXPECT_EQ(d.paired_at, rig.clock.nowSeconds());
    // The relay is told the device id chosen by this pairing, which ties the peer to the phone and
    // lets it be forgotten by the same id later.
    EXPECT_EQ(rig.registered, QStringList{"pid|pkey|" + d.device_id});
    EXPECT_EQ(rig.log, QStringList{"pippet: paired " + QString(64, 'n')});

    // On disk: the digest and never the token, private from the start.
    const QJsonArray disk = rig.onDisk();
    ASSERT_EQ(disk.size(), 1);
    EXPECT_EQ(disk[0].toObject().value("token_sha256"), d.token_sha256);
    QFile f(rig.dir() + "/devices.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Searches the raw bytes, so the token would be found under any key, not just the expected
    // one.
    EXPECT_FALSE(f.readAll().contains(token.toUtf8()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.dir() + "/devices.json").constData(), &st), 0);
    // Only the owner may read or write the file, and only the owner may enter the folder checked
    // next.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(rig.dir()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The token works; the same code a second time is refused, even with a new one made.
    EXPECT_EQ(rig.ask("GET", "/pippet/marlo", {}, token).status, 200);
    // With a different code now current, the old one would look merely unknown if spent codes
    // weren't remembered. The phone gets "code_used" instead.
    rig.pippet->newCode();
    const HttpAnswer again = rig.ask("POST", "/pippet/pair", QJsonDocument(QJsonObject{{"code", code}}).toJson());
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.body, R"({"error":"code_used"})");
}

TEST(Pippet, APairingRequestIsRefusedWithTheReason)
{
    PippetRig rig;
    rig.made();
    // Takes a JSON value and sends no device name, the least a pairing request can hold.
    const auto pair = [&](const QJsonValue& code) {
        return rig.ask("POST", "/pippet/pair", QJsonDocument(QJsonObject{{"code", code}}).toJson());
    };
    EXPECT_EQ(pair("0123456789abcdef0123456789abcdef").body, R"({"error":"code_unknown"})") << "no code yet";
    rig.pippet->newCode();
    const QString code = rig.pippet->code()->value;
    // Two kinds of refusal: a body without a string code is malformed and gets 400, while a
    // well-formed code that doesn't match gets 403. Codes are compared with case, so the right one
    // in capitals is unknown as well.
    const struct {
        const char* what;
        QByteArray body;
        int status;
        QByteArray answer;
    } cases[] = {
        {"not JSON", "{code", 400, R"({"error":"bad_request"})"},
        {"a number", R"({"code": 123})", 400, R"({"error":"bad_request"})"},
        {"an array", "[]", 400, R"({"error":"bad_request"})"},
        {"another code", R"({"code": "ffffffffffffffffffffffffffffffff"})", 403, R"({"error":"code_unknown"})"},
        {"the code in capitals", QJsonDocument(QJsonObject{{"code", code.toUpper()}}).toJson(), 403,
         R"({"error":"code_unknown"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer a = rig.ask("POST", "/pippet/pair", c.body);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body, c.answer);
    }
    // One second after it ran out: expired, and it stays in place.
    rig.clock.advance(601'000);
    // The code lives 600 s and the clock has moved 601 s. A phone holding it learns that it is too
    // late, not that the code is wrong.
    EXPECT_EQ(pair(code).body, R"({"error":"code_expired"})");
    EXPECT_TRUE(rig.pippet->code());
    EXPECT_TRUE(rig.pippet->devices().isEmpty()) << "a refused pairing changes nothing";
    // Not even an empty list is written for a refused phone.
    EXPECT_FALSE(QFileInfo::exists(rig.dir() + "/devices.json"));

    // An expired iCloud code with no window code is unknown; a live one pairs once.
    rig.pippet->newCode();
    rig.cloudCode = Pippet::Code{"c10udc0dec10udc0dec10udc0dec10ud", rig.clock.now().addSecs(-1)};
    EXPECT_EQ(pair("c10udc0dec10udc0dec10udc0dec10ud").body, R"({"error":"code_unknown"})");
    // The same code with a later expiry now pairs, so the refusal just above came from the date
    // alone.
    rig.cloudCode->exp = rig.clock.now().addDays(7);
    EXPECT_EQ(pair("c10udc0dec10udc0dec10udc0dec10ud").status, 200);
    // Used is reported once, for the pairing that worked and not for the refused try.
    EXPECT_EQ(rig.cloudUsed, 1);
    EXPECT_TRUE(rig.pippet->code()) << "the window's code is not spent by the iCloud one";
}

TEST(Pippet, TheBearerCheckKnowsPairedPhonesAndSavesLastSeenOnceAMinute)
{
    PippetRig rig;
    rig.made();
    EXPECT_EQ(rig.ask("GET", "/pippet/hello").body, unpaired) << "no phones, no token";
    // Two phones are paired, so that the checks below show each token finding its own device and a
    // second pairing leaving the first in place.
    const QString token = rig.pairPhone();
    const QString other = rig.pairPhone("Second");
    // Tokens must match exactly. An empty one is treated like none, and capitals are not folded.
    const struct {
        const char* what;
        std::optional<QString> bearer;
        int status;
    } cases[] = {
        {"none", std::nullopt, 401},     {"unknown", QString(64, 'a'), 401},
        {"empty", QString(""), 401},     {"the token in capitals", token.toUpper(), 401},
        {"the first phone", token, 200}, {"the second phone", other, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer a = rig.ask("GET", "/pippet/marlo", {}, c.bearer);
        EXPECT_EQ(a.status, c.status);
        if (c.status == 401) {
            EXPECT_EQ(a.body, unpaired);
        }
    }
    // Seen 30 s later: in memory, not on disk; past a minute after the last save it is saved.
    const double before = rig.onDisk()[0].toObject().value("last_seen").toDouble();
    // Half a minute after the save made by pairing: memory is updated with each request, but the
    // file is left alone to spare a write every time.
    rig.clock.advance(30'000);
    rig.ask("GET", "/pippet/marlo", {}, token);
    EXPECT_EQ(rig.pippet->devices()[0].last_seen, rig.clock.nowSeconds());
    EXPECT_EQ(rig.onDisk()[0].toObject().value("last_seen").toDouble(), before);
    // 30 s and 31 s make 61 s since the last save, just over the minute, so this request writes
    // the file.
    rig.clock.advance(31'000);
    rig.ask("GET", "/pippet/marlo", {}, token);
    EXPECT_EQ(rig.onDisk()[0].toObject().value("last_seen").toDouble(), rig.clock.nowSeconds());

    // A GET of the pairing path is no pairing.
    EXPECT_EQ(rig.ask("GET", "/pippet/pair").status, 401);
    // The path counts as pairing only with POST. With GET it passes the bearer check first, which
    // is why the same request got 401 without a token and "not_found" with one.
    EXPECT_EQ(rig.ask("GET", "/pippet/pair", {}, token).body, R"({"error":"not_found"})");

    // Removed: its token is void, the relay forgets it, and the list on disk loses it.
    const PippetDevice first = rig.pippet->devices()[0];
    // A phone removes itself: the device is the one the bearer belongs to, and the request names
    // no id.
    EXPECT_EQ(rig.ask("DELETE", "/pippet/device", {}, token).body, R"({"ok":true})");
    EXPECT_EQ(rig.ask("GET", "/pippet/hello", {}, token).body, unpaired);
    EXPECT_EQ(rig.forgotten, QStringList{first.device_id});
    // The second phone stays paired; only the entry of the caller is taken out.
    EXPECT_EQ(rig.onDisk().size(), 1);
    EXPECT_TRUE(rig.log.contains("pippet: removed Ada's iPhone"));
    // Twice: nothing to remove, still saved, told and logged.
    rig.pippet->remove(first);
    // The relay is told again even though the list no longer holds the phone, so a removal can be
    // repeated if the relay missed the first.
    EXPECT_EQ(rig.forgotten.size(), 2);
}

TEST(Pippet, DevicesJsonLoadsWholeOrNotAtAll)
{
    PippetRig rig;
    QDir().mkpath(rig.dir());
    // Truncates first, so a shorter text leaves no tail of the one before. The folder must exist
    // by then, since QFile doesn't create it.
    const auto write = [&](const QByteArray& bytes) {
        QFile f(rig.dir() + "/devices.json");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    };
    // The smallest entry that loads: all five keys are there, and the push keys, which are
    // optional, are not.
    const QByteArray phone
        = R"({"device_id":"d1","device_name":"P","last_seen":2.5,"paired_at":1.5,"token_sha256":"ab"})";
    write("[" + phone + "]");
    rig.made();
    ASSERT_EQ(rig.pippet->devices().size(), 1);
    EXPECT_FALSE(rig.pippet->devices()[0].voip);
    rig.pippet->save();
    // A phone without push gets no key at all, instead of one holding null.
    EXPECT_FALSE(rig.onDisk()[0].toObject().contains("voip")) << "written back without the push keys";
    // The second text holds a good phone and one that lacks most keys. The good one is not kept
    // alone: a single bad entry empties the whole list.
    for (const QByteArray& bad : {QByteArray("{}"), QByteArray("[" + phone + ", {\"device_id\": \"d2\"}]"),
                                  QByteArray("[1]"), QByteArray("not json")}) {
        write(bad);
        // The file is read when the service is built, so each text needs a new one.
        rig.made();
        EXPECT_TRUE(rig.pippet->devices().isEmpty()) << bad.constData();
    }
}

TEST(Pippet, TheStatusRouteSaysWhatTheMacCanDoAndKeepsTheLastRoutes)
{
    PippetRig rig;
    rig.made();
    const QString token = rig.pairPhone();
    QJsonObject o = PippetRig::object(rig.ask("GET", "/pippet/hello", {}, token));
    EXPECT_EQ(o.value("ok"), true);
    EXPECT_EQ(o.value("protocol"), 1);
    EXPECT_EQ(o.value("mac"), "Studio");
    EXPECT_EQ(o.value("hobbet"), "1.2");
    EXPECT_EQ(o.value("marlo"), "Wren");
    EXPECT_EQ(o.value("ready"), true);
    EXPECT_EQ(o.value("text_turns"), true);
    // This phone has sent no push token, and the route says it can't ring.
    EXPECT_EQ(o.value("ring"), false);
    // The key is left out while all is well, so its mere presence tells the app that something is
    // wrong.
    EXPECT_FALSE(o.contains("problem"));
    EXPECT_EQ(o.value("route").toObject().value("kind"), "tailnet");

    // The overlay gone for a moment: the routes known in this run are still given.
    rig.tailnetHost.reset();
    // Two changes before one request: the missing host tests the remembered routes, and this
    // switch tests "ready" and "problem".
    rig.phoneOn = false;
    o = PippetRig::object(rig.ask("GET", "/pippet/hello", {}, token));
    EXPECT_EQ(o.value("routes").toArray().size(), 1);
    EXPECT_EQ(o.value("ready"), false);
    // Put together from the app name and the persona's name that the rig supplies.
    const QString problem = "Calls are off on your computer: Hobbet › Settings › Features › Calls with Wren.";
    EXPECT_EQ(o.value("problem"), problem);
    // A call route says the same.
    const HttpAnswer call = rig.ask("POST", "/pippet/call/chunk", {}, token);
    EXPECT_EQ(call.status, 503);
    // The same sentence in "message", next to a fixed "error" word that the app can test for.
    EXPECT_EQ(PippetRig::object(call), (QJsonObject{{"error", "not_ready"}, {"message", problem}}));

    // A fresh run that never found a route gives none.
    rig.made();
    // The token still works because devices.json was read back, but the routes lived in memory
    // only. Both keys are then absent, not empty.
    o = PippetRig::object(rig.ask("GET", "/pippet/hello", {}, token));
    EXPECT_FALSE(o.contains("routes"));
    EXPECT_FALSE(o.contains("route"));
}

TEST(Pippet, ThePushRouteTakesHexTokensOnly)
{
    PippetRig rig;
    rig.made();
    const QString token = rig.pairPhone();
    const QString upper = QString(64, 'A');
    // The cases run in order on one phone, and each starts from what the last one left. A refused
    // body changes nothing, which is why the 400 cases expect the "production" set by the
    // "Development" case. Hex is stored in lower case, and only the exact word "development" is
    // taken as that environment. Clearing drops the token and its environment together.
    const struct {
        const char* what;
        QByteArray body;
        int status;
        std::optional<QString> voip, env;
    } cases[] = {
        {"upper-case hex, no env", QJsonDocument(QJsonObject{{"voip", upper}}).toJson(), 200, QString(64, 'a'),
         QString("production")},
        {"development", QJsonDocument(QJsonObject{{"voip", upper}, {"env", "development"}}).toJson(), 200,
         QString(64, 'a'), QString("development")},
        {"Development", QJsonDocument(QJsonObject{{"voip", upper}, {"env", "Development"}}).toJson(), 200,
         QString(64, 'a'), QString("production")},
        {"31 digits", QJsonDocument(QJsonObject{{"voip", QString(31, 'a')}}).toJson(), 400, QString(64, 'a'),
         QString("production")},
        {"a letter past f", QJsonDocument(QJsonObject{{"voip", QString(40, 'a') + "g"}}).toJson(), 400,
         QString(64, 'a'), QString("production")},
        {"not an object", "[]", 400, QString(64, 'a'), QString("production")},
        {"null clears", R"({"voip": null})", 200, std::nullopt, std::nullopt},
        {"empty clears", "{}", 200, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer a = rig.ask("POST", "/pippet/push", c.body, token);
        EXPECT_EQ(a.status, c.status) << a.body.constData();
        // The body that isn't an object is left out here, because this message is about the voip
        // value.
        if (c.status == 400 && c.body != "[]") {
            EXPECT_EQ(a.body, R"({"error":"bad_request","message":"voip isn't a hex token"})");
        }
        EXPECT_EQ(rig.pippet->devices()[0].voip, c.voip);
        EXPECT_EQ(rig.pippet->devices()[0].voip_env, c.env);
    }
    // After the clearing cases the file has lost the key too, not just the value in memory.
    EXPECT_FALSE(rig.onDisk()[0].toObject().contains("voip_env"));
    // The log names the phone and the environment, but the expected lines show nothing of the push
    // token.
    EXPECT_TRUE(rig.log.contains("pippet: Ada's iPhone can be rung (development)"));
    EXPECT_TRUE(rig.log.contains("pippet: Ada's iPhone stopped pushes"));
}

TEST(Pippet, PersonaAvatarAndRelayRoutes)
{
    PippetRig rig;
    rig.made();
    const QString token = rig.pairPhone();
    // Look 0 is the first symbol, and -1 gives the same one instead of reading outside the list.
    for (const auto& [look, symbol, color] :
         {std::tuple{0, "sparkles", "indigo"}, std::tuple{-1, "sparkles", "indigo"}, std::tuple{2, "star.fill", "pink"},
          std::tuple{9, "moon.stars.fill", "purple"}}) {
        rig.look = look;
        EXPECT_EQ(PippetRig::object(rig.ask("GET", "/pippet/marlo", {}, token)),
                  (QJsonObject{{"name", "Wren"},
                               {"look", QJsonObject{{"symbol", symbol}, {"color", color}}},
                               {"avatar", "/pippet/marlo/avatar.png"},
                               {"updated", 1234}}))
            << look;
    }
    // The picture is drawn when missing, then served.
    const HttpAnswer pic = rig.ask("GET", "/pippet/marlo/avatar.png", {}, token);
    EXPECT_EQ(pic.status, 200);
    EXPECT_EQ(pic.contentType, "image/png");
    // The bytes written by the rig's writeAvatar, which shows that the missing file was drawn
    // first and then read.
    EXPECT_EQ(pic.body, "\x89PNG drawn");

    EXPECT_EQ(rig.ask("POST", "/pippet/pathwick", R"({"id": "i", "key": "k"})", token).body, R"({"ok":true})");
    // The request is well formed, and it is the relay's refusal that makes this a 400. The next
    // one fails because its id is a number, not a string.
    EXPECT_EQ(rig.ask("POST", "/pippet/pathwick", R"({"id": "refused", "key": "k"})", token).status, 400);
    EXPECT_EQ(rig.ask("POST", "/pippet/pathwick", R"({"id": 1, "key": "k"})", token).status, 400);
    EXPECT_EQ(rig.ask("GET", "/pippet/nothing", {}, token).body, R"({"error":"not_found"})");
}

TEST(Pippet, CallRoutesDriveTheCallAndHandOnToTheTalkRoutes)
{
    PippetRig rig;
    rig.made();
    const QString token = rig.pairPhone();
    EXPECT_EQ(rig.ask("POST", "/pippet/call/decline", {}, token, {{"call", "r1"}, {"reason", "missed"}}).body,
              R"({"ok":true})");
    rig.ask("POST", "/pippet/call/decline", {}, token, {{"call", "r2"}, {"reason", "busy"}});
    // Only "missed" is passed on as it came. Another reason, here "busy", is recorded as a plain
    // "declined".
    EXPECT_EQ(rig.calls, (QStringList{"declined r1 missed", "declined r2 declined"}));
    rig.calls.clear();

    EXPECT_EQ(rig.ask("POST", "/pippet/call/start", "hi", token, {{"call", "r3"}}).status, 200);
    // The order matters: answering the ring yields the reason, which is set before the call starts
    // and before the greeting is asked for.
    EXPECT_EQ(rig.calls, (QStringList{"answered r3", "reason the reason", "start call"}));
    ASSERT_EQ(rig.talked.size(), 1);
    // "start" is the route that changes its name on the way to the talk routes; the body and the
    // query go along untouched.
    EXPECT_EQ(rig.talked[0].path, "/talk/greet");
    EXPECT_EQ(rig.talked[0].body, "hi");
    EXPECT_EQ(rig.talked[0].query.value("call"), "r3");

    // Any other call route is a talk route of the same name, a GET of "decline" too.
    rig.ask("GET", "/pippet/call/decline", {}, token);
    EXPECT_EQ(rig.talked.last().path, "/talk/decline");
    // The talk routes report busy with status 200, and the app's route turns that into 409. The
    // content type carries a charset here, which must not keep the body from being recognised as
    // JSON.
    rig.talkAnswer = {200, "application/json; charset=utf-8", R"({"error": "busy"})"};
    EXPECT_EQ(rig.ask("POST", "/pippet/call/chunk", {}, token).status, 409);
    // An error other than busy keeps the status it came with.
    rig.talkAnswer = {500, "application/json", R"({"error": "other"})"};
    EXPECT_EQ(rig.ask("POST", "/pippet/call/chunk", {}, token).status, 500);

    rig.calls.clear();
    EXPECT_EQ(rig.ask("POST", "/pippet/call/end", {}, token).body, R"({"ok":true})");
    // The turn is stopped first and the trace line comes last. The location is not dropped at once
    // but handed 900 seconds, a quarter of an hour.
    EXPECT_EQ(rig.calls, (QStringList{"interrupt", "forget where 900", "release", "trace mac   call ended (Pippet)"}));
    EXPECT_TRUE(rig.log.contains("phone: call idle, this computer may sleep"));
}

TEST(Pippet, ThePairingLinkCarriesTheCodeAndTheRoutes)
{
    PippetRig rig;
    rig.made();
    // Made by hand, since pairURL takes the routes from its caller and doesn't look them up.
    const Pippet::Route tailnet{{"kind", "tailnet"}, {"url", "https://mac.tail1234.ts.net"}};
    const Pippet::Route broker{{"kind", "broker"}, {"url", "wss://relay.example"}, {"mac_id", "m"}, {"mac_key", "k"}};
    EXPECT_FALSE(rig.pippet->pairURL({tailnet})) << "no code, no link";
    rig.pippet->newCode();
    EXPECT_FALSE(rig.pippet->pairURL({})) << "no routes, no link";
    const QString link = *rig.pippet->pairURL({tailnet, broker});
    ASSERT_TRUE(link.startsWith("corvane-pippet://pair?v=1&p=")) << link.toStdString();
    const QByteArray p = link.mid(QString("corvane-pippet://pair?v=1&p=").size()).toLatin1();
    // The URL-safe alphabet without padding, so the payload can stand in a query without being
    // escaped.
    EXPECT_FALSE(p.contains('=') || p.contains('+') || p.contains('/'));
    const QByteArray json = QByteArray::fromBase64(p, QByteArray::Base64UrlEncoding);
    // Checks the order in the raw text. QJsonObject::keys() below is sorted in any case and would
    // not show it.
    EXPECT_TRUE(json.startsWith(R"({"code":")")) << "compact, keys sorted";
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.keys(), (QStringList{"code", "exp", "mac", "route", "routes"}));
    EXPECT_EQ(o.value("code"), rig.pippet->code()->value);
    // Whole seconds in the link, although the code keeps its expiry as a QDateTime.
    EXPECT_EQ(o.value("exp").toInteger(), rig.pippet->code()->exp.toSecsSinceEpoch());
    EXPECT_EQ(o.value("route").toObject().value("kind"), "tailnet");
    EXPECT_EQ(o.value("routes").toArray().size(), 2);
    // The scheme depends on the flavor, so a link made by one flavor does not open the other's
    // app.
    EXPECT_EQ(Pippet::linkScheme(Flavor::lumora), "ferngate-pippet");
    EXPECT_EQ(Pippet::linkScheme(Flavor::mossby), "corvane-pippet");

    // No overlay and no relay: no routes, the problem said, and pairing still works.
    rig.tailnetHost.reset();
    std::optional<QString> problem;
    bool got = false;
    // The result is read right after the call, which works because the rig's tailnet check answers
    // at once. The flag turns true only if the callback ran and its list was empty.
    rig.pippet->routes(nullptr, [&](QList<Pippet::Route> list, std::optional<QString> why) {
        got = list.isEmpty();
        problem = why;
    });
    EXPECT_TRUE(got);
    EXPECT_EQ(problem, "no tailnet");
    const HttpAnswer a
        = rig.ask("POST", "/pippet/pair", QJsonDocument(QJsonObject{{"code", rig.pippet->code()->value}}).toJson());
    // A pairing answer keeps both keys and leaves them empty, unlike the status route, which omits
    // them.
    EXPECT_EQ(PippetRig::object(a).value("routes"), QJsonArray());
    EXPECT_EQ(PippetRig::object(a).value("route"), QJsonObject());
    // The name used when the phone sends none.
    EXPECT_EQ(rig.pippet->devices().last().device_name, "iPhone");
}

TEST(Pippet, SecretsCompareWhole)
{
    EXPECT_TRUE(Pippet::sameSecret("abc", "abc"));
    EXPECT_FALSE(Pippet::sameSecret("abc", "abd"));
    // A shared beginning is not enough: "abc" differs from "abcd", and an empty string differs
    // from any text.
    EXPECT_FALSE(Pippet::sameSecret("abc", "abcd"));
    EXPECT_FALSE(Pippet::sameSecret("", "a"));
    // The well-known SHA-256 test value for "abc", which fixes the digest as lower-case hex, the
    // form in which tokens are saved in devices.json.
    EXPECT_EQ(Pippet::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
