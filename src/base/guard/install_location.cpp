/*
 * Finds out whether the application runs from a disk image or beside another build, asks the user,
 * and acts through the functions in InstallDeps. InstallChecks::run tries the move first and goes
 * on to the other-build check only when the application is not ending. The move itself is
 * InstallLocation::install: copy to a hidden sibling, trash the earlier copy, rename. live() fills
 * the dependencies from the current desktop, and its terminate sets the flag that the checks
 * without arguments read first.
 */
#include "base/guard/install_location.h"

#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/opener.h"
#include "platform/unix_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallLocation {

namespace {
// Reads errno, so it has to be called right after the failed system call, before any cleanup can
// change it.
QString posixError(const QString& path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// lstat looks at the link itself, so a link whose target is gone still counts as something
// occupying the path.
bool existsOrLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A link to a folder is removed as a link; going through it would delete the contents of the
// folder it points to.
void removeTree(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}
} // namespace

bool needsMove(const QString& bundlePath)
{
    return bundlePath.startsWith(QLatin1String("/Volumes/"))
           || bundlePath.contains(QLatin1String("/AppTranslocation/"));
}

QString destinationFor(const QString& bundlePath, const QString& applicationsFolder)
{
    // Trailing slashes go first, since the last section of "/Volumes/X/App.app/" would be empty;
    // without the slash it is "App.app".
    QString name = bundlePath;
    while (name.endsWith(QLatin1Char('/')) && name.size() > 1)
        name.chop(1);
    return applicationsFolder + QLatin1Char('/') + name.section(QLatin1Char('/'), -1);
}

// Calls itself for each folder entry and stops at the first error, leaving what is already written
// in place. Because lstat does not follow links, a link to a folder is copied as a link and the
// recursion never walks out of the tree through it.
std::optional<QString> copyTree(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    struct stat st {};
    if (::lstat(src.constData(), &st) != 0)
        return posixError(from);

    if (S_ISLNK(st.st_mode)) {
        // A link's st_size is the length of its target; 4096 stands in where the file system
        // reports zero.
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(src.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return posixError(from);
        // readlink writes no terminator and returns the length, so the array is cut to that length
        // before it is used as a C string.
        target.truncate(qsizetype(n));
        if (::symlink(target.constData(), dst.constData()) != 0)
            return posixError(to);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        // Private while it fills; its own mode once whole.
        if (::mkdir(dst.constData(), 0700) != 0)
            return posixError(to);
        // Hidden brings in dot files and System brings in broken links and special files, so a
        // special file fails the copy instead of being left out silently.
        const QStringList entries
            = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& e : entries)
            if (auto err = copyTree(from + QLatin1Char('/') + e, to + QLatin1Char('/') + e))
                return err;
        // Set after the entries are in, because a folder with a mode such as 0555 would refuse
        // them. The mask keeps the setuid, setgid and sticky bits along with the permissions.
        if (::chmod(dst.constData(), st.st_mode & 07777) != 0)
            return posixError(to);
        return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) {
        QFile f(from);
        if (!f.copy(to))
            return from + QStringLiteral(": ") + f.errorString();
        return std::nullopt;
    }
    // Pipes, sockets and devices have no place in a bundle, and reading a pipe could block.
    return from + QStringLiteral(": not a file, folder or link");
}

std::optional<QString> moveToTrash(const QString& path, QString* pathInTrash)
{
    const platform::Trashed t = platform::Desktop::current().opener().trash(path);
    if (!t.ok)
        return t.error;
    if (pathInTrash)
        *pathInTrash = t.pathInTrash;
    return std::nullopt;
}

std::optional<QString> install(const QString& source, const QString& destination, const Copier& copier,
                               const Trasher& trasher)
{
    const QString folder = QFileInfo(destination).absolutePath();
    // It lies in the destination's own folder so that the last step can be a plain rename, without
    // copying across volumes. The fresh UUID avoids a clash with a partial copy left by an
    // interrupted run.
    const QString partial = folder + QStringLiteral("/.zephle-install-")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial");

    if (auto err = copier(source, partial)) {
        removeTree(partial);
        return err;
    }
    // Stays empty when there was no earlier copy or the trasher gave no path; a failed rename then
    // has nothing to put back.
    QString trashed;
    if (existsOrLink(destination)) {
        if (auto err = trasher(destination, &trashed)) {
            removeTree(partial);
            return err;
        }
    }
    // rename cannot replace a folder that has contents, so the earlier copy must be out of the way
    // by now.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        // The text is taken before the put-back below, whose own rename can overwrite errno.
        const QString err = posixError(destination);
        // Put the earlier copy back where it was, and forget its Trash entry.
        if (!trashed.isEmpty()
            && ::rename(QFile::encodeName(trashed).constData(), QFile::encodeName(destination).constData()) == 0) {
            const QFileInfo t(trashed);
            // Follows the freedesktop.org Trash layout: for Trash/files/App the entry is
            // Trash/info/App.trashinfo.
            QFile::remove(t.absolutePath() + QStringLiteral("/../info/") + t.fileName() + QStringLiteral(".trashinfo"));
        }
        removeTree(partial);
        return err;
    }
    return std::nullopt;
}

} // namespace InstallLocation

