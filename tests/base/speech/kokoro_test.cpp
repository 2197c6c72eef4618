// The neural helper's client against a real helper process: the fake uv on the engine's PATH
// runs a test helper that keeps the protocol and writes a tone per request.
#include "base/speech/kokoro.h"

#include "base/foundation/graphemes.h"
#include "base/speech/helper_rig.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using speechtest::HelperRig;

// Runs the client against a helper process and checks both ends of the exchange: the requests the
// helper recorded, and the files, played sounds and log lines on this side. Replies carry no
// request id, so they are paired with renders by order alone, and several tests try to upset that
// order with split reads, errors and a dying helper. Utterances use the same helper: text becomes
// chunks, chunks become files, and the files play in turn until one completion reaches
// rig.counter(), which feeds rig.done and rig.oks. Callbacks need a running event loop, hence the
// qWaitFor calls.
TEST(Kokoro, OneHelperServesRendersInOrder)
{
    HelperRig rig;
    const std::optional<QString> first = rig.render("Hello there.");
    // The newline inside this text would end the request early in a protocol of lines, so it has
    // to travel escaped and come out the same on the other side.
    const std::optional<QString> second = rig.render("Second text, \"quoted\"\nover two lines.", "qwen:ryan");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(QFileInfo(*first).fileName().startsWith("zephle-tg-"));
    EXPECT_TRUE(QFileInfo(*first).absolutePath() == rig.temp);
    EXPECT_EQ(QFile(*first).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "private before written";
    // A plain WAV header takes 44 bytes, so a larger file holds sound as well.
    EXPECT_GT(QFileInfo(*first).size(), 44);

    const QList<QJsonObject> reqs = rig.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0]["text"].toString(), "Hello there.");
    EXPECT_EQ(reqs[0]["voice"].toString(), "af_heart");
    EXPECT_EQ(reqs[0]["out"].toString(), *first);
    EXPECT_EQ(reqs[1]["text"].toString(), "Second text, \"quoted\"\nover two lines.") << "sent unchanged, one line";
    EXPECT_EQ(reqs[1]["voice"].toString(), "qwen:ryan");
    EXPECT_EQ(reqs[0]["pid"], reqs[1]["pid"]) << "one helper for every request";

    QFile uv(rig.uvLog);
    ASSERT_TRUE(uv.open(QIODevice::ReadOnly));
    // The whole log is compared, so anything logged besides this one launch fails the test too.
    EXPECT_EQ(QString::fromUtf8(uv.readAll()).trimmed(),
              "run --quiet --script " + rig.root + "/voice/kokoro.py --server");
    EXPECT_TRUE(rig.logged.contains("kokoro helper fake kokoro ready")) << "the greeting is logged, not a reply";
    EXPECT_TRUE(rig.kokoro->running());
}

TEST(Kokoro, RepliesAreCutAsBytesSoPairingHolds)
{
    HelperRig rig;
    // The first reply arrives in two reads that split a character; the second follows.
    bool a = false, b = false;
    // The flags are separate from the results because an empty optional is itself an answer, the
    // one for a failed render.
    std::optional<QString> fa, fb;
    rig.kokoro->render("One [split]", "af_heart", nullptr, [&](std::optional<QString> f) {
        a = true;
        fa = f;
    });
    rig.kokoro->render("Two", "af_heart", nullptr, [&](std::optional<QString> f) {
        b = true;
        fb = f;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return a && b; }, 15000));
    const QList<QJsonObject> reqs = rig.requests();
    ASSERT_EQ(reqs.size(), 2);
    ASSERT_TRUE(fa && fb);
    // Each handler must get the path that its own request named; a reply lost or counted twice at
    // the split would shift these.
    EXPECT_EQ(*fa, reqs[0]["out"].toString());
    EXPECT_EQ(*fb, reqs[1]["out"].toString());
}

