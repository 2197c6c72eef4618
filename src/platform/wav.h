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
// The same for a file, reading only its header (the first 64 KiB at most).
std::optional<WavInfo> infoOfFile(const QString& path);
// `samples` at `from` Hz turned into `to` Hz by linear interpolation.
QVector<qint16> resample(const QVector<qint16>& samples, int from, int to);

} // namespace Wav

} // namespace platform
