/*
 * Writes mono 16-bit WAV files, reads WAV headers, judges whether their claims are acceptable and
 * resamples samples. Both info() forms let header() walk the chunks and then cut the announced
 * data size to what the file holds; infoOfFile() feeds them from disk. A caller passes the result
 * to refusal() before it reads samples.
 */
#include "platform/wav.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace platform {

qint64 WavInfo::durationMs() const
{
    const qint64 frameBytes = qint64(channels) * (bitsPerSample / 8);
    if (sampleRate <= 0 || frameBytes <= 0)
        return 0;
    // Whole frames are counted first: 32000 bytes of 16 kHz mono 16-bit sound are 16000 frames,
    // hence 1000 ms. The check above keeps both divisors from being zero.
    return dataBytes / frameBytes * 1000 / sampleRate;
}

namespace Wav {

QByteArray mono16(int sampleRate, const QVector<qint16>& samples)
{
    const quint32 dataBytes = quint32(samples.size()) * 2;
    QByteArray wav;
    wav.reserve(44 + int(dataBytes));
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: three samples take 6 bytes, so it says 42
    // and the file has 50.
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1); // integer PCM
    u16(1); // mono
    u32(quint32(sampleRate));
    // Bytes per second, followed by bytes per frame and bits per sample.
    u32(quint32(sampleRate) * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(dataBytes);
    for (qint16 s : samples)
        u16(quint16(s));
    return wav;
}

namespace {
// The header as written: the data chunk's size is the one it announces.
std::optional<WavInfo> header(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavInfo out;
    bool haveFormat = false;
    qint64 at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qint64 body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size())
                return std::nullopt;
            const char* f = bytes.constData() + body;
            out.format = qFromLittleEndian<quint16>(f);
            out.channels = qFromLittleEndian<quint16>(f + 2);
            out.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            out.bitsPerSample = qFromLittleEndian<quint16>(f + 14);
            haveFormat = true;
        } else if (id == "data") {
            // The format has to come before the data, since the walk ends at the data chunk.
            if (!haveFormat)
                return std::nullopt;
            out.dataOffset = body;
            out.dataBytes = size;
            return out;
        }
        // Chunks are padded to an even length: one of 5 bytes whose body starts at 20 is followed
        // by the next at 26. The 64-bit position cannot wrap on a huge claimed size; it passes the
        // end and stops the loop.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}
} // namespace

// A file cut short holds fewer samples than its header announces.
std::optional<WavInfo> info(const QByteArray& bytes)
{
    std::optional<WavInfo> out = header(bytes);
    // With samples starting at 44, a 544-byte file that announces 1000 data bytes gets 500. A data
    // chunk starting at the very end gives 0.
    if (out)
        out->dataBytes = std::min(out->dataBytes, std::max<qint64>(0, bytes.size() - out->dataOffset));
    return out;
}

std::optional<WavInfo> info(const QByteArray& head, qint64 fileSize)
{
    std::optional<WavInfo> out = header(head);
    if (out)
        out->dataBytes = std::min(out->dataBytes, std::max<qint64>(0, fileSize - out->dataOffset));
    return out;
}

std::optional<WavInfo> infoOfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The real file size goes along, because the bytes read may stop long before the samples do. A
    // data chunk that starts beyond them is not found.
    return info(f.read(headerBytes), f.size());
}

bool plausible(int rate, int channels)
{
    return rate >= lowestRate && rate <= highestRate && channels >= 1 && channels <= mostChannels;
}

QString refusal(const WavInfo& info)
{
    if (info.sampleRate < lowestRate || info.sampleRate > highestRate)
        return QStringLiteral("a sample rate of %1 Hz, not between %2 and %3")
            .arg(info.sampleRate)
            .arg(lowestRate)
            .arg(highestRate);
    if (info.channels < 1 || info.channels > mostChannels)
        return QStringLiteral("%1 channels, not between 1 and %2").arg(info.channels).arg(mostChannels);
    // Shifting by 20 turns bytes into whole MiB for the message.
    if (info.dataBytes > mostDataBytes)
        return QStringLiteral("%1 MiB of samples, more than %2").arg(info.dataBytes >> 20).arg(mostDataBytes >> 20);
    if (info.durationMs() > longestSeconds * 1000)
        return QStringLiteral("%1 minutes of sound, more than %2")
            .arg(info.durationMs() / 60000)
            .arg(longestSeconds / 60);
    return {};
}

QVector<qint16> resample(const QVector<qint16>& samples, int from, int to)
{
    if (!plausible(from, 1) || !plausible(to, 1))
        return {};
    if (from == to || samples.isEmpty())
        return samples;
    // 64-bit arithmetic keeps the product from overflowing. 441 samples from 44100 to 16000 Hz
    // become 160.
    const qint64 n = qint64(samples.size()) * to / from;
    QVector<qint16> out(n);
    for (qint64 i = 0; i < n; ++i) {
        const double pos = double(i) * from / to;
        const qint64 a = qint64(pos);
        // Raising the rate puts the last outputs beyond the last input sample, which is then
        // repeated: two samples from 8000 to 16000 Hz make four, and the fourth falls at 1.5,
        // where both neighbours are sample 1.
        const qint64 b = std::min<qint64>(a + 1, samples.size() - 1);
        const double t = pos - double(a);
        // A blend of two 16-bit samples lies between them, so the rounded value fits in 16 bits.
        out[i] = qint16(std::lround(samples[a] * (1.0 - t) + samples[b] * t));
    }
    return out;
}

} // namespace Wav

} // namespace platform