TEST(Kokoro, ReceivedLinesTable)
{
    // Handed straight to the reader: the first line is the greeting, the rest pair in order.
    HelperRig rig;
    ASSERT_TRUE(rig.kokoro->start());
    QStringList answers;
    for (int i = 0; i < 3; ++i)
        rig.kokoro->render(QString::number(i) + " [slow]", "af_heart", nullptr,
                           [&](std::optional<QString> f) { answers << (f ? QFileInfo(*f).fileName() : "none"); });
    // Our own bytes come before the helper's replies, which are slow: they take the handlers.
    const QByteArray e = QString::fromUtf8("é").toUtf8();
    // é is two bytes in UTF-8. This read completes the greeting and leaves "ok " plus half a
    // character waiting, which must be kept as bytes: decoding each read by itself would spoil the
    // character.
    rig.kokoro->received("greeting from the test\nok " + e.left(1));
    // The second half of é ends the first reply, then an error and another ok follow in the same
    // read. All three handlers run inside this call, giving a file, none and a file, so the size
    // is checked without waiting.
    rig.kokoro->received(e.mid(1) + "\nerror: no\nok two in one read\n");
    EXPECT_EQ(answers.size(), 3);
    EXPECT_TRUE(rig.logged.contains("kokoro helper greeting from the test"));
    EXPECT_TRUE(rig.logged.contains("kokoro render: error: no"));
    // Checked again as an assertion because the lines below index the list; the earlier
    // expectation lets the log checks run even when the count is wrong.
    ASSERT_EQ(answers.size(), 3);
    // The answer is the file the client chose for the render, not the text that followed "ok".
    EXPECT_TRUE(answers[0].startsWith("zephle-tg-"));
    EXPECT_EQ(answers[1], "none");
    EXPECT_TRUE(answers[2].startsWith("zephle-tg-"));
    // The helper's own late replies find no handler and are dropped.
    QTest::qWait(1200);
    EXPECT_EQ(answers.size(), 3);
}

TEST(Kokoro, AHelperThatDiesFailsWhatWaitsAndIsStartedAgain)
{
    HelperRig rig;
    bool a = false, b = false;
    // Set beforehand, so that finding them empty later proves the handlers were given no file,
    // rather than that nothing was written here.
    std::optional<QString> fa = QString("unset"), fb = QString("unset");
    rig.kokoro->render("Going [die]", "af_heart", nullptr, [&](std::optional<QString> f) {
        a = true;
        fa = f;
    });
    rig.kokoro->render("Queued behind it", "af_heart", nullptr, [&](std::optional<QString> f) {
        b = true;
        fb = f;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return a && b; }, 15000)) << "waiting renders fail instead of hanging";
    EXPECT_FALSE(fa);
    EXPECT_FALSE(fb);
    EXPECT_TRUE(rig.logged.contains("kokoro render: the helper ended before replying"));
    EXPECT_TRUE(rig.tempFiles().isEmpty()) << "the files of failed renders are removed";

    const std::optional<QString> again = rig.render("After the relaunch.");
    ASSERT_TRUE(again);
    const QList<QJsonObject> reqs = rig.requests();
    // The two are "Going [die]" and the text sent after the relaunch; the render queued between
    // them is not sent again.
    ASSERT_EQ(reqs.size(), 2) << "the queued request died with the helper";
    EXPECT_NE(reqs.first()["pid"], reqs.last()["pid"]);
    // Each process greets once, so two greetings mean a single relaunch.
    EXPECT_EQ(rig.logged.count("kokoro helper fake kokoro ready"), 2);
}

TEST(Kokoro, NoEngineRoot)
{
    HelperRig rig(false);
    EXPECT_FALSE(rig.kokoro->start());
    EXPECT_FALSE(rig.render("Hello."));
    // speak() reports even this immediate failure through the event loop, so a caller can finish
    // its own set-up before the completion runs.
    rig.kokoro->speak("Hello.", "af_heart", rig.counter());
    EXPECT_EQ(rig.done, 0) << "never inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done == 1; }, 2000)) << "the utterance finishes at once";
    EXPECT_EQ(rig.oks, QList<bool>{false});
    EXPECT_TRUE(rig.logged.isEmpty());
}

