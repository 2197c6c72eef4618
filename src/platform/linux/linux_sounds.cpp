/*
 * Makes one short tone in memory, writes it as a WAV file to the temporary folder and hands that
 * file to an external player. The player is looked for first, so without one no file is written,
 * and later plays reuse the file already there.
 */
#include "platform/linux/linux_sounds.h"

#include "platform/wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

namespace platform::lnx {

LinuxSounds::LinuxSounds(std::function<void()> bell) : bell_(std::move(bell)) {}

QByteArray LinuxSounds::popWave()
{
    const int rate = 44100;
    const int samples = rate / 12; // about 80 ms
    QVector<qint16> pcm(samples);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // The pitch slides from 880 Hz to 176 Hz over the tone's 1/12 second, while the loudness
        // fades to about 2 percent. The factor 12000 below keeps the peak well inside 16 bits.
        const double s = std::sin(2 * 3.14159265358979323846 * 880 * t * (1.0 - 0.4 * t * 12)) * std::exp(-t * 45);
        pcm[i] = qint16(std::lround(s * 12000));
    }
    return Wav::mono16(rate, pcm);
}

QString LinuxSounds::popFile()
{
    // Temporary folders get cleaned up, so a remembered path counts only while its file exists.
    if (!popPath_.isEmpty() && QFile::exists(popPath_))
        return popPath_;
    const QString path
        = QDir::tempPath() + QStringLiteral("/zephle-pop-%1.wav").arg(QCoreApplication::applicationPid());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(popWave()) < 0)
        return {};
    popPath_ = path;
    return path;
}

void LinuxSounds::play(const QString& name)
{
    // Every named sound sounds like the pop: it is the one the app plays.
    Q_UNUSED(name);
    for (const char* player : {"paplay", "aplay"}) {
        const QString exe = QStandardPaths::findExecutable(QLatin1String(player));
        if (exe.isEmpty())
            continue;
        const QString file = popFile();
        if (file.isEmpty())
            return;
        QStringList args;
        if (QLatin1String(player) == QLatin1String("aplay"))
            args << QStringLiteral("-q");
        args << file;
        // Detached, so the caller does not wait for the sound to end.
        QProcess::startDetached(exe, args);
        return;
    }
}

void LinuxSounds::beep()
{
    if (bell_)
        bell_();
}

} // namespace platform::lnx
