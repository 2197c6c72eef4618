#include "base/foundation/atomic_file.h"

#include "base/foundation/stored_file.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace foundation {

bool makePrivateFolders(const QString& path) { return platform::makePrivateFolders(path); }

bool writeFileAtomically(const QString& path, const QByteArray& bytes, bool secret)
{
    const QFileInfo info(path);
    if (!makePrivateFolders(info.absolutePath()))
        return false;
    // A link in the file's place is replaced, so it counts as no file: its target's mode is
    // not the file's.
    const unsigned mode = secret ? 0600 : platform::regularFileMode(info.absoluteFilePath()).value_or(0600);
    return platform::replaceFile(info.absoluteFilePath(), bytes, mode);
}

std::optional<QByteArray> readFile(const QString& path, qint64 limit) { return stored::whole(path, limit); }

} // namespace foundation
