// The speech utility modes of the real binary: a sentence spoken by flite is transcribed by the
// system's recogniser, and the benchmark prints its sorted-key records line by line.
#include "app/app_process.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "platform/wav.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Nine words, and the log check for "9 words" in the first test counts on that, so a new sentence
// needs a new number there.
const QString fox = "the quick brown fox jumps over the lazy dog";

// `text` in flite's SLT voice, as the app's own renders write it: 16 kHz mono 16-bit.
QString spoken(const QString& dir, const QString& name, const QString& text)
{
    // The callback appends each chunk's samples by copy, and the rate is known only from the
    // chunks, so the resampling to 16 kHz waits until the render has ended.
    QVector<qint16> pcm;
    int rate = 0;
    const bool ok = platform::speechSynth().render(text, "flite:cmu_us_slt", [&](const platform::PcmChunk& c) {
        rate = c.sampleRate;
        pcm.append(QVector<qint16>(c.samples, c.samples + c.count));
        return true;
    });
    // An empty path stands for failure here and below; each caller asserts on it before it starts
    // the binary.
    if (!ok || pcm.isEmpty())
        return {};
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(platform::Wav::mono16(16000, platform::Wav::resample(pcm, rate, 16000)));
    // The file closes as `f` goes out of scope, which flushes it, so the binary started afterwards
    // reads all the samples.
    return f.fileName();
}

// Blank pieces, such as the one after the last newline, are skipped. A line that is not a JSON
// object still adds an empty object, so the list's size is the number of non-empty lines.
QList<QJsonObject> records(const QByteArray& out)
{
    QList<QJsonObject> list;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    return list;
}

TEST(SttModes, TranscribesFlitesSentenceWordForWord)
{
    AppSandbox box;
    const QString file = spoken(box.dir.path(), "fox.wav", fox);
    ASSERT_FALSE(file.isEmpty());
    const AppSandbox::Ended e = box.run({"--transcribe", file}, 120000);
    EXPECT_EQ(e.status, 0) << e.err.constData();
    EXPECT_EQ(e.out, ("[en] " + fox + "\n").toUtf8());
    EXPECT_TRUE(box.log().contains("whisper: loading pocketsphinx-en-us")) << box.log().constData();
    EXPECT_TRUE(box.log().contains("whisper: 9 words, en, ")) << box.log().constData();
}

TEST(SttModes, AWhisperModelThisMachineCannotHaveSaysSo)
{
    AppSandbox box;
    // The same recording as in the test above, so the failure here comes from the model and not
    // from the sound.
    const QString file = spoken(box.dir.path(), "fox.wav", fox);
    ASSERT_FALSE(file.isEmpty());
    // No transcript is no success: the model that cannot load is said, and the status says so.
    const AppSandbox::Ended e = box.run({"--transcribe", file, "openai_whisper-base"}, 60000);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, "") << "no empty transcript";
    EXPECT_TRUE(e.err.startsWith("zephle: cannot transcribe " + file.toUtf8()
                                 + " with openai_whisper-base: no Whisper engine is installed"))
        << e.err.constData();
    EXPECT_TRUE(box.log().contains("whisper: downloading openai_whisper-base"));
    EXPECT_TRUE(box.log().contains("whisper: failed openai_whisper-base: no Whisper engine is installed"))
        << box.log().constData();
    // The benchmark too: no load record and no runs for a model that did not load.
    const AppSandbox::Ended bench = box.run({"--bench-stt", "openai_whisper-base", "2", file}, 60000);
    EXPECT_EQ(bench.status, 1);
    EXPECT_EQ(bench.out, "");
    EXPECT_TRUE(bench.err.startsWith("zephle: cannot load openai_whisper-base: no Whisper engine is installed"))
        << bench.err.constData();
}

TEST(SttModes, AFileThatGivesNoSoundSaysWhyAndFails)
{
    AppSandbox box;
    const QString notes = box.dir.filePath("notes.wav");
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name ends in .wav, so only the content can give the file away.
    text.write("only words, no sound");
    text.close();
    // A header claiming 1 Hz: resampled to 16 kHz it would grow sixteen thousand times.
    QByteArray slow = platform::Wav::mono16(16000, QVector<qint16>(45000, 100));
    // Byte 24 of a plain WAV header holds the sample rate, 32 bits little-endian. At 1 Hz the
    // 45000 samples would last 45000 seconds, and at 16 kHz they would become 720 million samples.
    qToLittleEndian<quint32>(1, slow.data() + 24);
    const QString slowPath = box.dir.filePath("slow.wav");
    QFile s(slowPath);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(slow);
    // Closed before the runs, since another process reads the file and buffered bytes would be
    // missing from it.
    s.close();
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{"--transcribe", box.dir.filePath("missing.wav")},
         "zephle: cannot transcribe " + box.dir.filePath("missing.wav") + ": no such file\n"},
        {{"--transcribe", notes}, "zephle: cannot transcribe " + notes + ": not a WAV file\n"},
        {{"--transcribe", slowPath},
         "zephle: cannot transcribe " + slowPath + ": a sample rate of 1 Hz, not between 4000 and 384000\n"},
    };
    for (const auto& c : cases) {
        const AppSandbox::Ended e = box.run(c.args, 60000);
        EXPECT_EQ(e.status, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(e.out, "") << "no transcript line";
        // Compared whole, so any other line on standard error fails the case too.
        EXPECT_EQ(QString::fromUtf8(e.err), c.err);
    }
}

