// The talk page in Debian's chromium, headless, driven by playwright-core with a fake
// microphone playing a WAV file that flite spoke, against the real server, talk routes, engine
// and recogniser of the call rig: the page opens with a link's token, greets, hears the question
// through the voice-activity detector, sends it in pieces, plays the answer; the user talks over
// an answer and hangs up; an expired link and a refused microphone say so.
#include "phone_talk_rig.h"
#include "support/pictures.h"
#include "support/test_paths.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using calltest::CallRig;

namespace {

const QString persona = QStringLiteral(R"(A&B \\ </script>)");

// Why the browser can't be driven here, or nothing.
std::optional<QString> missing()
{
    if (QStandardPaths::findExecutable("chromium").isEmpty() || QStandardPaths::findExecutable("node").isEmpty())
        return "no chromium or node (scripts/setup installs them)";
    if (!QFileInfo::exists(support::webModules() + "/playwright-core/package.json"))
        return "no web/node_modules (scripts/setup installs them)";
    return std::nullopt;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Quiet, then each of `said` spoken by flite with the quiet after it: the microphone's sound.
QString microphone(const QTemporaryDir& dir, int leadMs, const QList<std::pair<QString, int>>& said)
{
    QVector<float> samples(leadMs * 16);
    for (const auto& [text, quietMs] : said) {
        samples += platform::sim::FileMicrophone::said(text, "flite:cmu_us_slt", 200);
        samples += QVector<float>(quietMs * 16);
    }
    const QString path = dir.filePath("mic.wav");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(calltest::wav(samples));
    return path;
}

struct Drive {
    QJsonObject result;
    QString output;
};

// One scene of the driver. The server answers on this thread, so the wait turns the event
// loop; `watch` runs on every turn of it.
Drive drive(CallRig& rig, const QTemporaryDir& shots, QJsonObject args, const std::function<void()>& watch = {})
{
    args["modules"] = support::webModules();
    args["chromium"] = QStandardPaths::findExecutable("chromium");
    args["url"] = QStringLiteral("http://localhost:%1/talk?t=%2").arg(rig.port()).arg(rig.talk->token().value_or(""));
    // ZEPHLE_LOOK_SHOTS keeps the screenshots where a person can look at them.
    const QString keep = qEnvironmentVariable("ZEPHLE_LOOK_SHOTS");
    args["shots"] = keep.isEmpty() ? shots.path() : keep + "/" + args["scene"].toString();
    QDir().mkpath(args["shots"].toString());
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start("node", {support::fixture("/talk_page/talk_page_driver.cjs"),
                        QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    Drive d;
    if (!node.waitForStarted(10000))
        return d;
    QElapsedTimer t;
    t.start();
    while (node.state() != QProcess::NotRunning && t.elapsed() < 240'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (watch)
            watch();
    }
    if (node.state() != QProcess::NotRunning) {
        node.kill();
        node.waitForFinished(5000);
    }
    d.output = QString::fromUtf8(node.readAll());
    for (const QString& line : d.output.split('\n'))
        if (line.startsWith("RESULT "))
            d.result = QJsonDocument::fromJson(line.mid(7).toUtf8()).object();
    return d;
}

QStringList strings(const QJsonValue& list)
{
    QStringList out;
    for (const QJsonValue& v : list.toArray())
        out << v.toString();
    return out;
}

QJsonArray entries(const QJsonObject& state, const QString& who)
{
    QJsonArray out;
    for (const QJsonValue& e : state.value("record").toArray())
        if (e.toObject().value("who").toString() == who)
            out << e;
    return out;
}

bool anyLine(const QStringList& lines, const QString& start, const QString& has = {})
{
    for (const QString& l : lines)
        if (l.startsWith(start) && l.contains(has))
            return true;
    return false;
}

struct PageRig : CallRig {
    explicit PageRig(bool manualTime = false) : CallRig(manualTime)
    {
        pageTemplate = readText(support::bundle("/Resources/talk/talk.html"));
        expiredTemplate = readText(support::bundle("/Resources/talk/expired.html"));
        marlo = persona;
        talk->newToken();
    }
};

} // namespace

using support::pixelsOf;

TEST(TalkPage, AWholeCallOnAPhoneSizedPage)
{
    if (const auto why = missing())
        GTEST_SKIP() << why->toStdString();
    PageRig rig;
    ASSERT_FALSE(rig.pageTemplate.isEmpty()) << "the bundle has the page";
    QTemporaryDir dir;
    const QString mic = microphone(dir, 6000, {{"the quick brown fox", 6000}});
    // What the engine was sent, read while the call runs: hanging up opens a fresh session.
    QString engine;
    const Drive d = drive(
        rig, dir, {{"scene", "call"}, {"wav", mic}, {"width", 390}, {"height", 844}, {"scale", 2}, {"scheme", "dark"}},
        [&] {
            if (const QString s = rig.sentToEngine(); s.size() > engine.size())
                engine = s;
        });
    const QJsonObject& r = d.result;
    ASSERT_EQ(r.value("scene"), "call") << d.output.toStdString() << rig.traceLines().join('\n').toStdString();

    // The persona's name, with its markup and script characters, is the page's as it is.
    const QJsonObject start = r.value("start").toObject();
    EXPECT_EQ(start.value("title"), "Talk to " + persona);
    EXPECT_EQ(start.value("faceName"), persona);
    const QString greeting = entries(start, persona).at(0).toObject().value("text").toString();
    EXPECT_TRUE(greeting.startsWith("Hi Ada, ") || greeting.startsWith("Hey Ada, ")) << greeting.toStdString();

    // The question was heard through the detector and sent in pieces; the answer played.
    const QJsonObject a = r.value("answered").toObject();
    const QJsonArray you = entries(a, "You");
    ASSERT_EQ(you.size(), 1) << d.output.toStdString();
    const QString heard = you[0].toObject().value("text").toString();
    EXPECT_TRUE(heard.contains("fox")) << heard.toStdString();
    EXPECT_EQ(strings(a.value("bubbles")), QStringList{heard});
    const QJsonArray answers = entries(a, persona);
    ASSERT_EQ(answers.size(), 2) << "the greeting and the answer";
    const QJsonObject answer = answers[1].toObject();
    EXPECT_EQ(answer.value("text"), "Hello there. How are you?");
    EXPECT_GT(answer.value("end").toDouble(), answer.value("start").toDouble()) << "played to its end";
    EXPECT_TRUE(answer.value("note").toString().contains("; stream+phrase+push; pause 0.5 s"))
        << answer.value("note").toString().toStdString();
    const QString times = strings(a.value("times")).last();
    EXPECT_TRUE(times.contains(" s after you stopped · Whisper ")) << times.toStdString();
    int pieces = 0;
    QJsonObject turn;
    for (const QJsonValue& s : a.value("sent").toArray()) {
        pieces += s.toObject().value("kind") == "chunk";
        if (s.toObject().value("kind") == "turn")
            turn = s.toObject();
    }
    EXPECT_GE(pieces, 1) << "a piece went while the user talked";
    EXPECT_EQ(turn.value("seq").toInt(), pieces) << "the turn carries the last piece";
    EXPECT_FALSE(turn.value("during").toBool());
    const QStringList statuses = strings(a.value("statuses"));
    for (const QString& s : {QString("Starting…"), QString("Listening"), QString("Hearing you…"), QString("Thinking…"),
                             persona + " is talking · tap to stop"})
        EXPECT_TRUE(statuses.contains(s)) << s.toStdString() << " in " << statuses.join(" | ").toStdString();
    EXPECT_TRUE(a.value("tuned").toBool());
    EXPECT_EQ(a.value("redemptionMs"), 500);
    EXPECT_EQ(a.value("redemptionFrames"), 15);
    EXPECT_TRUE(engine.contains(heard)) << engine.toStdString();

    // The pause button changes the detector's redemption time at once.
    const QJsonObject paused = r.value("paused").toObject();
    EXPECT_EQ(paused.value("redemptionMs"), 1000);
    EXPECT_EQ(paused.value("redemptionFrames"), 31);

    // Hanging up ends the detector and says how to call again.
    const QJsonObject ended = r.value("ended").toObject();
    EXPECT_EQ(ended.value("status"), "Ended · tap to start a new call");
    EXPECT_FALSE(ended.value("live").toBool());

    // The page loaded its detector and runtime from this server and nothing from elsewhere.
    EXPECT_EQ(r.value("outside").toArray(), QJsonArray()) << d.output.toStdString();
    const QStringList requests = strings(r.value("requests"));
    for (const char* file : {"/talk-lib/ort.wasm.min.js", "/talk-lib/bundle.min.js", "/talk-lib/silero_vad_v5.onnx",
                             "/talk-lib/ort-wasm-simd-threaded.wasm"})
        EXPECT_TRUE(anyLine(requests, QStringLiteral("http://localhost:%1").arg(rig.port()) + file)) << file;

    // Both sides are in the call's trace.
    const QStringList trace = rig.traceLines();
    EXPECT_TRUE(trace.contains("mac   page opened"));
    EXPECT_TRUE(anyLine(trace, "mac   piece in    utt "));
    EXPECT_TRUE(anyLine(trace, "mac   turn heard  : ", heard));
    EXPECT_TRUE(trace.contains("mac   audio sent  #2: How are you?"));
    EXPECT_TRUE(anyLine(trace, "phone [", "] speech start"));
    EXPECT_TRUE(anyLine(trace, "phone [", "] piece #0 sent ("));
    EXPECT_TRUE(anyLine(trace, "phone [", "] greeting: " + greeting));
    EXPECT_TRUE(anyLine(trace, "phone [", "] mic: "));
    EXPECT_TRUE(anyLine(trace, "phone [", "] call ended"));
    EXPECT_TRUE(anyLine(trace, "phone [", "  You: " + heard));
    ASSERT_TRUE(rig.talk->phoneAt().has_value()) << "the position was shared";
    EXPECT_NEAR(rig.talk->phoneAt()->lat, 51.5072, 1e-6);

    // What was drawn, at twice the pixels: the black ground, the user's blue bubble, the round
    // card buttons; the options sheet's three green switches and grey ones.
    const QImage call(d.result.value("shots")[0].toString());
    ASSERT_EQ(call.size(), QSize(780, 1688));
    EXPECT_EQ(call.pixel(2, 400) & 0xffffff, 0x000000u);
    EXPECT_GT(pixelsOf(call, 0x0b3a73), 2000) << "the bubble";
    EXPECT_GT(pixelsOf(call, 0x1c1c1e), 3 * 5000) << "the header's and the mute button's circles";
    const QImage options(d.result.value("shots")[1].toString());
    EXPECT_GT(pixelsOf(options, 0x30d158), 3 * 2000) << "three switches on";
    EXPECT_GT(pixelsOf(options, 0x3a3a3c), 2000) << "and some off";
}

TEST(TalkPage, TalkingOverAnAnswerWithAHeadsetInsideTelegram)
{
    if (const auto why = missing())
        GTEST_SKIP() << why->toStdString();
    PageRig rig;
    rig.answer("text First part of a long one. \ntext It goes on and on for a while so you can talk. \n"
               "text And on again for even longer than before. \ntext Still going on and on. \n"
               "text One more for good measure. \ntext And yet another one after that. \n"
               "text Nearly at the end now. \ntext This is the last of them. \nresult\n");
    QTemporaryDir dir;
    // The second question comes 7 s after the first, well into its answer of 16 s or so.
    const QString mic = microphone(dir, 5000, {{"the quick brown fox", 7000}, {"over the lazy dog", 20000}});
    const Drive d = drive(rig, dir,
                          {{"scene", "over"},
                           {"wav", mic},
                           {"width", 1280},
                           {"height", 800},
                           {"scale", 1},
                           {"scheme", "light"},
                           {"headset", "AirPods Pro"}});
    const QJsonObject& r = d.result;
    ASSERT_EQ(r.value("scene"), "over") << d.output.toStdString() << rig.traceLines().join('\n').toStdString();

    const QJsonObject over = r.value("over").toObject();
    EXPECT_TRUE(over.value("headset").toBool());
    const QJsonArray you = entries(over, "You");
    ASSERT_EQ(you.size(), 2);
    const QJsonArray answers = entries(over, persona);
    ASSERT_EQ(answers.size(), 3) << "the greeting and two answers";
    EXPECT_TRUE(answers[1].toObject().value("note").toString().endsWith("; cut off"))
        << "the first answer stopped when the user took the turn";
    EXPECT_FALSE(answers[2].toObject().value("note").toString().contains("cut off"));
    bool during = false;
    for (const QJsonValue& s : over.value("sent").toArray())
        during |= s.toObject().value("kind") == "turn" && s.toObject().value("during").toBool();
    EXPECT_TRUE(during) << "the second question went as said during the answer";
    const QStringList trace = rig.traceLines();
    EXPECT_TRUE(anyLine(
        trace, "mac   turn heard  (while " + persona + " busy) : ", you[1].toObject().value("text").toString()));
    EXPECT_TRUE(anyLine(trace, "phone [", "] speech start (over " + persona + ": ducked)"));
    EXPECT_TRUE(anyLine(trace, "phone [", "] voice stopped, "));
    EXPECT_TRUE(anyLine(trace, "phone [", "] opened as a Telegram Mini App"));
    EXPECT_TRUE(anyLine(trace, "phone [", "a headset: you can talk over " + persona));

    // The Mini App is told it is ready, to fill the screen, and to close after the end.
    const QJsonObject ended = r.value("ended").toObject();
    EXPECT_EQ(strings(ended.value("telegramEvents")),
              (QStringList{"web_app_ready", "web_app_expand", "web_app_close"}));

    // A desktop window in the light scheme: white ground, light blue bubbles.
    const QImage shot(r.value("shots")[0].toString());
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    EXPECT_EQ(shot.pixel(2, 400) & 0xffffff, 0xffffffu);
    EXPECT_GT(pixelsOf(shot, 0xd8e7ff), 2 * 1000) << "two bubbles";
}

TEST(TalkPage, ALinkThatExpiresDuringTheCallEndsIt)
{
    if (const auto why = missing())
        GTEST_SKIP() << why->toStdString();
    PageRig rig(true);
    QTemporaryDir dir;
    const QString mic = microphone(dir, 9000, {{"the quick brown fox", 4000}});
    bool expired = false;
    const Drive d = drive(
        rig, dir,
        {{"scene", "expired"}, {"wav", mic}, {"width", 390}, {"height", 844}, {"scale", 1}, {"scheme", "dark"}}, [&] {
            // Half an hour after the greeting, nothing was asked.
            if (!expired && anyLine(rig.traceLines(), "phone [", "] greeting: ")) {
                rig.manualClock->advance(PhoneTalk::touchMs + 1000);
                expired = true;
            }
        });
    const QJsonObject& r = d.result;
    ASSERT_EQ(r.value("scene"), "expired") << d.output.toStdString();
    const QJsonObject state = r.value("expired").toObject();
    EXPECT_EQ(state.value("status"), "This link has expired. Send /talk again");
    EXPECT_TRUE(state.value("faceDisabled").toBool());
    EXPECT_FALSE(state.value("live").toBool());
    // Opened again, the link gives the expired page.
    const QJsonObject again = r.value("reloaded").toObject();
    EXPECT_EQ(again.value("status"), 403);
    EXPECT_EQ(again.value("title"), persona);
    EXPECT_EQ(again.value("heading"), "This link has expired");
    EXPECT_EQ(again.value("text"), "Send /talk to your " + persona + " bot on Telegram for a new one.");
}

TEST(TalkPage, ARefusedMicrophoneSaysWhy)
{
    if (const auto why = missing())
        GTEST_SKIP() << why->toStdString();
    PageRig rig;
    QTemporaryDir dir;
    const Drive d
        = drive(rig, dir, {{"scene", "refused"}, {"width", 1280}, {"height", 800}, {"scale", 1}, {"scheme", "dark"}});
    const QJsonObject& r = d.result;
    ASSERT_EQ(r.value("scene"), "refused") << d.output.toStdString();
    const QJsonObject state = r.value("refused").toObject();
    EXPECT_EQ(state.value("status"), "Couldn’t start the mic: Permission denied") << "with the browser's reason";
    EXPECT_FALSE(state.value("live").toBool());
    EXPECT_TRUE(anyLine(rig.traceLines(), "phone [", "] mic failed: "));
    EXPECT_FALSE(rig.traceLines().join('\n').contains("greeting")) << "no call without the microphone";
}
