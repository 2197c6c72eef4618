/*
 * Guards one file across reads and writes with a flag. read() sets or clears it, the caller may
 * set it through markUnusable() after failing to decode, and write() acts on it. The calls
 * therefore belong in that order: read, decode, mark if needed, write.
 */
#include "base/history/kept_file.h"

#include "base/foundation/atomic_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

KeptFile::KeptFile(QString path, std::function<qint64()> nowMs, std::function<void(const QString&)> log)
    : path_(std::move(path)), nowMs_(std::move(nowMs)), log_(std::move(log))
{
}

std::optional<QByteArray> KeptFile::read()
{
    const QFileInfo info(path_);
    // exists() follows links, so a link to a missing target looks absent. The second test keeps it
    // from passing as a file that was never there.
    if (!info.exists() && !info.isSymLink()) {
        unusable_ = false;
        return std::nullopt;
    }
    auto bytes = foundation::readFile(path_);
    if (!bytes)
        markUnusable(QStringLiteral("cannot be read"));
    else
        unusable_ = false;
    return bytes;
}

void KeptFile::markUnusable(const QString& why)
{
    unusable_ = true;
    why_ = why;
}

bool KeptFile::write(const QByteArray& bytes)
{
    if (unusable_) {
        const QString stamp
            = QDateTime::fromMSecsSinceEpoch(nowMs_()).toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = path_ + QStringLiteral(".bad-") + stamp;
        // A second file set aside within the same second gets "-2" after the stamp, the next "-3".
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path_ + QStringLiteral(".bad-") + stamp + u'-' + QString::number(n);
        if (QFileInfo::exists(path_) && !QFile::rename(path_, aside)) {
            if (log_)
                log_(QStringLiteral("history: %1 %2 and could not be kept aside; not writing over it")
                         .arg(QFileInfo(path_).fileName(), why_));
            // The flag stays set, so the next write tries to move the file again.
            return false;
        }
        if (log_)
            log_(QStringLiteral("history: %1 %2; kept aside as %3")
                     .arg(QFileInfo(path_).fileName(), why_, QFileInfo(aside).fileName()));
        unusable_ = false;
    }
    return foundation::writeFileAtomically(path_, bytes);
}
