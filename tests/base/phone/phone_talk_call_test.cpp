// A whole phone call over real HTTP on loopback: the link opens the page, the question goes up
// in pieces while it is spoken, the recogniser hears it, the real engine's live chat answers
// through the fake claude, the sentences come back by long polling as WAV clips; then the
// caller talks over an answer, stops mid-thought for the "Mm-hm.", the call ends and its trace
// holds it all.
#include "phone_talk_rig.h"

#include <gtest/gtest.h>

using calltest::CallRig;
using calltest::Reply;

namespace {

// Polls a turn until it is done, fetching every clip as it appears, as the page does.
struct Collected {
    QStringList sentences, audio;
    QList<QByteArray> clips;
    bool end = false;
    int polls = 0;
};

Collected collect(CallRig& rig, const QString& turn, bool asApp = false)
{
    Collected c;
    for (int i = 0; i < 200; ++i) {
        const QMap<QString, QString> q{{"turn", turn}, {"from", QString::number(c.audio.size())}, {"wait", "1"}};
        const Reply r = asApp ? rig.app("GET", "/pippet/call/poll", q) : rig.page("GET", "/talk/poll", q);
        ++c.polls;
        const QJsonObject o = r.object();
        for (const QJsonValue& s : o.value("sentences").toArray())
            c.sentences << s.toString();
        for (const QJsonValue& a : o.value("audio").toArray()) {
            c.audio << a.toString();
            if (!a.toString().isEmpty())
                c.clips << rig.page("GET", "/talk/audio/" + a.toString()).body;
        }
        if (o.value("done").toBool()) {
            c.end = o.value("end").toBool();
            break;
        }
    }
    return c;
}

bool isWav16k(const QByteArray& bytes)
{
    const auto info = platform::Wav::info(bytes);
    return info && info->sampleRate == 16000 && info->channels == 1;
}

TEST(PhoneCall, AQuestionInPiecesIsHeardAnsweredAndFetchedAsClips)
{
    CallRig rig;
    const QString token = rig.talk->newToken();
    ASSERT_EQ(token.size(), 32);

    const Reply page = rig.page("GET", "/talk");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.type, "text/html; charset=utf-8");
    EXPECT_EQ(page.body, "<title>Wren &amp; Co</title><script>const name = \"Wren & Co\";</script>");
    EXPECT_TRUE(rig.power.held.size() == 1 && rig.power.held.first().startsWith("PreventUserIdleSystemSleep Hobbet"));

    const Reply greet = rig.page("POST", "/talk/greet");
    const QString greeting = greet.object().value("turn").toString();
    ASSERT_FALSE(greeting.isEmpty()) << greet.body.constData();
    const Collected hello = collect(rig, greeting);
    ASSERT_EQ(hello.sentences.size(), 1);
    EXPECT_TRUE(hello.sentences[0].startsWith("Hi Ada, ") || hello.sentences[0].startsWith("Hey Ada, "))
        << hello.sentences[0].toStdString();
    ASSERT_EQ(hello.clips.size(), 1);
    EXPECT_TRUE(isWav16k(hello.clips[0]));

    // The question, spoken in three pieces while the caller talks; the last goes with the turn.
    const QStringList parts{"the quick brown fox", "over the lazy dog", "today"};
    for (int i = 0; i < 2; ++i) {
        const Reply r
            = rig.page("POST", "/talk/chunk", {{"utt", "u1"}, {"seq", QString::number(i)}}, calltest::spoken(parts[i]));
        EXPECT_EQ(r.body, R"({"ok":true})");
    }
    const Reply turn
        = rig.page("POST", "/talk/turn", {{"utt", "u1"}, {"seq", "2"}, {"start", "1000"}}, calltest::spoken(parts[2]));
    const QJsonObject t = turn.object();
    ASSERT_TRUE(t.contains("turn")) << turn.body.constData();
    EXPECT_EQ(t.value("heard").toString(), parts.join(' '));
    EXPECT_EQ(t.value("merged"), false);

