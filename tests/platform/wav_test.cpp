// The WAV form written for phones and voice notes, and the reader the players time files by.
#include "platform/wav.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using platform::WavInfo;
namespace Wav = platform::Wav;

TEST(Wav, MonoSixteenHasThePlainHeader)
{
    const QByteArray wav = Wav::mono16(16000, QVector<qint16>{1, -2, 3, 32767});
    // Four samples of two bytes follow the 44-byte header. ASSERT, because the reads below go
    // through a raw pointer at fixed offsets up to byte 52 and nothing else checks their bounds.
    ASSERT_EQ(wav.size(), 44 + 8);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 52 in all, less 8, is 44.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 36u + 8u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1) << "integer PCM";
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1) << "mono";
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 32000u) << "bytes per second";
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2) << "block align";
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 8u);
    // Samples start at byte 44, so the second is at 46 and the fourth at 50.
    EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 46), -2);
    EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 50), 32767);
}

TEST(Wav, Reading)
{
    // 8000 samples at 8000 Hz make exactly one second, 16000 bytes of data.
    const QByteArray second = Wav::mono16(8000, QVector<qint16>(8000, 7));
    // A list chunk before the data, as other writers add.
    QByteArray withList = second.left(36);
    // The length is given because the literal holds zero bytes. It is 4 for the name, 4 for the
    // size, 5 of content and 1 of padding. The size field says 5 without the pad, so a reader that
    // skips only 5 looks for the next chunk one byte early.
    withList += QByteArray("LIST\x05\0\0\0abcde\0", 14);
    withList += second.mid(36);
    // The header still promises 16000 bytes, but 4000 are left: 2000 samples, or 250 ms.
    QByteArray cut = second.left(44 + 4000);
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<qint64> durationMs;
        qint64 dataOffset;
    } cases[] = {
        {"plain", second, 1000, 44},
        {"extra chunk (odd size padded)", withList, 1000, 44 + 14},
        {"cut short: what is there", cut, 250, 44},
        {"not RIFF", QByteArray("RIFX") + second.mid(4), std::nullopt, 0},
        {"no data chunk", second.left(36), std::nullopt, 0},
        {"empty", QByteArray(), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<WavInfo> info = Wav::info(c.bytes);
        // Stops on a mismatch, so the dereference of durationMs below is sound. Refused cases then
        // skip the rest, and their dataOffset is not compared.
        ASSERT_EQ(info.has_value(), c.durationMs.has_value()) << c.name;
        if (!info)
            continue;
        EXPECT_EQ(info->durationMs(), *c.durationMs) << c.name;
        EXPECT_EQ(info->dataOffset, c.dataOffset) << c.name;
        EXPECT_EQ(info->sampleRate, 8000) << c.name;
    }
}

TEST(Wav, ResampleKeepsTimeAndShape)
{
    QVector<qint16> ramp;
    for (int i = 0; i < 22050; ++i)
        ramp.append(qint16(i % 1000));
    // Output sample 100 falls at input position 137.8, still on the ramp's first rise, where value
    // equals index. That is why the check below can compare it with the position itself.
    const QVector<qint16> out = Wav::resample(ramp, 22050, 16000);
    EXPECT_EQ(out.size(), 16000) << "one second stays one second";
    EXPECT_EQ(out.first(), 0);
    // Between two input samples the value lies between them.
    EXPECT_NEAR(out[100], 100 * 22050.0 / 16000.0, 1.0);
    EXPECT_EQ(Wav::resample(ramp, 16000, 16000), ramp);
    // Taken at its word, a rate of 1 Hz would turn these 22050 samples into 352.8 million.
    EXPECT_TRUE(Wav::resample(ramp, 1, 16000).isEmpty()) << "a rate no sound has is not stretched";
}

TEST(Wav, AHeaderIsJudgedBeforeItsSamplesAreRead)
{
    // Fills in the header's fields by hand, so sizes of hundreds of MiB are tested without
    // allocating them.
    auto described = [](int rate, int channels, int bits, qint64 dataBytes) {
        WavInfo w;
        w.sampleRate = rate;
        w.channels = channels;
        w.bitsPerSample = bits;
        w.format = 1;
        w.dataOffset = 44;
        w.dataBytes = dataBytes;
        return w;
    };
    // The limits themselves pass: 7,200,000 bytes at 4000 a second is exactly 30 minutes. The last
    // two cases each break one limit only: 31 minutes is about 57 MiB, and 600 MiB at 3,072,000
    // bytes a second lasts under four minutes.
    const struct {
        WavInfo info;
        QString refusal;
    } cases[] = {
        {described(16000, 1, 16, 32000), ""},
        {described(8000, 2, 16, 32000), ""},
        {described(4000, 1, 8, 4000 * 60 * 30), "" /* half an hour at the lowest rate */},
        {described(384000, 32, 32, 1 << 20), ""},
        {described(1, 1, 16, 90000), "a sample rate of 1 Hz, not between 4000 and 384000"},
        {described(3999, 1, 16, 90000), "a sample rate of 3999 Hz, not between 4000 and 384000"},
        {described(768000, 1, 16, 90000), "a sample rate of 768000 Hz, not between 4000 and 384000"},
        {described(16000, 0, 16, 90000), "0 channels, not between 1 and 32"},
        {described(16000, 65535, 16, 90000), "65535 channels, not between 1 and 32"},
        {described(16000, 1, 16, 32000LL * 60 * 31), "31 minutes of sound, more than 30"},
        {described(384000, 2, 32, qint64(600) << 20), "600 MiB of samples, more than 512"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wav::refusal(c.info), c.refusal) << c.info.sampleRate << " Hz, " << c.info.channels << " channels";
        // plausible sees only rate and channels, so it accepts the last two cases, which refusal
        // turns down for length and size.
        EXPECT_EQ(Wav::plausible(c.info.sampleRate, c.info.channels),
                  c.info.sampleRate >= 4000 && c.info.sampleRate <= 384000 && c.info.channels >= 1
                      && c.info.channels <= 32);
    }
}

} // namespace
