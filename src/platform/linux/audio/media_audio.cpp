/*
 * Plays a sound file through a QMediaPlayer and reports its end once. open turns away a file that
 * Wav::infoOfFile gives nothing for; after start, the end of the media, invalid media and a player
 * error all lead to end(), which reports finished unless stop() came first.
 */
#include "platform/linux/audio/media_audio.h"

#include "platform/wav.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace platform::lnx {

namespace {
class MediaPlayback final : public AudioPlayback {
public:
    explicit MediaPlayback(const QString& path) : path_(path)
    {
        output_ = new QAudioOutput(this);
        player_ = new QMediaPlayer(this);
        player_->setAudioOutput(output_);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                end();
        });
        connect(player_, &QMediaPlayer::errorOccurred, this, [this] { end(); });
    }
    QString file() const override { return path_; }
    void start() override
    {
        player_->setSource(QUrl::fromLocalFile(path_));
        player_->play();
    }
    void stop() override
    {
        // Set before the player stops, so a status change raised by stopping does not count as an
        // end.
        stopped_ = true;
        player_->stop();
    }

private:
    void end()
    {
        // Bad media can raise both a status change and an error; the flag lets only the first
        // through.
        if (stopped_ || ended_)
            return;
        ended_ = true;
        // Never inside start(): the owner may still be setting up.
        QTimer::singleShot(0, this, [this] { emit finished(); });
    }
    QString path_;
    QAudioOutput* output_ = nullptr;
    QMediaPlayer* player_ = nullptr;
    bool stopped_ = false;
    bool ended_ = false;
};
} // namespace

std::unique_ptr<AudioPlayback> MediaAudio::open(const QString& path)
{
    if (!Wav::infoOfFile(path))
        return nullptr;
    return std::make_unique<MediaPlayback>(path);
}

} // namespace platform::lnx
