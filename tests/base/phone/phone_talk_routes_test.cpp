// The talk routes refusing what a phone must not do, over real HTTP: pieces out of order or
// twice, bodies too large or not audio, expired and replaced links, a turn while another is
// answered, calls switched off, and paths that try to leave the clips.
#include "phone_talk_rig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using calltest::CallRig;
using calltest::Reply;

namespace {

TEST(PhoneTalkRoutes, PiecesAreJoinedInOrderOnceEach)
{
    CallRig rig;
    rig.talk->newToken();
    rig.talk->warm(std::nullopt, true);
    // Sent out of order, one of them twice (a retry), and one that holds no audio at all.
    const struct {
        const char* seq;
        QByteArray body;
    } pieces[] = {
        {"2", calltest::spoken("the lazy dog")},
        {"0", calltest::spoken("the quick brown fox")},
        {"1", calltest::spoken("hello there")},
        {"1", calltest::spoken("hello there")},
        {"4", "not a sound"},
    };
    for (const auto& p : pieces)
        EXPECT_EQ(rig.page("POST", "/talk/chunk", {{"utt", "u7"}, {"seq", p.seq}}, p.body).body, R"({"ok":true})");
    const Reply turn = rig.page("POST", "/talk/turn", {{"utt", "u7"}, {"seq", "5"}}, calltest::spoken("today"));
    EXPECT_EQ(turn.object().value("heard").toString(), "the quick brown fox hello there the lazy dog today")
        << turn.body.constData();

    // The utterance is forgotten: its id starts a new collection.
    rig.talk->interrupt();
    const Reply fresh = rig.page("POST", "/talk/turn", {{"utt", "u7"}, {"seq", "0"}, {"during", "1"}}, "RIFF....");
    EXPECT_EQ(fresh.body, R"({"heard":""})");
}

TEST(PhoneTalkRoutes, BadInputIsRefused)
{
    CallRig rig(true);
    rig.talk->newToken();
    const QByteArray tooLarge(PhoneTalk::audioLimit + 1, '\0');
    const struct {
        const char* what;
        QString method, path;
        QMap<QString, QString> query;
        QByteArray body;
        int status;
        QByteArray answer;
    } cases[] = {
        {"a piece without an utterance", "POST", "/talk/chunk", {{"seq", "1"}}, "x", 200, R"({"error":"no utt"})"},
        {"a piece without a number", "POST", "/talk/chunk", {{"utt", "u"}}, "x", 200, R"({"error":"no utt"})"},
        {"a piece numbered in words",
         "POST",
         "/talk/chunk",
         {{"utt", "u"}, {"seq", "two"}},
         "x",
         200,
         R"({"error":"no utt"})"},
        {"an oversized piece", "POST", "/talk/chunk", {{"utt", "u"}, {"seq", "0"}}, tooLarge, 413, "too large"},
        {"an oversized turn", "POST", "/talk/turn", {}, tooLarge, 413, "too large"},
        {"a turn that is not audio", "POST", "/talk/turn", {}, "hello, this is text", 200, R"({"heard":""})"},
        {"a turn of broken JSON", "POST", "/talk/turn", {}, "{\"text\": ", 200, R"({"heard":""})"},
        {"a turn of blank text", "POST", "/talk/turn", {}, R"({"text":"   "})", 200, R"({"heard":""})"},
        {"a poll of no turn", "GET", "/talk/poll", {{"turn", "nope"}}, {}, 200, R"({"error":"no turn"})"},
        {"a location without a place", "POST", "/talk/where", {}, R"({"lat":"1","lon":2})", 200, R"({"error":"bad"})"},
        {"a clip never made", "GET", "/talk/audio/nothing.wav", {}, {}, 404, "gone"},
        {"a clip name that climbs out", "GET", "/talk/audio/../phone.json", {}, {}, 404, {}},
        {"a clip path that climbs out", "GET", "/talk/audio/a/../../../.zephle/phone.json", {}, {}, 404, {}},
        {"an unknown route", "GET", "/talk/elsewhere", {}, {}, 404, "not found"},
        {"a route by the wrong method", "GET", "/talk/turn", {}, {}, 404, "not found"},
    };
    for (const auto& c : cases) {
        const Reply r = rig.page(c.method, c.path, c.query, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (!c.answer.isEmpty())
            EXPECT_EQ(r.body, c.answer) << c.what;
        else
            EXPECT_FALSE(r.body.contains("token")) << c.what;
    }
    // Too large for any route, with a link that does not open the page: the page is told the
    // link expired, as for any request of it, rather than that its audio was too large, so a
    // call whose link ran out ends instead of trying again.
    const QString expiredPage = QString::fromUtf8(rig.page("POST", "/talk/turn", {}, "x", QStringLiteral("gone")).body);
    for (const char* path : {"/talk/turn", "/talk/chunk"}) {
        const Reply r = rig.page("POST", path, {{"utt", "u"}, {"seq", "0"}}, tooLarge, QStringLiteral("gone"));
        EXPECT_EQ(r.status, 403) << path;
        EXPECT_EQ(QString::fromUtf8(r.body), expiredPage) << path;
    }
    EXPECT_TRUE(rig.talk->turns().isEmpty()) << "none of them made a turn";
}

TEST(PhoneTalkRoutes, OnlyTheNewestUnexpiredLinkOpensTheCall)
{
    CallRig rig(true);
    foundation::ManualClock& clock = *rig.manualClock;
    const QString first = rig.talk->newToken();
    const QString second = rig.talk->newToken();
    const QString expired = "<p>This link to Wren &amp; Co has expired.</p>";
    const struct {
        const char* what;
        std::optional<QString> t;
        int status;
    } cases[] = {
        {"no token", QString(), 403},
        {"a wrong token", QString(32, 'a'), 403},
        {"the link made before the newest", first, 403},
        {"the newest link", second, 200},
    };
    for (const auto& c : cases) {
        const Reply r = rig.page("GET", "/talk/elsewhere", {}, {}, c.t);
        EXPECT_EQ(r.status, c.status == 200 ? 404 : 403) << c.what;
        if (c.status == 403) {
            EXPECT_EQ(r.body, expired) << c.what;
        }
    }
    EXPECT_EQ(rig.talk->token(), second) << "a wrong token leaves the link alone";
    // An accepted request keeps the link 30 minutes after it, in phone.json too.
    EXPECT_EQ(rig.talk->expiresMs(), clock.nowMs() + PhoneTalk::touchMs);
    QFile f(rig.talk->file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(saved.value("token"), second);
    EXPECT_DOUBLE_EQ(saved.value("expires").toDouble(), (clock.nowMs() + PhoneTalk::touchMs) / 1000.0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.talk->file()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    clock.advance(PhoneTalk::touchMs + 1000);
    EXPECT_EQ(rig.page("GET", "/talk/trace", {}, {}, second).status, 403) << "a second past its expiry";
    EXPECT_FALSE(rig.talk->token());
    EXPECT_FALSE(QFile::exists(rig.talk->file()));
    EXPECT_EQ(rig.page("GET", "/talk/trace", {}, {}, second).status, 403) << "and for good";
    // The phone app needs no link.
    EXPECT_EQ(rig.app("GET", "/pippet/call/trace").status, 200);
}

TEST(PhoneTalkRoutes, CallsSwitchedOffAreNotReady)
{
    CallRig rig(true);
    rig.pair();
    rig.phoneOn = false;
    const Reply r = rig.app("POST", "/pippet/call/start");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.object().value("error"), "not_ready");
    EXPECT_TRUE(rig.talk->turns().isEmpty());
}

TEST(PhoneTalkRoutes, ATurnWhileAnotherIsAnsweredIsBusy)
{
    CallRig rig(true);
    rig.talk->newToken();
    rig.answer("hang\n");
    const Reply first = rig.page("POST", "/talk/turn", {}, R"({"text":"what time is it?"})");
    ASSERT_TRUE(first.object().contains("turn")) << first.body.constData();
    EXPECT_EQ(rig.page("POST", "/talk/turn", {}, R"({"text":"hello?"})").body, R"({"error":"busy"})");
    const Reply app = rig.app("POST", "/pippet/call/turn", {}, R"({"text":"hello?"})");
    EXPECT_EQ(app.status, 409);
    EXPECT_EQ(app.body, R"({"error":"busy"})");
    EXPECT_EQ(rig.talk->turns().size(), 1) << "nothing changed";
}

} // namespace
