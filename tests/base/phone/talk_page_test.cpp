// The talk page in Debian's chromium, headless, driven over its DevTools protocol, against the
// real server, talk routes, engine and recogniser of the call rig: the page opens with a link's
// token, greets, hears the question through the voice-activity detector, sends it in pieces,
// plays the answer; the user talks over an answer and hangs up; an expired link and a refused
// microphone say so. The microphone is the test's: what flite said, each question once the page
// is ready for it, posted to the detector no faster than it takes it
// (tests/fixtures/talk_page/page_hooks.js), so a loaded machine slows the call down rather than
// losing words.
#include "phone_talk_rig.h"
#include "support/headless_chromium.h"
#include "support/pictures.h"
#include "support/test_paths.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using calltest::CallRig;
using support::HeadlessChromium;

namespace {

const QString persona = QStringLiteral(R"(A&B \\ </script>)");

// Why the page can't be driven here, or nothing.
std::optional<QString> missing()
{
    if (const auto why = HeadlessChromium::missing())
        return why;
    if (!QFileInfo::exists(support::bundle("/Resources/talk/lib/bundle.min.js")))
        return "the bundle has no voice detector: no web/node_modules (scripts/setup installs them)";
    return std::nullopt;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// How the page is shown: its size in CSS pixels, the device's pixel ratio, the colour scheme,
// and the microphone's label when it is a headset's.
struct Look {
    int width = 1280;
    int height = 800;
    int scale = 1;
    QString scheme = "dark";
    QString headset;
    bool micAllowed = true;
};

// The page of the rig's link in a browser of its own, with what it requested and the errors it
// logged kept; each wait is told in the log, to say what a failed scene got as far as.
class TalkBrowser {
public:
    TalkBrowser(CallRig& rig, const QTemporaryDir& dir, const QString& scene, const Look& look)
        : rig_(rig), chromium_({"--use-fake-device-for-media-stream", "--autoplay-policy=no-user-gesture-required"})
    {
        origin = QStringLiteral("http://localhost:%1").arg(rig.port());
        url = origin + "/talk?t=" + rig.talk->token().value_or("");
        // ZEPHLE_LOOK_SHOTS keeps the screenshots where a person can look at them.
        const QString keep = qEnvironmentVariable("ZEPHLE_LOOK_SHOTS");
        shots_ = keep.isEmpty() ? dir.path() : keep + "/" + scene;
        QDir().mkpath(shots_);
        chromium_.onEvent = [this](const QString& method, const QJsonObject& p) {
            if (method == "Network.requestWillBeSent") {
                requests << p.value("request").toObject().value("url").toString();
            } else if (method == "Runtime.consoleAPICalled" && p.value("type") == "error") {
                console << compact(p.value("args").toArray().at(0).toObject());
            } else if (method == "Runtime.exceptionThrown") {
                const QJsonObject e = p.value("exceptionDetails").toObject().value("exception").toObject();
                console << "page error: " + e.value("description").toString();
            }
        };
        if (!chromium_.ready())
            return;
        const auto allowed
            = look.micAllowed
                  ? chromium_.sendToBrowser(
                      "Browser.grantPermissions",
                      {{"origin", origin}, {"permissions", QJsonArray{"audioCapture", "geolocation"}}})
                  : chromium_.sendToBrowser(
                      "Browser.setPermission",
                      {{"origin", origin}, {"permission", QJsonObject{{"name", "microphone"}}}, {"setting", "denied"}});
        const QJsonObject size{
            {"width", look.width}, {"height", look.height}, {"deviceScaleFactor", look.scale}, {"mobile", false}};
        const QJsonObject scheme{{"name", "prefers-color-scheme"}, {"value", look.scheme}};
        const QJsonObject london{{"latitude", 51.5072}, {"longitude", -0.1276}, {"accuracy", 12}};
        const QString hooks = "window.__hooks = {headset: " + HeadlessChromium::quoted(look.headset) + "};\n"
                              + readText(support::fixture("/talk_page/page_hooks.js"));
        const bool set = allowed && chromium_.send("Emulation.setDeviceMetricsOverride", size)
                         && chromium_.send("Emulation.setEmulatedMedia", {{"features", QJsonArray{scheme}}})
                         && chromium_.send("Emulation.setGeolocationOverride", london)
                         && chromium_.send("Page.addScriptToEvaluateOnNewDocument", {{"source", hooks}});
        opened_ = set && chromium_.open(url).has_value();
    }

    bool opened() const { return opened_; }
    HeadlessChromium& chromium() { return chromium_; }

    QJsonObject state() { return chromium_.evaluate("window.__state()").value_or(QJsonValue()).toObject(); }

    // The page's state once `test` holds of it, or nothing after `ms`.
    std::optional<QJsonObject> until(const QString& what, const std::function<bool(const QJsonObject&)>& test, int ms)
    {
        log_ << "WAIT " + what;
        QElapsedTimer t;
        t.start();
        for (;;) {
            const QJsonObject s = state();
            if (test(s))
                return s;
            if (t.elapsed() > ms || !chromium_.ready()) {
                log_ << "gave up waiting for " + what + ": " + compact(s);
                return std::nullopt;
            }
            chromium_.turnUntil([] { return false; }, 100);
        }
    }

    // `text` spoken by flite into the microphone after a second of quiet: the detector, fresh
    // from its pause, has settled on silence by the first word, so it splits the words into
    // pieces the same way every time.
    bool say(const QString& text)
    {
        const QVector<float> samples
            = QVector<float>(16000) + platform::sim::FileMicrophone::said(text, "flite:cmu_us_slt", 200);
        const QByteArray bytes(reinterpret_cast<const char*>(samples.constData()),
                               samples.size() * qsizetype(sizeof(float)));
        log_ << "SAY " + text;
        return samples.size() > 16000
               && chromium_.evaluate("window.__mic.say("
                                     + HeadlessChromium::quoted(QString::fromLatin1(bytes.toBase64())) + ")");
    }

    // The page as drawn, into `name`.png; its path.
    QString shot(const QString& name)
    {
        const QString path = shots_ + "/" + name + ".png";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(chromium_.screenshot());
        return path;
    }

    // What a failed scene says: its waits, the browser's failure, the page's errors, the trace.
    std::string report() const
    {
        return (log_.join('\n') + "\n" + chromium_.failure() + "\nconsole: " + console.join(" | ") + "\ntrace:\n"
                + rig_.traceLines().join('\n'))
            .toStdString();
    }

    QString origin;
    QString url;
    QStringList requests; // every URL the page asked for
    QStringList console;  // the page's errors

private:
    CallRig& rig_;
    HeadlessChromium chromium_;
    QString shots_;
    QStringList log_;
    bool opened_ = false;
};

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

bool greeted(const QJsonObject& s)
{
    for (const QJsonValue& e : s.value("record").toArray())
        if (e.toObject().value("note") == "greeting")
            return true;
    return false;
}

// The greeting said, and the page listening with nothing of its own to play: a question now
// is a turn of its own.
bool listening(const QJsonObject& s)
{
    return greeted(s) && s.value("live").toBool() && s.value("listening").toBool() && !s.value("busy").toBool()
           && !s.value("playing").toBool() && !s.value("loading").toBool() && s.value("queued").toInt() == 0;
}

// `n` answers played to their end.
std::function<bool(const QJsonObject&)> answered(int n)
{
    return [n](const QJsonObject& s) {
        int played = 0;
        for (const QJsonValue& v : s.value("record").toArray()) {
            const QJsonObject e = v.toObject();
            played += e.value("who") != "You" && e.value("note") != "greeting" && e.value("end").toDouble() > 0;
        }
        return played >= n;
    };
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
    TalkBrowser page(rig, dir, "call", {390, 844, 2, "dark", {}, true});
    ASSERT_TRUE(page.opened()) << page.report();
    const auto start = page.until("the greeting", greeted, 60000);
    ASSERT_TRUE(start) << page.report();

    // The persona's name, with its markup and script characters, is the page's as it is.
    EXPECT_EQ(start->value("title"), "Talk to " + persona);
    EXPECT_EQ(start->value("faceName"), persona);
    const QString greeting = entries(*start, persona).at(0).toObject().value("text").toString();
    EXPECT_TRUE(greeting.startsWith("Hi Ada, ") || greeting.startsWith("Hey Ada, ")) << greeting.toStdString();

    ASSERT_TRUE(page.until("the page listening after the greeting", listening, 60000)) << page.report();
    ASSERT_TRUE(page.say("the quick brown fox")) << page.report();
    const auto answered1 = page.until("the answer played", answered(1), 90000);
    ASSERT_TRUE(answered1) << page.report();
    // What the engine was sent, read before hanging up opens a fresh session.
    const QString engine = rig.sentToEngine();

    // The question was heard through the detector and sent in pieces; the answer played.
    const QJsonObject& a = *answered1;
    const QJsonArray you = entries(a, "You");
    ASSERT_EQ(you.size(), 1) << page.report();
    const QString heard = you[0].toObject().value("text").toString();
    EXPECT_TRUE(heard.contains("fox")) << heard.toStdString() << page.report();
    EXPECT_EQ(strings(a.value("bubbles")), QStringList{heard});
    const QJsonArray answers = entries(a, persona);
    ASSERT_EQ(answers.size(), 2) << "the greeting and the answer";
    const QJsonObject answer = answers[1].toObject();
    EXPECT_EQ(answer.value("text"), "Hello there. How are you?");
    EXPECT_GT(answer.value("end").toDouble(), answer.value("start").toDouble()) << "played to its end";
    EXPECT_TRUE(answer.value("note").toString().contains("; stream+phrase+push; pause 0.5 s"))
        << answer.value("note").toString().toStdString();
    const QString times = strings(a.value("times")).last();
    // Named for the recogniser that heard the question, here the system's own.
    EXPECT_TRUE(times.contains(" s after you stopped · " + WhisperModel::all().last().label + " "))
        << times.toStdString();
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

    const QString callShot = page.shot("call");
    ASSERT_TRUE(page.chromium().click(QString("#opts"))) << page.report();
    const auto settled = [](const QJsonObject& s) { return s.value("sheetMoving").toInt() == 0; };
    ASSERT_TRUE(page.until(
        "the options open", [&](const QJsonObject& s) { return s.value("sheet").toBool() && settled(s); }, 10000))
        << page.report();
    const QString optionsShot = page.shot("options");
    // The pause row is at the sheet's foot: scrolled to, as a thumb would.
    ASSERT_TRUE(page.chromium().wheel({195, 600}, 2000)) << page.report();
    ASSERT_TRUE(page.until(
        "the sheet's foot", [](const QJsonObject& s) { return s.value("sheetFoot").toBool(); }, 10000))
        << page.report();
    page.shot("options-foot");

    // The pause button changes the detector's redemption time at once.
    ASSERT_TRUE(page.chromium().click(QString("#pauses button[data-ms='1000']"))) << page.report();
    const QJsonObject paused = page.state();
    EXPECT_EQ(paused.value("redemptionMs"), 1000);
    EXPECT_EQ(paused.value("redemptionFrames"), 31);

    // Hanging up ends the detector and says how to call again.
    ASSERT_TRUE(page.chromium().click(QPointF(195, 100))) << "outside the sheet" << page.report();
    ASSERT_TRUE(page.chromium().click(QString("#end"))) << page.report();
    const auto ended = page.until(
        "the end of the call",
        [](const QJsonObject& s) { return s.value("ended").toBool() && s.value("detector") == "destroyed"; }, 10000);
    ASSERT_TRUE(ended) << page.report();
    EXPECT_EQ(ended->value("status"), "Ended · tap to start a new call");
    EXPECT_FALSE(ended->value("live").toBool());
    if (page.until(
            "the sheet closed", [&](const QJsonObject& s) { return !s.value("sheet").toBool() && settled(s); }, 10000))
        page.shot("ended");

    // The page loaded its detector and runtime from this server and nothing from elsewhere.
    QStringList outside;
    for (const QString& u : page.requests)
        if (!u.startsWith(page.origin + "/"))
            outside << u;
    EXPECT_EQ(outside, QStringList()) << page.report();
    for (const char* file : {"/talk-lib/ort.wasm.min.js", "/talk-lib/bundle.min.js", "/talk-lib/silero_vad_v5.onnx",
                             "/talk-lib/ort-wasm-simd-threaded.wasm"})
        EXPECT_TRUE(anyLine(page.requests, page.origin + file)) << file;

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
    const QImage call(callShot);
    ASSERT_EQ(call.size(), QSize(780, 1688));
    EXPECT_EQ(call.pixel(2, 400) & 0xffffff, 0x000000u);
    EXPECT_GT(pixelsOf(call, 0x0b3a73), 2000) << "the bubble";
    EXPECT_GT(pixelsOf(call, 0x1c1c1e), 3 * 5000) << "the header's and the mute button's circles";
    const QImage options(optionsShot);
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
    TalkBrowser page(rig, dir, "over", {1280, 800, 1, "light", "AirPods Pro", true});
    ASSERT_TRUE(page.opened()) << page.report();
    ASSERT_TRUE(page.until("the page listening after the greeting", listening, 60000)) << page.report();
    ASSERT_TRUE(page.say("the quick brown fox")) << page.report();
    ASSERT_TRUE(page.until(
        "the first answer playing",
        [](const QJsonObject& s) {
            return anyLine(strings(s.value("statuses")), "", " is talking · tap to stop")
                   && !entries(s, "You").isEmpty() && s.value("playing").toBool();
        },
        90000))
        << page.report();
    // The second question comes while the answer of 16 s or so plays.
    ASSERT_TRUE(page.say("over the lazy dog")) << page.report();
    const auto over = page.until(
        "the second answer played",
        [](const QJsonObject& s) { return entries(s, "You").size() >= 2 && answered(2)(s); }, 120000);
    ASSERT_TRUE(over) << page.report();

    EXPECT_TRUE(over->value("headset").toBool());
    const QJsonArray you = entries(*over, "You");
    ASSERT_EQ(you.size(), 2);
    const QJsonArray answers = entries(*over, persona);
    ASSERT_EQ(answers.size(), 3) << "the greeting and two answers";
    EXPECT_TRUE(answers[1].toObject().value("note").toString().endsWith("; cut off"))
        << "the first answer stopped when the user took the turn";
    EXPECT_FALSE(answers[2].toObject().value("note").toString().contains("cut off"));
    bool during = false;
    for (const QJsonValue& s : over->value("sent").toArray())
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
    const QString shotPath = page.shot("over");
    ASSERT_TRUE(page.chromium().click(QString("#end"))) << page.report();
    const auto ended = page.until(
        "the Mini App closed",
        [](const QJsonObject& s) { return strings(s.value("telegramEvents")).contains("web_app_close"); }, 10000);
    ASSERT_TRUE(ended) << page.report();
    EXPECT_EQ(strings(ended->value("telegramEvents")),
              (QStringList{"web_app_ready", "web_app_expand", "web_app_close"}));

    // A desktop window in the light scheme: white ground, light blue bubbles.
    const QImage shot(shotPath);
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
    TalkBrowser page(rig, dir, "expired", {390, 844, 1, "dark", {}, true});
    ASSERT_TRUE(page.opened()) << page.report();
    ASSERT_TRUE(page.until("the greeting", greeted, 60000)) << page.report();
    // Half an hour after the greeting, nothing was asked; then a question.
    ASSERT_TRUE(rig.until([&] { return anyLine(rig.traceLines(), "phone [", "] greeting: "); })) << page.report();
    rig.manualClock->advance(PhoneTalk::touchMs + 1000);
    ASSERT_TRUE(page.until("the page listening after the greeting", listening, 60000)) << page.report();
    ASSERT_TRUE(page.say("the quick brown fox")) << page.report();
    const auto state = page.until(
        "the expired state", [](const QJsonObject& s) { return s.value("expired").toBool(); }, 90000);
    ASSERT_TRUE(state) << page.report();
    EXPECT_EQ(state->value("status"), "This link has expired. Send /talk again");
    EXPECT_TRUE(state->value("faceDisabled").toBool());
    EXPECT_FALSE(state->value("live").toBool());
    page.shot("expired");

    // Opened again, the link gives the expired page.
    const auto status = page.chromium().open(page.url);
    ASSERT_TRUE(status) << page.report();
    EXPECT_EQ(*status, 403);
    const auto text = [&](const QString& expression) {
        return page.chromium().evaluate(expression).value_or(QJsonValue()).toString();
    };
    EXPECT_EQ(text("document.title"), persona);
    EXPECT_EQ(text("document.querySelector('h1').textContent"), "This link has expired");
    EXPECT_EQ(text("document.querySelector('p').textContent"),
              "Send /talk to your " + persona + " bot on Telegram for a new one.");
    page.shot("expired-page");
}

TEST(TalkPage, ARefusedMicrophoneSaysWhy)
{
    if (const auto why = missing())
        GTEST_SKIP() << why->toStdString();
    PageRig rig;
    QTemporaryDir dir;
    Look look{1280, 800, 1, "dark", {}, true};
    look.micAllowed = false;
    TalkBrowser page(rig, dir, "refused", look);
    ASSERT_TRUE(page.opened()) << page.report();
    const auto state = page.until(
        "the refusal",
        [](const QJsonObject& s) { return s.value("status").toString().startsWith("Couldn’t start the mic: "); },
        60000);
    ASSERT_TRUE(state) << page.report();
    page.shot("refused");
    EXPECT_EQ(state->value("status"), "Couldn’t start the mic: Permission denied") << "with the browser's reason";
    EXPECT_FALSE(state->value("live").toBool());
    EXPECT_TRUE(anyLine(rig.traceLines(), "phone [", "] mic failed: "));
    EXPECT_FALSE(rig.traceLines().join('\n').contains("greeting")) << "no call without the microphone";
}