    const Collected answer = collect(rig, t.value("turn").toString());
    EXPECT_EQ(answer.sentences, (QStringList{"Hello there.", "How are you?"}));
    ASSERT_EQ(answer.clips.size(), 2) << rig.log.join('\n').toStdString();
    for (const QByteArray& clip : answer.clips)
        EXPECT_TRUE(isWav16k(clip));
    EXPECT_FALSE(answer.end);
    // The engine got the words as heard, with the greeting the call opened with.
    const QString sent = rig.sentToEngine();
    EXPECT_TRUE(sent.contains(parts.join(' '))) << sent.toStdString();
    EXPECT_TRUE(sent.contains("You opened this call by saying: \\\"" + hello.sentences[0])) << sent.toStdString();
    ASSERT_EQ(rig.settled.size(), 1) << "the turn's run is marked seen";

    // A poll of that turn again gives nothing new and says it is done at once.
    const QJsonObject again
        = rig.page("GET", "/talk/poll", {{"turn", t.value("turn").toString()}, {"from", "2"}, {"wait", "1"}}).object();
    EXPECT_EQ(again.value("sentences").toArray().size(), 0);
    EXPECT_TRUE(again.value("done").toBool());
    EXPECT_TRUE(again.value("timing").toObject().contains("whisper"));
    // Named for the recogniser that heard the pieces, which here is the system's own.
    EXPECT_EQ(again.value("timing").toObject().value("heard_by").toString(), WhisperModel::all().last().label);

    // Talking over the next answer, after its first clip was fetched.
    rig.answer("text First part of a long one. \nsleep 5\ntext Second part. \nresult\n");
    rig.talk->toolsChanged(); // the next turn opens a session over the new script
    const Reply second = rig.page("POST", "/talk/turn", {}, R"({"text":"tell me a long story","language":"EN-GB"})");
    const QString secondTurn = second.object().value("turn").toString();
    ASSERT_FALSE(secondTurn.isEmpty()) << second.body.constData();
    QJsonObject first;
    ASSERT_TRUE(rig.until([&] {
        first = rig.page("GET", "/talk/poll", {{"turn", secondTurn}, {"wait", "1"}}).object();
        return !first.value("audio").toArray().isEmpty();
    }));
    rig.page("GET", "/talk/audio/" + first.value("audio").toArray().at(0).toString());
    // While it answers, a turn without "during" is refused, and the phone app hears 409.
    EXPECT_EQ(rig.page("POST", "/talk/turn", {}, R"({"text":"hello?"})").body, R"({"error":"busy"})");
    EXPECT_EQ(rig.app("POST", "/pippet/call/turn", {}, R"({"text":"hello?"})").status, 409);
    rig.answer("text Sure, go ahead. \nresult\n");
    const Reply over = rig.page("POST", "/talk/turn", {{"during", "1"}},
                                R"({"text":"actually never mind, tell me a joke.","language":"en"})");
    const QString overTurn = over.object().value("turn").toString();
    ASSERT_FALSE(overTurn.isEmpty()) << over.body.constData();
    EXPECT_TRUE(rig.talk->turn(secondTurn)->done) << "the answer talked over is closed";
    const Collected after = collect(rig, overTurn);
    EXPECT_EQ(after.sentences, QStringList{"Sure, go ahead."});
    const QString overSent = rig.sentToEngine();
    EXPECT_TRUE(overSent.contains("They heard only this much: \\\"First part of a long one.\\\""))
        << overSent.toStdString();
    EXPECT_EQ(rig.talk->turn(secondTurn)->sentences, QStringList{"First part of a long one."})
        << "what came after the barge-in is not added to the old turn";

    // Stopping mid-thought: the "Mm-hm." clip is queued with the turn before the engine answers.
    ASSERT_TRUE(rig.until([&] { return rig.talk->backchannel().has_value(); }));
    rig.answer("text Go on. \ntext I'm listening. \nresult\n");
    const Reply open = rig.page("POST", "/talk/turn", {}, R"({"text":"so I was thinking about the"})");
    const QString openTurn = open.object().value("turn").toString();
    ASSERT_FALSE(openTurn.isEmpty()) << open.body.constData();
    const QJsonObject right
        = rig.page("GET", "/talk/poll", {{"turn", openTurn}}).object(); // no wait: it is there already
    ASSERT_EQ(right.value("sentences").toArray().size(), 1);
    EXPECT_EQ(right.value("sentences").toArray().at(0), "Mm-hm.");
    EXPECT_EQ(right.value("audio").toArray().at(0), *rig.talk->backchannel());
    const Collected rest = collect(rig, openTurn);
    EXPECT_EQ(rest.sentences, (QStringList{"Mm-hm.", "I'm listening."})) << "the repeated \"Go on.\" is dropped";
    EXPECT_TRUE(rig.sentToEngine().contains("you already said \\\"Mm-hm\\\" out loud"));

