#pragma once
// The one sound file form everything here writes and reads: RIFF WAV holding 16-bit PCM. The
// writer makes the plain 44-byte header (one "fmt " and one "data" chunk), which phones and the
// Telegram voice tools read without question; the reader also walks past extra chunks, since
// other writers add them.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace platform {

struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int format = 0;        // 1: integer PCM, 3: float
    qint64 dataOffset = 0; // where the samples start
    qint64 dataBytes = 0;  // the samples' length, cut to what the file really holds
    qint64 durationMs() const;
    bool operator==(const WavInfo&) const = default;
};

namespace Wav {

// A mono 16-bit file of `samples` at `sampleRate`: the 44-byte header, then the samples.
QByteArray mono16(int sampleRate, const QVector<qint16>& samples);
// The header's description of a file's bytes; none when they are not a WAV file with a
// format and a data chunk.
std::optional<WavInfo> info(const QByteArray& bytes);
// The same from the first bytes of a file of `fileSize` bytes.
std::optional<WavInfo> info(const QByteArray& head, qint64 fileSize);
// The same for a file, reading only its header (the first 64 KiB at most).
std::optional<WavInfo> infoOfFile(const QString& path);
inline constexpr qint64 headerBytes = 64 * 1024;

// What a reader takes. A header is only a claim: one saying 1 Hz would make a 90 KB file
// sixteen thousand times longer once resampled to 16 kHz, so a rate, a channel count, a length
// or a size outside these is refused before any sample is read.
inline constexpr int lowestRate = 4000;
inline constexpr int highestRate = 384000;
inline constexpr int mostChannels = 32;
inline constexpr qint64 longestSeconds = 30 * 60;
inline constexpr qint64 mostDataBytes = qint64(512) << 20;
// Whether a stream of `rate` Hz and `channels` channels is one a reader takes.
bool plausible(int rate, int channels);
// Why `info` is refused, as a line for the user ("a sample rate of 1 Hz, not between 4000
// and 384000"); empty when it is taken.
QString refusal(const WavInfo& info);
// `samples` at `from` Hz turned into `to` Hz by linear interpolation; empty when either rate
// is not plausible.
QVector<qint16> resample(const QVector<qint16>& samples, int from, int to);

} // namespace Wav

} // namespace platform
