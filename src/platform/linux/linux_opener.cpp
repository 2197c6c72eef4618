#include "platform/linux/linux_opener.h"

#include "platform/linux/home_trash.h"
#include "platform/replace_file.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>

namespace platform::lnx {

LinuxOpener::LinuxOpener(std::function<bool(const QString&)> hasHandler, QThreadPool* pool,
                         std::function<QString()> mailHandler)
    : hasHandler_(hasHandler ? std::move(hasHandler) : std::function<bool(const QString&)>(schemeHasHandler)),
      pool_(pool ? pool : QThreadPool::globalInstance())
{
    // Asked before anyone needs it: "Open in Claude" wants the answer at its click.
    takes(QStringLiteral("claude"));
    // And "Send Feedback…" whether its mail can carry the log.
    if (!mailHandler)
        mailHandler = [] { return defaultHandler(QStringLiteral("mailto")); };
    // The same answer says whether any mail program takes the link: xdg-open hands one to
    // nothing when none is set, and says it opened it.
    pool_->start([answers = answers_, ask = std::move(mailHandler)] {
        const QString program = ask();
        const bool attaches = attachesFromLinks(program);
        QMutexLocker hold(&answers->lock);
        answers->mailAttaches = attaches;
        answers->byScheme.insert(QStringLiteral("mailto"), !program.isEmpty());
    });
}

std::optional<bool> LinuxOpener::mailAttaches()
{
    QMutexLocker hold(&answers_->lock);
    return answers_->mailAttaches;
}

bool LinuxOpener::attachesFromLinks(const QString& desktopFile)
{
    // By the desktop file's own name, so "org.gnome.Evolution.desktop" and a distribution's
    // "evolution.desktop" both count; a path before it does not decide.
    const QString name = desktopFile.section(u'/', -1).toLower();
    static const char* const takers[] = {"evolution", "kmail", "claws-mail"};
    for (const char* t : takers)
        if (name.contains(QLatin1String(t)))
            return true;
    return false;
}

std::optional<bool> LinuxOpener::takes(const QString& schemeAsked)
{
    const QString scheme = schemeAsked.toLower();
    {
        QMutexLocker hold(&answers_->lock);
        const auto kept = answers_->byScheme.constFind(scheme);
        if (kept != answers_->byScheme.constEnd())
            return *kept;
        answers_->byScheme.insert(scheme, std::nullopt);
    }
    pool_->start([answers = answers_, ask = hasHandler_, scheme] {
        const bool yes = ask(scheme);
        QMutexLocker hold(&answers->lock);
        answers->byScheme.insert(scheme, yes);
    });
    return std::nullopt;
}

bool LinuxOpener::schemeHasHandler(const QString& scheme) { return !defaultHandler(scheme).isEmpty(); }

QString LinuxOpener::defaultHandler(const QString& scheme)
{
    QProcess p;
    p.start(QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    if (!p.waitForStarted(2000))
        return {};
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool LinuxOpener::open(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("x-apple.systempreferences")) {
        if (!toldPanes_.test_and_set())
            qInfo("platform: System Settings panes not available on Linux (%s not opened)", qPrintable(url.toString()));
        return false;
    }
    if (scheme == QLatin1String("claude")) {
        const std::optional<bool> handled = takes(scheme);
        if (!handled.value_or(false)) {
            if (!toldClaude_.test_and_set())
                qInfo(handled ? "platform: the Claude app not available on Linux (no handler for claude: links; "
                                "not opened)"
                              : "platform: a claude: link not opened: the desktop has not said yet whether an "
                                "application takes it");
            return false;
        }
    }
    // A mail link is clicked once, often before the desktop's first answer is in (the opener is
    // made at that click): asked then, so a desktop without a mail program is told at once.
    if (scheme == QLatin1String("mailto")) {
        QMutexLocker hold(&answers_->lock);
        const auto kept = answers_->byScheme.constFind(scheme);
        if (kept == answers_->byScheme.constEnd() || !*kept) {
            hold.unlock();
            const bool yes = hasHandler_(scheme);
            hold.relock();
            answers_->byScheme.insert(scheme, yes);
        }
    }
    if (scheme == QLatin1String("mailto") && takes(scheme) == false) {
        if (!toldMail_.test_and_set())
            qInfo("platform: no mail program takes mailto: links on this desktop (not opened)");
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool LinuxOpener::openFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void LinuxOpener::reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The desktop's file manager selects the items inside their folder when it offers the
    // freedesktop interface; otherwise the first item's folder opens.
    const QString fm = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(fm)) {
        QStringList uris;
        for (const QString& p : paths)
            uris << QUrl::fromLocalFile(p).toString();
        QDBusMessage call = QDBusMessage::createMethodCall(fm, QStringLiteral("/org/freedesktop/FileManager1"), fm,
                                                           QStringLiteral("ShowItems"));
        call << uris << QString();
        bus.asyncCall(call, 2000);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

Trashed LinuxOpener::trash(const QString& path)
{
    const QString source = QFileInfo(path).absoluteFilePath();
    QFile f(source);
    if (!f.moveToTrash()) {
        const QString why = f.errorString();
        return {false, {}, why.isEmpty() ? QStringLiteral("The item could not be moved to the Trash.") : why};
    }
    const QString landed = QFileInfo(f.fileName()).absoluteFilePath();
    if (inTrash(landed, source))
        return {true, landed, {}};
    // Qt's pick was no Trash (with $XDG_DATA_HOME missing, "files/" of the working folder): the
    // item goes back, what Qt made for it goes, and the home Trash is filled by hand.
    qWarning("platform: the Trash put %s at %s, in no Trash folder; moved back", qPrintable(source),
             qPrintable(landed));
    if (!renameNoReplace(landed, source))
        return {false, {}, QStringLiteral("The item went to %1 instead of the Trash.").arg(landed)};
    const QFileInfo put(landed);
    QDir place(QFileInfo(put.absolutePath()).path());
    QFile::remove(place.filePath(QStringLiteral("info/") + put.fileName() + QStringLiteral(".trashinfo")));
    // Only empty folders go: these were Qt's if nothing else is in them.
    place.rmdir(QStringLiteral("files"));
    place.rmdir(QStringLiteral("info"));
    const Trashed home = moveToHomeTrash(source);
    if (!home.ok)
        qWarning("platform: %s not moved to the home Trash either: %s", qPrintable(source), qPrintable(home.error));
    return home;
}

} // namespace platform::lnx