    // Goodbye: the assistant ends the call, then the phone app hangs up.
    rig.answer("text Bye for now. [[END_CALL]]\nresult\n");
    const Reply bye = rig.page("POST", "/talk/turn", {}, R"({"text":"that's all, thanks."})");
    const Collected last = collect(rig, bye.object().value("turn").toString());
    EXPECT_EQ(last.sentences, QStringList{"Bye for now."});
    EXPECT_TRUE(last.end);
    EXPECT_EQ(rig.app("POST", "/pippet/call/end").body, R"({"ok":true})");
    EXPECT_TRUE(rig.power.held.isEmpty()) << "the machine may sleep once the call ends";

    const QStringList trace = rig.traceLines();
    const auto has = [&](const QString& line) { return trace.contains(line); };
    EXPECT_TRUE(has("mac   page opened"));
    EXPECT_TRUE(has("mac   greeting    : " + hello.sentences[0]));
    EXPECT_TRUE(has("mac   piece in    utt u1 #0, 0 s") || has("mac   piece in    utt u1 #0, 1 s"));
    EXPECT_TRUE(has("mac   piece heard utt u1 #1: over the lazy dog")) << trace.join('\n').toStdString();
    EXPECT_TRUE(has("mac   turn heard  : " + parts.join(' ')));
    EXPECT_TRUE(has("mac   turn heard  (while Wren & Co busy) : actually never mind, tell me a joke."));
    EXPECT_TRUE(has("mac   backchannel right away"));
    EXPECT_TRUE(has("mac   claude said : Hello there."));
    EXPECT_TRUE(has("mac   audio sent  #2: How are you?"));
    EXPECT_TRUE(has("mac   interrupt   after 1 of 1 sentences sent"));
    EXPECT_TRUE(has("mac   dropped     \"Go on.\" (said already)"));
    EXPECT_TRUE(has("mac   Wren & Co ends the call after this reply"));
    EXPECT_TRUE(has("mac   call ended (Pippet)"));
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const QString& l) {
        return l.startsWith("mac   timing      PocketSphinx (English) ");
    }));
    EXPECT_EQ(QFile(rig.talk->traceFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // The trace route gives this call's lines.
    const QJsonArray lines = rig.page("GET", "/talk/trace").object().value("lines").toArray();
    EXPECT_GE(lines.size(), trace.size() - 1);
    // The token went nowhere near the log.
    EXPECT_FALSE(rig.log.join('\n').contains(*rig.talk->token()));
}

// Two questions arriving at the same moment: the first one heard is asked; the other is told
// the line is busy instead of being asked over it.
TEST(PhoneCall, TwoTurnsArrivingTogetherNeverBothAsk)
{
    CallRig rig;
    rig.talk->newToken();
    // The first answer goes on until the rig ends, so the second can only be refused.
    rig.answer("text One answer. \nhang\n");
    const QMap<QString, QString> q{{"t", *rig.talk->token()}};
    const QByteArray a = calltest::requestBytes("POST", "/talk/turn", q, calltest::spoken("the quick brown fox"), {});
    const QByteArray b = calltest::requestBytes("POST", "/talk/turn", q, calltest::spoken("over the lazy dog"), {});
    const QList<Reply> replies = rig.together({a, b});
    int asked = 0, busy = 0;
    for (const Reply& r : replies) {
        asked += r.object().contains("turn");
        busy += r.body == R"({"error":"busy"})";
    }
    EXPECT_EQ(asked, 1) << replies[0].body.constData() << " / " << replies[1].body.constData();
    EXPECT_EQ(busy, 1);
    int askingLines = 0;
    for (const QString& l : rig.log)
        askingLines += l.startsWith("phone: asking (");
    EXPECT_EQ(askingLines, 1);
}

} // namespace