// A sentence of `chars` characters; capitalised, since a lower-case word after a full stop
// does not start a new sentence.
QString sentence(int chars) { return "A" + QString(chars - 2, 'a') + '.'; }

// Whole sentences are gathered until the first chunk passes 80 graphemes, or a later one passes
// 400, and what remains forms the last chunk. With 70 + 1 + 9 the first chunk stands at exactly
// 80, so the next sentence joins it and everything is one chunk of 111. In the case of later
// chunks, 90 is cut at once, 200 + 1 + 200 reaches 401 and is cut, and 5 is left over.
TEST(Kokoro, Split)
{
    struct Case {
        const char* name;
        QString text;
        QList<int> lengths; // graphemes of each chunk
    } cases[] = {
        {"short sentences make one chunk", "One.  Two!\n\nThree?", {16}},
        {"the first cut at 81", sentence(81) + " " + sentence(10), {81, 10}},
        {"80 is not enough", sentence(70) + " " + sentence(9) + " " + sentence(30), {70 + 1 + 9 + 1 + 30}},
        {"later chunks grow past 400",
         sentence(90) + " " + sentence(200) + " " + sentence(200) + " " + sentence(5),
         {90, 401, 5}},
        {"a long sentence is never cut", sentence(500), {500}},
        {"graphemes, not code units", QString("👍🏽").repeated(80) + ". " + sentence(3), {81, 3}},
        {"nothing", "  \n ", {}},
    };
    for (const Case& c : cases) {
        QList<int> got;
        for (const QString& chunk : Kokoro::split(c.text))
            got << int(foundation::graphemeCount(chunk));
        EXPECT_EQ(got, c.lengths) << c.name;
    }
    // The lengths alone would not show the joins: runs of spaces and newlines become one space, so
    // the chunk measures 4 + 1 + 4 + 1 + 6 = 16.
    EXPECT_EQ(Kokoro::split("One.  Two!\n\nThree?"), QStringList{"One. Two! Three?"});
}

TEST(Kokoro, SpeaksChunksInOrderAndFinishesOnce)
{
    HelperRig rig;
    // 85 is past 80 and makes the first chunk. 200 + 1 + 150 is only 351, so the last sentence
    // joins the second chunk as well.
    const QString text = sentence(85) + " " + sentence(200) + " " + sentence(150) + " " + sentence(20);
    rig.kokoro->speak(text, "bf_emma", rig.counter());
    // Waits for more than zero, not for exactly one, so that a double completion shows up in the
    // list of results below instead of as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done > 0; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(rig.oks, QList<bool>{true});
    const QList<QJsonObject> reqs = rig.requests();
    ASSERT_EQ(reqs.size(), 2) << "the first chunk cut at 81, the rest until past 400";
    EXPECT_EQ(foundation::graphemeCount(reqs[0]["text"].toString()), 85);
    EXPECT_EQ(foundation::graphemeCount(reqs[1]["text"].toString()), 200 + 1 + 150 + 1 + 20);
    EXPECT_EQ(reqs[1]["voice"].toString(), "bf_emma");
    EXPECT_TRUE(QFileInfo(reqs[0]["out"].toString()).fileName().startsWith("zephle-voice-"));
    ASSERT_EQ(rig.audio.played().size(), 2);
    EXPECT_EQ(rig.audio.played()[0].file, reqs[0]["out"].toString());
    EXPECT_EQ(rig.audio.played()[1].file, reqs[1]["out"].toString());
    EXPECT_TRUE(rig.tempFiles().isEmpty()) << "played files are deleted";
    EXPECT_FALSE(rig.kokoro->active());
}

TEST(Kokoro, EmptyTextFinishesWithoutARequest)
{
    HelperRig rig;
    rig.kokoro->speak(" \n ", "af_heart", rig.counter());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done == 1; }, 5000));
    // Gives an unwanted request time to reach the helper before its record is read.
    QTest::qWait(300);
    EXPECT_TRUE(rig.requests().isEmpty());
    EXPECT_EQ(rig.oks, QList<bool>{true}) << "nothing to say is no failure";
}

