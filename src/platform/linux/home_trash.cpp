/*
 * Moves an item into the home Trash and checks whether a path a trashing reported really lies in a
 * Trash. Both work out the home Trash through homeTrash, so they agree on the place. A move claims
 * a name by creating its record in info/ exclusively, then renames the item into files/. A record
 * whose item did not follow is deleted again, and a taken name leads to the next numbered one.
 */
#include "platform/linux/home_trash.h"

#include "platform/replace_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::lnx {

namespace {

// The same place whichever way its path is spelt; a path that does not exist as itself.
QString samePlace(const QString& path)
{
    // canonicalFilePath resolves links but is empty for a missing path, hence the fallback to the
    // cleaned spelling.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// "<name>", then "<base>.2.<suffix>", "<base>.3.<suffix>", …
QString trashName(const QString& name, int n)
{
    if (n == 1)
        return name;
    // The search starts at index 1 so that a hidden file's leading dot does not count as a suffix:
    // with n = 2, "a.tar.gz" gives "a.2.tar.gz" and ".bashrc" gives ".bashrc.2".
    const qsizetype dot = name.indexOf(u'.', 1);
    if (dot < 0)
        return name + u'.' + QString::number(n);
    return name.left(dot) + u'.' + QString::number(n) + name.mid(dot);
}

QByteArray trashRecord(const QString& path)
{
    // Percent-encoding keeps the slashes but turns a line break in a name into %0A, so the path
    // stays on its one line.
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate="
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
}

} // namespace

QString homeTrash()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.isEmpty() && QDir::isAbsolutePath(data))
        return QDir::cleanPath(data + QStringLiteral("/Trash"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share/Trash"));
}

bool inTrash(const QString& landed, const QString& source)
{
    if (!QDir::isAbsolutePath(landed) || !QFileInfo::exists(landed))
        return false;
    const QFileInfo item(QDir::cleanPath(landed));
    const QDir files = item.dir();
    if (files.dirName() != QLatin1String("files"))
        return false;
    const QString trash = samePlace(QFileInfo(files.absolutePath()).path());
    // The disk is looked up from the source's folder, because the item itself has already moved.
    const QString top = QStorageInfo(QFileInfo(source).absolutePath()).rootPath();
    const QString uid = QString::number(::getuid());
    const QStringList trashes{samePlace(homeTrash()), samePlace(top + QStringLiteral("/.Trash/") + uid),
                              samePlace(top + QStringLiteral("/.Trash-") + uid)};
    return trashes.contains(trash)
           && QFileInfo::exists(trash + QStringLiteral("/info/") + item.fileName() + QStringLiteral(".trashinfo"));
}

Trashed moveToHomeTrash(const QString& path)
{
    const QString source = QFileInfo(path).absoluteFilePath();
    const QString trash = homeTrash();
    if (!makePrivateFolders(trash + QStringLiteral("/files")) || !makePrivateFolders(trash + QStringLiteral("/info")))
        return {false, {}, QStringLiteral("The Trash folder %1 could not be made.").arg(trash)};
    const QByteArray record = trashRecord(source);
    for (int n = 1; n <= 1000; ++n) {
        const QString name = trashName(QFileInfo(source).fileName(), n);
        const QString target = trash + QStringLiteral("/files/") + name;
        const QString info = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        // exists follows links and is false for a dangling one, so links are asked for separately.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        const QByteArray infoPath = QFile::encodeName(info);
        // O_EXCL makes creating the record the claim on the name: of two trashings at once, one
        // gets EEXIST and tries the next number.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {false, {}, QString::fromLocal8Bit(std::strerror(errno))};
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(infoPath.constData());
            return {false, {}, QStringLiteral("The Trash's record of the item could not be written.")};
        }
        if (renameNoReplace(source, target))
            return {true, target, {}};
        // Kept before unlink, which may overwrite errno.
        const int why = errno;
        ::unlink(infoPath.constData());
        // The name in files/ was taken after the check above, so the next number is tried.
        if (why == EEXIST)
            continue;
        if (why == EXDEV)
            return {false, {}, QStringLiteral("The item is on another disk than the Trash.")};
        return {false, {}, QString::fromLocal8Bit(std::strerror(why))};
    }
    return {false, {}, QStringLiteral("The Trash has no free name for the item.")};
}

} // namespace platform::lnx
