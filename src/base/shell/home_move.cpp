/*
 * Copies a fixed list of entries, and whatever the old home keeps under apps/mossby, into a new
 * data home, leaving the originals in place. moveHome() pairs each name with its source,
 * copyEntry() builds each copy under a staging name and renames it, and copyTree() does the
 * recursive work. A marker file written at the end records the result and keeps later starts from
 * repeating it. Existing entries in the new home are not overwritten, so an interrupted move can
 * simply run again.
 */
#include "base/shell/home_move.h"

#include "base/foundation/atomic_file.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Zephle {

namespace {

// Its presence alone means the move is done; the text inside is for people and is not read back
// here.
const QString kMarker = QStringLiteral("moved-from-zephle.txt");

// Call it straight after the failed system call, since a later call may overwrite errno.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Where inside an entry a copy failed, ahead of why: "2024/notes.json: Permission denied".
QString failure(const QString& inside, const QString& why)
{
    return inside.isEmpty() ? why : inside + QStringLiteral(": ") + why;
}

// Uses lstat, so a link whose target is gone still counts as present. Following the link would
// report a free name where mkdir or symlink would then fail.
bool lexists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void removeAny(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link; treating it as a folder could delete the contents
    // of its target.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Copies `src` to the new place `dst` the way the file manager does: folders with all their
// contents, links as links, files with their modes (a 0600 file stays 0600). Sockets, pipes
// and devices are left out: opening a pipe to copy it would wait for ever.
bool copyTree(const QString& src, const QString& dst, const QString& shown, QString* why)
{
    const QByteArray from = QFile::encodeName(src);
    const QByteArray to = QFile::encodeName(dst);
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0) {
        *why = failure(shown, systemError());
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // readlink() adds no terminator and returns the length, so the target is cut to n bytes
        // below. A size of 0 can't be relied on as the length, hence the 4096-byte fallback.
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(from.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0 || ::symlink(QByteArray(target.constData(), n).constData(), to.constData()) != 0) {
            *why = failure(shown, systemError());
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        // Private until complete; the source's mode is put on at the end.
        if (::mkdir(to.constData(), 0700) != 0) {
            *why = failure(shown, systemError());
            return false;
        }
        const QStringList names
            = QDir(src).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            // Carries the path relative to the entry, so a failure deep down names the item and
            // not just the entry.
            const QString inside = shown.isEmpty() ? name : shown + QLatin1Char('/') + name;
            if (!copyTree(src + QLatin1Char('/') + name, dst + QLatin1Char('/') + name, inside, why))
                return false;
        }
        // Must follow the children: a source folder with mode 0500 would refuse new entries if its
        // mode were set first. The mask drops the file-type bits and keeps the permission, set-id
        // and sticky bits.
        if (::chmod(to.constData(), st.st_mode & 07777) != 0) {
            *why = failure(shown, systemError());
            return false;
        }
        return true;
    }
    // Counts as success, so one leftover socket does not fail the whole folder around it.
    if (!S_ISREG(st.st_mode))
        return true;
    QFile file(src);
    if (!file.copy(dst)) {
        *why = failure(shown, file.errorString());
        return false;
    }
    return true;
}

// Copies under a staging name first, so the entry appears in the data home whole or not at
// all: a half-copied entry would hide the old home's complete one from Zephle::read().
bool copyEntry(const QString& src, const QString& dst, QString* why)
{
    const QFileInfo place(dst);
    // Staging sits beside the destination, so the rename stays within one folder and needs no
    // second copy. For agents/enhance it is agents/.moving-enhance.
    const QString staging = place.absolutePath() + QStringLiteral("/.moving-") + place.fileName();
    if (lexists(staging))
        removeAny(staging); // left by a start that was cut short
    if (!copyTree(src, staging, QString(), why)) {
        removeAny(staging);
        return false;
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(dst).constData()) != 0) {
        *why = systemError();
        removeAny(staging);
        return false;
    }
    return true;
}

} // namespace

QStringList movedEntries()
{
    // Names are relative to both homes. A nested one needs its parent folder in the new home
    // before copyEntry() runs; moveHome() creates agents for the last two.
    return {QStringLiteral("lenses"),         QStringLiteral("mode"),
            QStringLiteral("usage"),          QStringLiteral("usage-cache-v3.json"),
            QStringLiteral("limits-v2.json"), QStringLiteral("activity-cache-v1.json"),
            QStringLiteral("models.json"),    QStringLiteral("policy.json"),
            QStringLiteral("history"),        QStringLiteral("agents/enhance"),
            QStringLiteral("agents/guide")};
}

HomeMove moveHome(const QString& home, const QString& oldHome, const QDateTime& now,
                  const std::function<void(const QString&)>& log)
{
    HomeMove result;
    // Paths are cleaned first, so a trailing slash does not make one folder look like two.
    if (QDir::cleanPath(home) == QDir::cleanPath(oldHome))
        return result;
    if (lexists(home + QLatin1Char('/') + kMarker))
        return result;
    result.ran = true;
    foundation::makePrivateFolders(home + QStringLiteral("/agents"));

    QList<std::pair<QString, QString>> pairs;
    for (const QString& name : movedEntries())
        pairs.append({name, oldHome + QLatin1Char('/') + name});
    const QString apps = oldHome + QStringLiteral("/apps/mossby");
    const QStringList appEntries
        = QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // These follow the shared entries, so if both places hold the same name, the shared one is
    // copied and this one finds the destination taken. It gets its turn only if the first was
    // missing or failed.
    for (const QString& name : appEntries)
        pairs.append({name, apps + QLatin1Char('/') + name});

    for (const auto& [name, source] : pairs) {
        // This check follows links, so a link in the old home that points nowhere is passed over
        // without being listed as a failure.
        if (!QFileInfo::exists(source))
            continue;
        const QString destination = home + QLatin1Char('/') + name;
        // An entry already in the new home wins, be it the user's own or one from an earlier run
        // that was cut short.
        if (lexists(destination))
            continue;
        QString why;
        if (copyEntry(source, destination, &why))
            result.copied.append(name);
        else
            result.failures.append(name + QStringLiteral(": ") + why);
    }

    QString text
        = QStringLiteral("Copied from ~/.zephle on ") + now.toUTC().toString(Qt::ISODate) + QStringLiteral(":\n");
    for (const QString& name : result.copied)
        text += QStringLiteral("  ") + name + QLatin1Char('\n');
    if (!result.failures.isEmpty()) {
        text += QStringLiteral("Not copied (read from ~/.zephle instead):\n");
        for (const QString& failure : result.failures)
            text += QStringLiteral("  ") + failure + QLatin1Char('\n');
    }
    // Written after the copying and even when some entries failed, so failures are not retried at
    // the next start. Writing it earlier would let an interrupted move pass for a finished one.
    foundation::writeFileAtomically(home + QLatin1Char('/') + kMarker, text.toUtf8());

    QString line = QStringLiteral("home: ") + QString::number(result.copied.size())
                   + QStringLiteral(" copied from ~/.zephle to ") + home;
    if (!result.failures.isEmpty())
        line += QStringLiteral(", ") + QString::number(result.failures.size()) + QStringLiteral(" failed");
    // Called without a check, so the caller must pass a function that can be called.
    log(line);
    return result;
}

void moveHome()
{
    moveHome(home(), oldHome(), QDateTime::currentDateTimeUtc(), [](const QString& text) { Log::line(text); });
}

} // namespace Zephle
