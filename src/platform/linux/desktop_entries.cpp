/*
 * Builds an index of installed desktop files so that a window class or an executable can be traced
 * back to a desktop-file id. read walks the data folders in order of precedence and parse turns a
 * file into an Entry; refresh files those under id, class and program. The lookups take lock_,
 * call refresh and return copies, so nothing they give out points into the hashes after the lock
 * is released.
 */
#include "platform/linux/desktop_entries.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace platform::lnx {

namespace {

constexpr qint64 rereadMs = 10'000;

QStringList dataDirsOfEnvironment()
{
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // The user's folder goes first, so that its files win over the system's for the same id.
    dirs << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    dirs << system.split(u':', Qt::SkipEmptyParts);
    return dirs;
}

// The program of an Exec line: its first word, quotes taken off, "env VAR=x prog" looked through.
QString programOf(const QString& exec)
{
    QStringList words = QProcess::splitCommand(exec);
    // "env GTK_THEME=Adwaita mousepad %F" loses env and the assignment, which leaves mousepad as
    // the program.
    if (!words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && (words.first().contains(u'=') || words.first().startsWith(u'-')))
            words.removeFirst();
    }
    if (words.isEmpty())
        return {};
    QString program = words.first();
    // A bare name is looked up in PATH; one that is not found gives no program, while a path that
    // does not exist is kept as written.
    if (!program.contains(u'/'))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty())
        return {};
    const QString real = QFileInfo(program).canonicalFilePath();
    return real.isEmpty() ? program : real;
}

} // namespace

std::optional<DesktopEntries::Entry> DesktopEntries::parse(const QString& id, const QByteArray& text)
{
    Entry e;
    e.id = id;
    bool inMain = false, application = false, hidden = false;
    QString exec;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as a desktop action's, have Name and Exec keys of their own that
            // must not replace the main ones.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        // Keys are matched whole, so a translated Name[de] is passed over and the plain Name kept.
        if (key == "Type")
            application = value == QLatin1String("Application");
        else if (key == "Name")
            e.name = value;
        else if (key == "StartupWMClass")
            e.wmClass = value;
        else if (key == "Exec")
            exec = value;
        else if (key == "Hidden")
            hidden = value == QLatin1String("true");
        else if (key == "NoDisplay")
            e.listed = value != QLatin1String("true");
    }
    if (!application || hidden)
        return std::nullopt;
    e.program = programOf(exec);
    return e;
}

QList<DesktopEntries::Entry> DesktopEntries::read(const QStringList& dataDirs)
{
    QList<Entry> out;
    QSet<QString> seen;
    for (const QString& data : dataDirs) {
        const QString root = data + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A file in a subfolder has the folder in its id: kde/foo.desktop is kde-foo.
            QString id = QDir(root).relativeFilePath(path);
            // Takes off ".desktop", eight characters.
            id.chop(8);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // Marked before the file is opened or parsed, so a user's entry with Hidden=true also
            // hides the system's file of that id.
            seen.insert(id);
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            if (std::optional<Entry> e = parse(id, f.read(256 * 1024)))
                out << *e;
        }
    }
    return out;
}

DesktopEntries& DesktopEntries::installed()
{
    static DesktopEntries entries;
    return entries;
}

void DesktopEntries::refresh()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A read at 5,000 ms serves lookups up to 14,999; one at 15,000 reads the folders again. The
    // -1 means nothing has been read yet. The caller must hold lock_.
    if (readMs_ >= 0 && now - readMs_ < rereadMs)
        return;
    readMs_ = now;
    byId_.clear();
    byClass_.clear();
    byProgram_.clear();
    for (const Entry& e : read(dataDirsOfEnvironment())) {
        byId_.insert(e.id, e);
        // Classes are kept in lower case, the first file to claim one winning.
        if (!e.wmClass.isEmpty() && !byClass_.contains(e.wmClass.toLower()))
            byClass_.insert(e.wmClass.toLower(), e.id);
        // A program several files run (a browser's profiles, an app's settings window) is left
        // to the file named for it or the first one read.
        if (!e.program.isEmpty() && !byProgram_.contains(e.program))
            byProgram_.insert(e.program, e.id);
    }
}

std::optional<DesktopEntries::Entry> DesktopEntries::byId(const QString& id)
{
    QMutexLocker locker(&lock_);
    refresh();
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? std::nullopt : std::optional(it.value());
}

std::optional<QString> DesktopEntries::idForClass(const QString& windowClass)
{
    if (windowClass.isEmpty())
        return std::nullopt;
    QMutexLocker locker(&lock_);
    refresh();
    if (const auto it = byClass_.constFind(windowClass.toLower()); it != byClass_.constEnd())
        return it.value();
    // No file claims the class, so it is tried as an id: "Mousepad" first as written, then as
    // "mousepad".
    for (const QString& id : {windowClass, windowClass.toLower()})
        if (byId_.contains(id))
            return id;
    return std::nullopt;
}

std::optional<QString> DesktopEntries::idForProgram(const QString& executable)
{
    if (executable.isEmpty())
        return std::nullopt;
    QMutexLocker locker(&lock_);
    refresh();
    // Links are followed here as they were in programOf, so a link in /usr/bin and the file it
    // leads to find the same entry.
    const QString real = QFileInfo(executable).canonicalFilePath();
    const auto it = byProgram_.constFind(real.isEmpty() ? executable : real);
    return it == byProgram_.constEnd() ? std::nullopt : std::optional(it.value());
}

} // namespace platform::lnx