namespace {

// Set only by the terminate that live() builds and never cleared; a caller's own terminate leaves
// it false.
bool endingRequested = false;

bool editionHasTelegram(Flavor edition)
{
    switch (edition.value) {
    case Flavor::hobbet:
        return true;
    case Flavor::lumora:
        return Flavor::lumoraFeatures().contains(Feature::telegram);
    case Flavor::mossby:
        return Flavor::mossbyFeatures().contains(Feature::telegram);
    }
    return true;
}

// An unset function gives empty text, so the alerts can be built from partly filled dependencies.
QString text(const std::function<QString()>& fn) { return fn ? fn() : QString(); }

// The executable of a bundle copied to `destination`: at the same place inside it as ours.
QString executableIn(const QString& destination, const platform::Bundle& bundle)
{
    const QString path = bundle.path.value_or(QString());
    const QString exe = bundle.executablePath;
    // The slash keeps "/a/App" from matching "/a/App2/run". With bundle /Volumes/X/App.app and
    // executable /Volumes/X/App.app/Contents/MacOS/App, the part after the bundle path is appended
    // to the destination.
    if (!path.isEmpty() && exe.startsWith(path + QLatin1Char('/')))
        return destination + exe.mid(path.size());
    return destination + QStringLiteral("/bin/") + QFileInfo(exe).fileName();
}

} // namespace

namespace MoveToApplications {

// Returns true only once the new copy is installed and terminate, if set, has been called. Missing
// dependencies, a declined offer and a failed install all return false, which lets run() go on to
// the other-build check.
bool check(const InstallDeps& deps)
{
    if (!deps.bundle || !deps.bundle->path || !deps.dialogs || !deps.folders)
        return false;
    const QString bundlePath = *deps.bundle->path;
    if (!InstallLocation::needsMove(bundlePath))
        return false;

    const QString app = text(deps.appName);
    platform::Alert ask;
    ask.message = QStringLiteral("Move ") + app + QStringLiteral(" to Applications?");
    ask.informative
        = QStringLiteral("It's running from the disk image. In Applications it keeps its permissions and its "
                         "place in Launchpad.");
    ask.buttons = {QStringLiteral("Move to Applications"), QStringLiteral("Not Now")};
    ask.activate = true;
    // The answer is the index of the chosen button, so 0 is the move and anything else declines.
    if (deps.dialogs->alert(ask) != 0)
        return false;

    const QString destination = InstallLocation::destinationFor(bundlePath, deps.folders->applications);
    if (auto err = InstallLocation::install(bundlePath, destination, deps.copier, deps.trasher)) {
        platform::Alert failed;
        failed.message = QStringLiteral("Couldn't move it");
        failed.informative
            = QStringLiteral("Drag ") + app
              + QStringLiteral(" from the disk image to the Applications folder, then open it from there. (") + *err
              + QStringLiteral(")");
        deps.dialogs->alert(failed);
        return false;
    }
    if (deps.log)
        deps.log(QStringLiteral("moved to ") + destination);
    // The user opens the copy by hand when the shell cannot start; the quit happens anyway.
    if (deps.processes)
        deps.processes->relaunch(executableIn(destination, *deps.bundle));
    if (deps.terminate)
        deps.terminate();
    return true;
}

bool check()
{
    // True here as well, so the caller stops just as it would after a move made in this call.
    if (InstallChecks::ending())
        return true;
    return check(InstallChecks::live());
}

} // namespace MoveToApplications