TEST(SttModes, TheBenchmarkPrintsOneRecordPerRun)
{
    AppSandbox box;
    const QString a = spoken(box.dir.path(), "a.wav", "open the window");
    const QString b = spoken(box.dir.path(), "b.wav", fox);
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    const AppSandbox::Ended e
        = box.run({"--bench-stt", "pocketsphinx-en-us", "2", "--lang", "en", "--full", a, b}, 180000);
    EXPECT_EQ(e.status, 0) << e.err.constData();
    const QList<QByteArray> lines = e.out.trimmed().split('\n');
    // One load record and two runs for each of two files: 1 + 2 × 2 = 5. It is an assertion
    // because the loop below reads records 1 to 4 by index.
    ASSERT_EQ(lines.size(), 5) << e.out.constData();
    EXPECT_TRUE(lines[0].startsWith(R"({"event":"load","model":"pocketsphinx-en-us","ms":)")) << lines[0].constData();
    // Key order and escaping are checked on the raw line, since parsing loses both: QJsonObject
    // sorts its keys itself and turns \/ back into a plain slash.
    EXPECT_TRUE(lines[1].startsWith(R"({"audio_s":)")) << "keys sorted: " << lines[1].constData();
    EXPECT_TRUE(lines[1].contains(R"("file":")" + a.toUtf8().replace("/", "\\/") + "\"")) << "slashes escaped";
    const QList<QJsonObject> r = records(e.out);
    const struct {
        QString file;
        int run;
    } runs[] = {{a, 0}, {a, 1}, {b, 0}, {b, 1}};
    // Record 0 is the load, so run i is record i + 1; a file's runs stay together, in the order
    // the files were given.
    for (int i = 0; i < 4; ++i) {
        const QJsonObject& o = r[i + 1];
        EXPECT_EQ(o["event"], "run");
        EXPECT_EQ(o["file"], runs[i].file);
        EXPECT_EQ(o["run"], runs[i].run);
        EXPECT_EQ(o["forced"], "en");
        // `--full` turns quick off; the `--gpu` run in the last test goes without it and reports
        // true.
        EXPECT_EQ(o["quick"], false);
        EXPECT_EQ(o["compute"], "cpu") << "a CPU recogniser, not the Neural Engine";
        EXPECT_EQ(o["lang"], "en");
        EXPECT_EQ(o["model"], "pocketsphinx-en-us");
        EXPECT_GT(o["ms"].toDouble(), 0);
        EXPECT_LE(o["confidence"].toDouble(), 0) << "a log-probability";
        // The ten keys read in this loop plus text and audio_s; a key added to the record or
        // dropped from it changes the count.
        EXPECT_EQ(o.keys().size(), 12);
    }
    // Record 3 is the first run of `b`, after the load and both runs of `a`.
    EXPECT_EQ(r[3]["text"], fox);
    // 16000 samples of two bytes make 32000 bytes a second. The size includes the header, but 44
    // bytes add only about 0.0014 s, well within the tolerance.
    EXPECT_NEAR(r[3]["audio_s"].toDouble(), QFileInfo(b).size() / 32000.0, 0.01);
}

TEST(SttModes, TheBenchmarkWithoutRunsOrFilesPrintsTheLoadAlone)
{
    AppSandbox box;
    const QString a = spoken(box.dir.path(), "a.wav", "hello");
    ASSERT_FALSE(a.isEmpty());
    // In each case the model loads but there is nothing to run, which counts as success: status 0
    // and a single record.
    const struct {
        QStringList args;
        const char* why;
    } cases[] = {
        {{"--bench-stt", "pocketsphinx-en-us", "2", "--gpu"}, "no files"},
        {{"--bench-stt", "pocketsphinx-en-us", "0", a}, "a count of 0"},
        {{"--bench-stt", "pocketsphinx-en-us", "1", "--lang"}, "--lang as the last word"},
    };
    for (const auto& c : cases) {
        const AppSandbox::Ended e = box.run(c.args, 60000);
        EXPECT_EQ(e.status, 0) << c.why;
        const QList<QJsonObject> r = records(e.out);
        ASSERT_EQ(r.size(), 1) << c.why << "\n" << e.out.constData();
        EXPECT_EQ(r[0]["event"], "load") << c.why;
    }
    // The file follows `--gpu` directly and still gets its run, so the flag takes no value: one
    // load and one run make two records.
    const AppSandbox::Ended gpu = box.run({"--bench-stt", "pocketsphinx-en-us", "1", "--gpu", a}, 60000);
    const QList<QJsonObject> r = records(gpu.out);
    ASSERT_EQ(r.size(), 2) << gpu.out.constData();
    EXPECT_EQ(r[1]["compute"], "gpu");
    EXPECT_EQ(r[1]["quick"], true);
    // Without `--lang` no language is forced, and the key stays in the record with an empty
    // string.
    EXPECT_EQ(r[1]["forced"], "");
}

} // namespace
