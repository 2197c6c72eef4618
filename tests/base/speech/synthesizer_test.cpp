// The system voices' speaker over the real engines and a sound output that takes each file's
// time: utterances in order, one "finished" each, stop, and files rendered for calls.
#include "base/speech/synthesizer.h"

#include "base/speech/sentences.h"
#include "platform/sim/timed_audio.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "platform/wav.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Runs the synthesizer with the machine's real voices into a simulated sound output that records
// what was played. Spoken text is queued, rendered to one file per piece, played and deleted, and
// its end is announced by finishedUtterance; render() instead hands a file to its callback and
// plays nothing. Both report through the event loop, so the tests wait for them. The files go to a
// temporary folder, where leftOver() shows those not yet deleted.
struct SynthRig {
    // Members are destroyed in reverse order, so the synthesizer goes first, while the output it
    // points to and the folder it writes to still exist.
    QTemporaryDir temp;
    platform::sim::TimedAudio audio{0.05};
    // The lambda keeps this rig's address, so the rig must stay where it was built.
    Synthesizer synth{{nullptr, &audio, [this] { return std::optional<QString>(temp.path()); }, {}}};
    QStringList leftOver() const { return QDir(temp.path()).entryList(QDir::Files); }
};

TEST(Synthesizer, UtterancesPlayInOrderAndFinishOnceEach)
{
    SynthRig rig;
    QSignalSpy finished(&rig.synth, &Synthesizer::finishedUtterance);
    rig.synth.speak("First sentence here. And a second one.", std::nullopt);
    rig.synth.speak("Bonjour.", QString("espeak:roa/fr"));
    EXPECT_TRUE(rig.synth.isSpeaking());
    ASSERT_TRUE(finished.wait(20000));
    // One wait may see both signals arrive. Waiting again without this check would then time out,
    // as no third signal comes.
    if (finished.size() < 2) {
        ASSERT_TRUE(finished.wait(20000));
    }
    EXPECT_EQ(finished.size(), 2);
    EXPECT_FALSE(rig.synth.isSpeaking());
    // Two files from the first utterance and one from the second, so index 2 is the French one.
    ASSERT_EQ(rig.audio.played().size(), 3) << "one file per sentence";
    EXPECT_EQ(rig.audio.played()[0].info.sampleRate, 16000) << "flite's English voice by default";
    EXPECT_EQ(rig.audio.played()[2].info.sampleRate, 22050) << "espeak's French";
    EXPECT_TRUE(rig.leftOver().isEmpty()) << "played files are deleted";
}

TEST(Synthesizer, EmptyTextFinishesWithoutSound)
{
    SynthRig rig;
    QSignalSpy finished(&rig.synth, &Synthesizer::finishedUtterance);
    rig.synth.speak("  ", std::nullopt);
    // The signal comes even though nothing plays, so whoever waits for the end of an utterance is
    // not left waiting.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(rig.audio.played().isEmpty());
    EXPECT_FALSE(rig.synth.isSpeaking());
}

TEST(Synthesizer, StopSilencesAndDropsTheQueue)
{
    SynthRig rig;
    // A slower output than the rig's, so that the first file is still playing when the stop comes.
    // Only the folder of the rig is used here.
    platform::sim::TimedAudio slow(1.0);
    Synthesizer synth({nullptr, &slow, [&] { return std::optional<QString>(rig.temp.path()); }, {}});
    QSignalSpy finished(&synth, &Synthesizer::finishedUtterance);
    synth.speak("One. Two. Three. Four.", std::nullopt);
    synth.speak("Another utterance.", std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.played().size() == 1; }, 10000));
    synth.stop();
    EXPECT_FALSE(synth.isSpeaking());
    EXPECT_EQ(slow.stops(), 1);
    QTest::qWait(400);
    EXPECT_EQ(slow.played().size(), 1) << "nothing queued plays after a stop";
    // A stopped utterance is not announced as finished, and neither is the one queued behind it.
    EXPECT_TRUE(finished.isEmpty());
    // Waits instead of checking at once, because a file that was being rendered during the stop
    // may be deleted a little later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.leftOver().isEmpty(); }, 3000));
}