namespace OtherBuild {

void check(const InstallDeps& deps)
{
    if (!deps.bundle || !deps.workspace || !deps.dialogs)
        return;
    const QString own = deps.bundle->identifier.value_or(QString());
    std::optional<platform::RunningApp> other;
    QString label;
    // Goes through the builds in identifier order and ends at the first one found running, so
    // several running builds still lead to one alert.
    for (auto it = deps.builds.cbegin(); it != deps.builds.cend() && !other; ++it) {
        // Our own identifier would find this very process.
        if (it.key() == own)
            continue;
        const QList<platform::RunningApp> running = deps.workspace->runningApps(it.key());
        if (!running.isEmpty()) {
            other = running.first();
            label = it.value();
        }
    }
    if (!other)
        return;

    const QString app = text(deps.appName);
    platform::Alert a;
    a.message = label + QStringLiteral(" is also running");
    a.informative
        = editionHasTelegram(deps.edition)
              ? QStringLiteral("Two copies fight over the screenshot keys and ") + text(deps.personaName)
                    + QStringLiteral("'s Telegram bot, so neither works well. Keep one running.")
              : QStringLiteral("Two copies fight over the highlight keys, so neither works well. Keep one running.");
    a.buttons = {QStringLiteral("Quit ") + label, QStringLiteral("Quit ") + app, QStringLiteral("Keep Both")};
    a.activate = true;
    // The cases follow the order of the buttons above and must change with it; the third button,
    // like any other answer, leaves both copies running.
    switch (deps.dialogs->alert(a)) {
    case 0:
        if (deps.quitOther)
            deps.quitOther(*other);
        break;
    case 1:
        if (deps.terminate)
            deps.terminate();
        break;
    default:
        break;
    }
}

void check()
{
    if (InstallChecks::ending())
        return;
    check(InstallChecks::live());
}

} // namespace OtherBuild

namespace InstallChecks {

// The pointers refer to objects of the current desktop and dialogs, which must outlive the
// returned value.
InstallDeps live()
{
    platform::Desktop& desktop = platform::Desktop::current();
    InstallDeps d;
    d.bundle = &desktop.bundle();
    d.folders = &desktop.folders();
    d.workspace = &desktop.workspace();
    d.processes = &desktop.processes();
    d.dialogs = &platform::Dialogs::current();
    d.edition = Flavor::current();
    d.builds = Flavor::builds();
    d.appName = [] { return AppName::shown(); };
    d.personaName = [] { return Marlo::name(); };
    d.log = [](const QString& line) { Log::line(line); };
    d.terminate = [] {
        // Set before the quit, so that a check reached while it is under way returns at once.
        endingRequested = true;
        platform::quitApplication();
    };
    // A local copy lets the lambda hold the pointer itself and not refer to d.
    const platform::Processes* processes = d.processes;
    d.quitOther = [processes](const platform::RunningApp& app) { processes->requestQuit(app.pid); };
    return d;
}

bool ending() { return endingRequested; }

void run(const InstallDeps& deps)
{
    // Goes by the return value and not by ending(), because dependencies with their own terminate
    // do not set that flag.
    if (MoveToApplications::check(deps))
        return;
    OtherBuild::check(deps);
}

void run()
{
    if (ending())
        return;
    run(live());
}

} // namespace InstallChecks
