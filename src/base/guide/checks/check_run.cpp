/*
 * Starts a guide run through the engine, then blocks the calling thread while it polls the run's
 * saved state, and keeps the two temporary files such a run is given. The paths from CheckFiles go
 * into the arguments, so that object has to live until the run is over: its destructor removes the
 * files.
 */
#include "base/guide/checks/check_run.h"

#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/wired.h"
#include "base/guide/guide_driver.h"
#include "platform/replace_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

namespace Guide {

CheckRun::Deps CheckRun::Deps::process() { return wired::make<Deps>("Guide::CheckRun::Deps"); }

QStringList CheckRun::arguments(const QString& prompt, const QString& picture, const QString& context,
                                const std::optional<QString>& follow)
{
    QStringList args = follow ? QStringList{QStringLiteral("follow"), *follow}
                              : QStringList{QStringLiteral("run"), QStringLiteral("guide")};
    args << prompt << QStringLiteral("--image") << picture << QStringLiteral("--context") << context;
    return args;
}

CheckRun::Outcome CheckRun::run(const QStringList& args, const Deps& deps)
{
    Outcome out;
    foundation::ProcessRunner::Request start = deps.engine(args, 64 * 1024, deps.waitMs);
    start.ownGroup = true;
    out.printed = QString::fromUtf8(foundation::ProcessRunner::runNow(start).out);
    // The id names a folder: only the engine's own form is taken.
    const std::optional<QString> id = EngineLauncher::runId(out.printed);
    // Without a usable id there is nothing to poll. The outcome still carries the printed text, so
    // the caller can show what the engine said.
    if (!id || !GuideDriver::runIdOk(*id))
        return out;
    out.id = id;
    // The clock starts after the engine has returned, so its start-up does not eat into waitMs.
    const qint64 since = deps.nowMs();
    while (deps.nowMs() - since < deps.waitMs) {
        const std::optional<RunState> state = RunState::readIn(deps.home, QStringLiteral("guide"), *id);
        // A state that cannot be read yet is treated like "working" and looked at again. Trimming
        // keeps a trailing line break from passing for another status.
        if (state && state->status.trimmed() != QLatin1String("working")) {
            out.ended = state;
            break;
        }
        // The limit is tested only before a look, so the wait can run over by one sleep: with the
        // defaults, a sleep begun at 179,900 ms ends at 180,400 ms with no further look.
        deps.sleep(deps.pollMs);
    }
    out.waitedMs = deps.nowMs() - since;
    return out;
}

// Without a private folder both paths stay empty; the writes then return false and the destructor
// removes nothing.
CheckFiles::CheckFiles(const QString& kind)
{
    if (const std::optional<QString> folder = foundation::privateTempFolder()) {
        picture_ = QDir(*folder).filePath(foundation::privateTempName(kind, QStringLiteral("png")));
        context_ = QDir(*folder).filePath(foundation::privateTempName(kind, QStringLiteral("md")));
    }
}

CheckFiles::~CheckFiles()
{
    if (!picture_.isEmpty())
        QFile::remove(picture_);
    if (!context_.isEmpty())
        QFile::remove(context_);
}

namespace {
// Also over a capture the platform wrote there, never through a link.
bool checkFilesWrite(const QString& path, const QByteArray& bytes)
{
    return !path.isEmpty() && platform::replaceFile(path, bytes, 0600);
}
} // namespace

bool CheckFiles::writePicture(const QByteArray& png) const { return checkFilesWrite(picture_, png); }

bool CheckFiles::writePicture(const QImage& image) const
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave part of a PNG in the buffer, so it is emptied rather than written
    // half done.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        png.clear();
    return writePicture(png);
}
bool CheckFiles::writeContext(const QString& text) const { return checkFilesWrite(context_, text.toUtf8()); }

} // namespace Guide