TEST(Synthesizer, ALongSentenceIsSpokenInPiecesThatAStopInterrupts)
{
    // 1400 characters without a full stop: rendered whole, the first sound waited for all of it.
    QStringList clauses;
    // Each clause has 50 characters, so 28 of them with 27 spaces make 1427.
    for (int i = 0; i < 28; ++i)
        clauses << "the meeting moved to Thursday and the agenda grew,";
    const QString sentence = clauses.join(' ');
    SynthRig rig;
    QSignalSpy finished(&rig.synth, &Synthesizer::finishedUtterance);
    rig.synth.speak(sentence, std::nullopt);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(rig.audio.played().size(), Sentences::spoken(sentence).size());
    // No piece is longer than Sentences::longest, so this division gives the least number of
    // pieces that can hold the text.
    EXPECT_GE(rig.audio.played().size(), 1400 / Sentences::longest) << "one file per piece";

    platform::sim::TimedAudio slow(1.0);
    Synthesizer synth({nullptr, &slow, [&] { return std::optional<QString>(rig.temp.path()); }, {}});
    synth.speak(sentence, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.played().size() == 1; }, 10000));
    synth.stop();
    QTest::qWait(400);
    EXPECT_EQ(slow.played().size(), 1) << "the rest of the sentence is not heard after a stop";
}

TEST(Synthesizer, RendersCallAudio)
{
    QTemporaryDir temp;
    platform::sim::TimedAudio audio;
    Synthesizer synth({nullptr, &audio, [&] { return std::optional<QString>(temp.path()); }, {}});
    // The voices come from two engines with rates of their own, yet each file must have the same
    // format. espeak's French, for one, plays at 22050 when spoken but must be 16000 here.
    for (const char* voice : {"flite:cmu_us_slt", "flite:cmu_us_kal", "espeak:roa/fr", "espeak:sit/cmn"}) {
        std::optional<QString> file;
        bool called = false;
        synth.render(QString::fromUtf8("Hello there, 你好."), QString(voice), nullptr, [&](std::optional<QString> f) {
            file = f;
            called = true;
        });
        EXPECT_FALSE(called) << "never inside the call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 10000));
        ASSERT_TRUE(file) << voice;
        EXPECT_TRUE(QFileInfo(*file).fileName().startsWith("zephle-tg-")) << voice;
        EXPECT_TRUE(file->endsWith(".wav"));
        EXPECT_EQ(QFile(*file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "private";
        QFile f(*file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const std::optional<platform::WavInfo> info = platform::Wav::info(bytes);
        ASSERT_TRUE(info) << voice;
        EXPECT_EQ(info->sampleRate, 16000) << voice;
        EXPECT_EQ(info->channels, 1) << voice;
        EXPECT_EQ(info->bitsPerSample, 16) << voice;
        // Format 1 in a WAV header is plain PCM.
        EXPECT_EQ(info->format, 1) << voice;
        EXPECT_EQ(info->dataOffset, 44) << voice << ": the plain header";
        // In the plain header bytes 40 to 43 hold the length of the sound data, little-endian,
        // which must equal the file size less the 44 bytes of header.
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(bytes.size() - 44)) << voice;
        EXPECT_GT(info->durationMs(), 300) << voice;
        // A rendered file belongs to whoever asked for it, unlike a spoken one, which the
        // synthesizer deletes.
        QFile::remove(*file);
    }
}

TEST(Synthesizer, RenderFailsForNothingToSayAndDropsForAGoneCaller)
{
    QTemporaryDir temp;
    platform::sim::TimedAudio audio;
    Synthesizer synth({nullptr, &audio, [&] { return std::optional<QString>(temp.path()); }, {}});
    // The outer optional tells whether the callback ran, the inner one whether it was given a
    // file.
    std::optional<std::optional<QString>> empty;
    synth.render("", std::nullopt, nullptr, [&](std::optional<QString> f) { empty = f; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty.has_value(); }, 5000));
    EXPECT_FALSE(*empty);

    bool called = false;
    auto* caller = new QObject;
    synth.render("Hello.", std::nullopt, caller, [&](std::optional<QString>) { called = true; });
    // Deleted before the event loop runs again, so the answer finds its receiver gone and the
    // callback must not run.
    delete caller;
    std::optional<std::optional<QString>> after;
    // Queued behind the dropped render, so its answer marks the point where that one has had its
    // turn.
    synth.render("Later.", std::nullopt, nullptr, [&](std::optional<QString> f) { after = f; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return after.has_value(); }, 5000));
    EXPECT_FALSE(called);
    ASSERT_TRUE(*after);
    QFile::remove(**after);

    // A stop does not swallow a render queued behind speech.
    synth.speak("Some words to say first. And more of them.", std::nullopt);
    std::optional<std::optional<QString>> queued;
    synth.render("Queued.", std::nullopt, nullptr, [&](std::optional<QString> f) { queued = f; });
    // stop() drops the speech only; the render waiting behind it must still answer with a file.
    synth.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queued.has_value(); }, 5000));
    ASSERT_TRUE(*queued);
    QFile::remove(**queued);
    QTest::qWait(200);
    // The test has removed each file it was given, so whatever is found here was left by the
    // dropped render or the stopped speech.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty()) << "the gone caller's file is not left behind";
}

} // namespace
