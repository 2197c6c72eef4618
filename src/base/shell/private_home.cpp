/*
 * Takes group and other access away from the data home once, and clears leftovers of interrupted
 * writes. A missing home is created private; an existing one is walked recursively, each folder
 * before its contents, while a shared record counts the changes. The marker file is written after
 * the walk and makes later calls return at once. The sweep is separate: it has no marker and goes
 * through its folders at every call.
 */
#include "base/shell/private_home.h"

#include "base/foundation/atomic_file.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

#include "platform/desktop.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace Zephle {

namespace {

const QString kMarker = QStringLiteral(".private");

// Takes the group and other bits off `path` and, for a folder, what lies in it.
void tighten(const QString& path, HomePrivacy& done)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Using lstat makes a link show up as a link, so neither it nor its target is changed, and the
    // walk cannot leave the home or loop through one.
    if (::lstat(native.constData(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        return; // a link is not followed; sockets and pipes are not ours to change
    // Only entries open to others are touched. The owner's bits and the special bits stay, so a
    // 0644 file becomes 0600 and a 0750 folder 0700. A folder also gains full owner access, so
    // 0555 becomes 0700 and can be listed below.
    if ((st.st_mode & 077) != 0
        && ::chmod(native.constData(), (st.st_mode & 07700) | (S_ISDIR(st.st_mode) ? 0700 : 0)) == 0)
        ++(S_ISDIR(st.st_mode) ? done.folders : done.files);
    if (!S_ISDIR(st.st_mode))
        return;
    const QStringList names
        = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        tighten(path + QLatin1Char('/') + name, done);
}

} // namespace

bool homeIsPrivate(const QString& home) { return QFileInfo(home + QLatin1Char('/') + kMarker).isFile(); }

HomePrivacy makeHomePrivate(const QString& home, const std::function<void(const QString&)>& log)
{
    HomePrivacy done;
    const QString marker = home + QLatin1Char('/') + kMarker;
    if (homeIsPrivate(home))
        return done;
    done.ran = true;
    if (!QFileInfo(home).isDir()) {
        if (!foundation::makePrivateFolders(home)) {
            log(QStringLiteral("home: cannot create the data home ") + home);
            return done;
        }
    } else {
        // The home itself may be a link the user made; where it leads is the home.
        const QString root = QFileInfo(home).canonicalFilePath();
        // Here stat is enough, since the path is already resolved. The root is handled apart from
        // tighten(), which would skip a home that is itself a link.
        struct stat st {};
        const QByteArray native = QFile::encodeName(root);
        if (::stat(native.constData(), &st) == 0 && (st.st_mode & 077) != 0
            && ::chmod(native.constData(), (st.st_mode & 07700) | 0700) == 0)
            ++done.folders;
        const QStringList names
            = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names)
            tighten(root + QLatin1Char('/') + name, done);
    }
    // Written last, so a walk that is cut short leaves no marker and the next start walks again.
    foundation::writeFileAtomically(marker, QByteArrayLiteral("The data home is private to its user.\n"));
    if (done.folders + done.files > 0)
        log(QStringLiteral("home: made the data home private: %1 folders and %2 files were open to others in %3")
                .arg(done.folders)
                .arg(done.files)
                .arg(home));
    return done;
}

void makeHomePrivate()
{
    makeHomePrivate(home(), [](const QString& text) { Log::line(text); });
}

QStringList sweptFolders(const QString& home, const platform::Folders& folders)
{
    // The settings, and the state folder where the desktop's keys keep their approval.
    return {home, folders.configRoot + QStringLiteral("/zephle"), folders.stateRoot + QStringLiteral("/zephle")};
}

int sweepInterruptedWrites(const QStringList& folders, const std::function<void(const QString&)>& log)
{
    int removed = 0;
    for (const QString& folder : folders)
        removed += platform::sweepInterruptedWrites(folder);
    if (removed > 0)
        log(QStringLiteral("home: removed %1 temporary file(s) of interrupted writes").arg(removed));
    return removed;
}

void sweepInterruptedWrites()
{
    sweepInterruptedWrites(sweptFolders(home(), platform::Desktop::current().folders()),
                           [](const QString& text) { Log::line(text); });
}

} // namespace Zephle