TEST(Kokoro, StopDropsTheUtteranceAndKeepsTheHelper)
{
    HelperRig rig;
    // The 90 characters fill the first chunk alone, which leaves the [slow] text to a second chunk
    // whose reply comes late.
    rig.kokoro->speak(sentence(90) + " [slow] " + sentence(30), "af_heart", rig.counter());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.audio.played().size() == 1; }, 15000));
    int second = 0;
    // A new utterance replaces it: the old one never completes.
    rig.kokoro->speak("Replacement.", "af_heart", [&](bool) { ++second; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second == 1; }, 15000));
    rig.kokoro->stop();
    QTest::qWait(600); // the old chunk's slow reply arrives after the stop
    EXPECT_EQ(rig.done, 0);
    EXPECT_TRUE(rig.tempFiles().isEmpty()) << "files of the stopped utterance are deleted, the late one too";
    const QList<QJsonObject> reqs = rig.requests();
    // Only a lower bound: the first chunk and the replacement have surely been sent, while the
    // slow chunk depends on timing.
    ASSERT_GE(reqs.size(), 2);
    EXPECT_EQ(reqs.first()["pid"], reqs.last()["pid"]) << "stop never ends the helper";
    EXPECT_TRUE(rig.kokoro->running());
}

TEST(Kokoro, Streaming)
{
    HelperRig rig;
    rig.kokoro->begin("af_heart", rig.counter());
    // Blank text makes no chunk, as the count of two requests further down confirms.
    rig.kokoro->append("  ");
    rig.kokoro->append("First sentence.");
    // The voice given here holds for this piece, while the one before it uses the voice from
    // begin(). Both are far below 81 graphemes, yet they go out as two requests.
    rig.kokoro->append("Second one.", QString("am_adam"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.audio.played().size() == 2; }, 15000));
    // Both have played: an end now must still complete the utterance.
    QTest::qWait(300);
    EXPECT_EQ(rig.done, 0) << "not before the end";
    rig.kokoro->end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done == 1; }, 3000));
    const QList<QJsonObject> reqs = rig.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0]["voice"].toString(), "af_heart");
    EXPECT_EQ(reqs[1]["voice"].toString(), "am_adam");
    rig.kokoro->append("After the end is ignored.");
    QTest::qWait(300);
    EXPECT_EQ(rig.requests().size(), 2);

    // Ended while the last chunk still plays: it completes when that chunk ends.
    rig.audio.setScale(1.0);
    rig.kokoro->begin("af_heart", rig.counter());
    rig.kokoro->append(sentence(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.audio.played().size() == 3; }, 15000));
    rig.kokoro->end();
    // Read straight after end(), while the sound is still playing: end() alone must not complete
    // the utterance.
    EXPECT_EQ(rig.done, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done == 2; }, 5000));
}

TEST(Kokoro, AFailedChunkEndsTheUtterance)
{
    HelperRig rig;
    // The long first sentence is a chunk of its own, so the failure strikes after a good chunk and
    // must still give a single false.
    rig.kokoro->speak(sentence(90) + " " + "This one [fail].", "af_heart", rig.counter());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done == 1; }, 15000));
    QTest::qWait(200);
    EXPECT_EQ(rig.oks, QList<bool>{false});
    EXPECT_TRUE(rig.logged.contains("kokoro: error: refused"));
    EXPECT_TRUE(rig.tempFiles().isEmpty());

    // A helper dying in the middle of an utterance also ends it once.
    rig.kokoro->speak(sentence(90) + " Then [die].", "af_heart", rig.counter());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.done == 2; }, 15000));
    // The list grows over both utterances, one entry each. The outer parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(rig.oks, (QList<bool>{false, false}));
    EXPECT_TRUE(rig.logged.contains("kokoro: the helper ended before replying"));
}

} // namespace
