// The Linux facilities that need no window system: the Trash, the file manager's fallback,
// the mail program, Terminal scripts, the user's name and the synthesised pop.
#include "platform/linux/home_trash.h"
#include "platform/linux/linux_opener.h"
#include "platform/linux/linux_os_info.h"
#include "platform/linux/linux_sounds.h"
#include "platform/linux/unavailable.h"
#include "support/files.h"
#include "support/mail_desktop.h"
#include "support/qt_printers.h"
#include "support/scoped_variable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <atomic>

#include <gtest/gtest.h>

using namespace platform::lnx;

// The round trip on a real file: the source must be gone and the reported path must exist, which a
// mere success flag would not prove. A missing file has to come back with a reason as well as a
// failure.
TEST(LinuxOpener, TrashMovesIntoTheUsersTrashAndSaysWhyNot)
{
    // The suite's home is a throwaway folder, so this Trash is too.
    QTemporaryDir dir(QDir::homePath() + "/trash-test-XXXXXX");
    const QString file = dir.filePath("note.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Closing writes out the buffered byte and lets go of the file before it is moved.
    f.close();
    QThreadPool pool;
    LinuxOpener opener([](const QString&) { return false; }, &pool);
    // The opener puts its questions to the desktop on this pool. Waiting here means the links
    // below are judged by a settled answer and not refused merely because none has come yet.
    pool.waitForDone();
    const platform::Trashed t = opener.trash(file);
    EXPECT_TRUE(t.ok) << qPrintable(t.error);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(t.pathInTrash)) << qPrintable(t.pathInTrash);
    const platform::Trashed missing = opener.trash(dir.filePath("nothing"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
    // No handler for claude: links: not opened.
    EXPECT_FALSE(opener.open(QUrl("claude://claude.ai/new?q=hi")));
    EXPECT_FALSE(opener.open(QUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")));
}

// The two rows take the two ways out of the same trouble: a data home that can still be created,
// where the file must end in the home Trash, and one that cannot, where the file must be back in
// its old place with an error.
TEST(LinuxOpener, WhatQtTrashesBesideTheWorkingFolderGoesBackAndIntoTheHomeTrash)
{
    // With $XDG_DATA_HOME not made yet, Qt says a file is trashed and puts it in "files/" (its
    // record in "info/") of the process's working folder. Each case runs from a working folder
    // of its own; the suite's home is a throwaway folder, so these Trashes are too.
    QTemporaryDir dir(QDir::homePath() + "/trash-place-XXXXXX");
    // A regular file cannot have folders made beneath it, so no Trash can be created under this
    // path.
    support::writeFile(dir.filePath("blocked"), "a file where the data home must be");
    struct Case {
        const char* what;
        QString dataHome;
        bool trashed;
    };
    const Case cases[] = {
        {"a data home not made yet", dir.filePath("not-yet/share"), true},
        {"a file in the data home's place", dir.filePath("blocked"), false},
    };
    const QString before = QDir::currentPath();
    QThreadPool pool;
    LinuxOpener opener([](const QString&) { return false; }, &pool);
    pool.waitForDone();
    for (const Case& c : cases) {
        const support::ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(c.dataHome));
        // The flag is formatted as a number, so the row that succeeds works with work-1 and
        // note-1.txt and the other with work-0 and note-0.txt. Separate names keep one row's
        // leftovers out of the other's checks.
        const QString work = dir.filePath(QString("work-%1").arg(c.trashed));
        const QString file = dir.filePath(QString("note-%1.txt").arg(c.trashed));
        ASSERT_TRUE(QDir().mkpath(work));
        support::writeFile(file, "x");
        ASSERT_TRUE(QDir::setCurrent(work));
        const platform::Trashed t = opener.trash(file);
        // The working folder belongs to the whole process, so it is put back before any check, and
        // no failure below can leave later tests running inside a temporary folder.
        QDir::setCurrent(before);

        // Hidden entries are listed too, so a stray files/ or info/ folder, or anything else left
        // there, makes this fail.
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
            << c.what << ": nothing is left beside the working folder";
        EXPECT_EQ(t.ok, c.trashed) << c.what << ": " << qPrintable(t.error);
        // The file is at its old path exactly when trashing failed; it may be neither lost nor in
        // both places.
        EXPECT_EQ(QFile::exists(file), !c.trashed) << c.what;
        if (!c.trashed) {
            EXPECT_FALSE(t.error.isEmpty()) << c.what;
            continue;
        }
        const QString name = QFileInfo(file).fileName();
        EXPECT_EQ(t.pathInTrash, c.dataHome + "/Trash/files/" + name) << c.what;
        EXPECT_EQ(support::readAll(t.pathInTrash), "x") << c.what;
        const QByteArray record = support::readAll(c.dataHome + "/Trash/info/" + name + ".trashinfo");
        // The record's path is percent-encoded with its slashes kept. The comparison stops at
        // "DeletionDate=" because the time differs from run to run.
        EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(file, "/") + "\nDeletionDate="))
            << c.what << ": " << record.constData();
        EXPECT_TRUE(inTrash(t.pathInTrash, file)) << c.what;
    }
    // By now note-1.txt has been moved away, and its old path lies in no files/ folder, so it must
    // not count as trashed.
    EXPECT_FALSE(inTrash(dir.filePath("note-1.txt"), dir.filePath("note-1.txt"))) << "a file in no files/ folder";
}

// A taken name gets a counter, starting at 2, before its first dot, so "report.tar.gz" becomes
// "report.2.tar.gz" and keeps its whole double extension. A name without a dot gets the counter at
// its end, as in "README.2".
TEST(LinuxOpener, TheHomeTrashByHandTakesTheNextFreeNameAndSaysWhereItWent)
{
    QTemporaryDir dir(QDir::homePath() + "/trash-names-XXXXXX");
    const support::ScopedVariable data("XDG_DATA_HOME", QFile::encodeName(dir.filePath("share")));
    EXPECT_EQ(homeTrash(), dir.filePath("share/Trash"));
    const QStringList names{"report.tar.gz", "report.tar.gz", "report.tar.gz", "README", "README"};
    const QStringList want{"report.tar.gz", "report.2.tar.gz", "report.3.tar.gz", "README", "README.2"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Each item sits in a folder of its own, from-0 to from-4, so that files of the same name
        // can exist side by side before they meet in the Trash.
        const QString file = dir.filePath(QString("from-%1/").arg(i) + names[i]);
        // The content is the item's index, so the read after the move shows whether a later item
        // overwrote an earlier one of the same name.
        support::writeFile(file, QByteArray::number(i));
        const platform::Trashed t = moveToHomeTrash(file);
        ASSERT_TRUE(t.ok) << qPrintable(t.error);
        EXPECT_EQ(t.pathInTrash, dir.filePath("share/Trash/files/") + want[i]);
        EXPECT_EQ(support::readAll(t.pathInTrash), QByteArray::number(i));
        EXPECT_TRUE(support::readAll(dir.filePath("share/Trash/info/") + want[i] + ".trashinfo")
                        .contains("\nPath=" + QUrl::toPercentEncoding(file, "/") + "\n"));
        EXPECT_TRUE(inTrash(t.pathInTrash, file));
    }
    // What Qt itself puts in the home Trash is in a Trash too.
    const QString byQt = dir.filePath("by-qt/notes.md");
    support::writeFile(byQt, "q");
    QFile qtTrashed(byQt);
    ASSERT_TRUE(qtTrashed.moveToTrash());
    // After a successful moveToTrash, Qt's file object names the new place, which is why
    // fileName() is compared with the Trash and the original path is kept in byQt.
    EXPECT_EQ(QFileInfo(qtTrashed.fileName()).absolutePath(), dir.filePath("share/Trash/files"));
    EXPECT_TRUE(inTrash(qtTrashed.fileName(), byQt));
    const platform::Trashed missing = moveToHomeTrash(dir.filePath("nothing"));
    EXPECT_FALSE(missing.ok);
    // Five records come from the items moved by hand and one from Qt's own, six in all. The count
    // is taken after the missing item was refused, so a record written too early for it would make
    // seven.
    EXPECT_EQ(QDir(dir.filePath("share/Trash/info")).entryList(QDir::Files).size(), names.size() + 1)
        << "a refused item leaves no record";
}

// The semaphore starts empty and so holds the desktop's answer back until the test releases it,
// which makes the time before the answer a state the test can examine instead of a race.
TEST(LinuxOpener, AsksWhetherAnAppTakesClaudeLinksOnceOffTheGuiThreadAndKeepsTheAnswer)
{
    QThreadPool pool;
    std::atomic<int> asked{0};
    std::atomic<bool> onGuiThread{false};
    QSemaphore answer;
    LinuxOpener opener(
        [&](const QString& scheme) {
            ++asked;
            // This is noted before the wait, on whichever thread the opener uses for the question.
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            answer.acquire();
            return scheme != QLatin1String("claude");
        },
        &pool);
    // The desktop has not answered yet: nothing waits for it, and the link is not opened.
    EXPECT_EQ(opener.takes("claude"), std::nullopt);
    // The answer is released only after this line on the same thread, so an open() that waited for
    // it would hang the test here.
    EXPECT_FALSE(opener.open(QUrl("claude://code/continue?session=a")));
    answer.release();
    // Once the pool is idle the answer has been stored, so the loop below reads a settled value.
    pool.waitForDone();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(opener.takes("claude"), false);
        EXPECT_FALSE(opener.open(QUrl("claude://code/continue?session=a")));
    }
    // Three rounds of both takes() and open() add no further question, so a "no" is remembered
    // just as a "yes" would be.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(onGuiThread);
}

TEST(LinuxOpener, AMailLinkWithNoMailProgramIsNotHandedToNothing)
{
    QThreadPool pool;
    // The stub accepts every scheme but mailto, so the refusal below can only come from the mail
    // link's own answer.
    LinuxOpener opener([](const QString& scheme) { return scheme != QLatin1String("mailto"); }, &pool,
                       [] { return QString(); });
    pool.waitForDone();
    // xdg-open would start and say it did, and no window would come: the link is refused here.
    EXPECT_EQ(opener.takes("mailto"), false);
    EXPECT_FALSE(opener.open(QUrl("mailto:feedback@example.com?subject=Hobbet%20feedback")));
}

// Unlike a claude: link, a mail link clicked early is not simply turned down: the handler is asked
// at that moment, while the lookup of the mail program is still blocked on the pool.
TEST(LinuxOpener, AMailLinkClickedBeforeTheDesktopAnsweredIsAskedAboutThen)
{
    QThreadPool pool;
    QSemaphore answer;
    std::atomic<int> asked{0}; // about mail links: claude: links are asked about on the pool meanwhile
    // The first answer is still on its way when the link is clicked.
    LinuxOpener opener(
        [&](const QString& scheme) {
            if (scheme == QLatin1String("mailto"))
                ++asked;
            return scheme != QLatin1String("mailto");
        },
        &pool,
        [&] {
            answer.acquire();
            return QString();
        });
    EXPECT_FALSE(opener.open(QUrl("mailto:feedback@example.com?subject=Hobbet%20feedback")));
    EXPECT_EQ(opener.takes("mailto"), false);
    // The click's own question settles the matter, and the takes() after it reuses that answer.
    // The counter skips other schemes because those may be asked about at the same time.
    EXPECT_EQ(asked, 1);
    answer.release();
    pool.waitForDone();
    // The late answer from the pool names no program, so it must leave the refusal as it was.
    EXPECT_EQ(opener.takes("mailto"), false);
}

TEST(LinuxScripts, TerminalLinesAreUnescapedAndMailIsUnreachable)
{
    const struct {
        QString source;
        std::optional<QString> line;
    } cases[] = {
        {R"(tell application "Terminal" to do script "cd \"/tmp/a b\" && claude --resume")",
         QString(R"(cd "/tmp/a b" && claude --resume)")},
        {R"(tell application "Terminal"
    activate
    do script "echo \\o/"
end tell)",
         QString(R"(echo \o/)")},
        {R"(tell application "Mail" to make new outgoing message)", std::nullopt},
        {R"(tell application "Terminal" to activate)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxScripts::terminalLine(c.source), c.line) << qPrintable(c.source);
    EXPECT_EQ(LinuxScripts().canSend("com.apple.mail").kind, platform::ScriptPermission::other);
}

TEST(LinuxOsInfo, FullNameIsTheGecosFieldUpToTheFirstComma)
{
    EXPECT_EQ(LinuxOsInfo::fullNameFromGecos("Ann Example,,,"), "Ann Example");
    EXPECT_EQ(LinuxOsInfo::fullNameFromGecos("Ann Example,Room 4,555"), "Ann Example");
    EXPECT_EQ(LinuxOsInfo::fullNameFromGecos(""), "");
    LinuxOsInfo os;
    EXPECT_EQ(os.productName(), "Linux");
    EXPECT_EQ(os.majorVersion(), 14);
    // The name differs from machine to machine, so only its presence can be checked.
    EXPECT_FALSE(os.hostName().isEmpty());
}

// The rows fix the reading rules: quotes of either kind are stripped, escaped quotes inside double
// quotes are unescaped, the last of repeated assignments wins, and a last line needs no newline. A
// missing key and an empty value both give an empty name.
TEST(LinuxOsInfo, ThePrettyHostNameIsReadFromMachineInfoAsHostnamedWritesIt)
{
    // Where hostnamed does not run, its file still names the machine as its owner calls it.
    const struct {
        QByteArray file;
        QString name;
    } cases[] = {
        {"PRETTY_HOSTNAME=Studio\n", "Studio"},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ann's \\\"Work\\\" Laptop\"\nDEPLOYMENT=home\n", "Ann's \"Work\" Laptop"},
        {"PRETTY_HOSTNAME='Bench 2'\n", "Bench 2"},
        {"PRETTY_HOSTNAME=Old\nPRETTY_HOSTNAME=New\n", "New"},
        {"PRETTY_HOSTNAME=\"\u00c9milie\u2019s PC\"", QString::fromUtf8("\u00c9milie\u2019s PC")},
        {"ICON_NAME=computer-laptop\n", ""},
        {"PRETTY_HOSTNAME=\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxOsInfo::prettyHostnameIn(c.file), c.name) << c.file.constData();
}

TEST(LinuxSounds, ThePopIsAShortMonoWave)
{
    const QByteArray wav = LinuxSounds::popWave();
    // The header takes 44 bytes; without at least one byte beyond it, the reads and the sample
    // count below would mean nothing.
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.mid(36, 4), "data");
    // 44.1 kHz, 16 bits, about 80 ms, and it is not silence.
    const qsizetype samples = (wav.size() - 44) / 2;
    // At two bytes a sample, 0.083 s is about 3660 samples, and the tolerance allows roughly 3220
    // to 4100.
    EXPECT_NEAR(samples / 44100.0, 0.083, 0.01);
    const auto* pcm = reinterpret_cast<const qint16*>(wav.constData() + 44);
    qint16 peak = 0;
    for (qsizetype i = 0; i < samples; ++i)
        peak = std::max<qint16>(peak, qint16(std::abs(pcm[i])));
    EXPECT_GT(peak, 5000);
}

TEST(LinuxOpener, KnowsOnceOffTheGuiThreadWhetherTheMailProgramAttachesALinksFile)
{
    // By the desktop file's name: the mail programs that take a mailto: link's "attach" item.
    const struct {
        const char* desktopFile;
        bool attaches;
    } programs[] = {
        {"org.gnome.Evolution.desktop", true},
        {"evolution.desktop", true},
        {"org.kde.kmail2.desktop", true},
        {"claws-mail.desktop", true},
        {"thunderbird.desktop", false},
        {"org.gnome.Geary.desktop", false},
        {"/usr/share/applications/evolution-ish/thunderbird.desktop", false},
        {"", false},
    };
    // Only the file name decides, not the folders before it: a thunderbird.desktop under a folder
    // called evolution-ish still does not attach. An empty name, meaning no mail program, does not
    // attach either.
    for (const auto& p : programs)
        EXPECT_EQ(LinuxOpener::attachesFromLinks(p.desktopFile), p.attaches) << p.desktopFile;

    // The program is asked for once, on the pool; until it answers the mail names its log.
    QThreadPool pool;
    QSemaphore answer;
    std::atomic<int> asked{0};
    std::atomic<bool> onGuiThread{false};
    LinuxOpener opener([](const QString&) { return false; }, &pool,
                       [&] {
                           ++asked;
                           onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                           answer.acquire();
                           return QStringLiteral("org.kde.kmail2.desktop");
                       });
    // The lookup is still held on the semaphore, so the answer is "not known yet", which callers
    // must tell apart from a plain no.
    EXPECT_EQ(opener.mailAttaches(), std::nullopt);
    answer.release();
    pool.waitForDone();
    EXPECT_EQ(opener.mailAttaches(), true);
    EXPECT_EQ(opener.mailAttaches(), true);
    // Two reads after the answer, and one before it, cost a single lookup.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(onGuiThread);
}

TEST(LinuxOpener, TheMailProgramIsTheOneTheDesktopNamesForMailtoLinks)
{
    for (const auto& [file, attaches] :
         {std::pair{"org.gnome.Evolution.desktop", true}, std::pair{"thunderbird.desktop", false}}) {
        QTemporaryDir dir;
        // The desktop must be set up before the opener is built, because the lookup starts with
        // the opener.
        support::MailDesktop desktop(dir.path(), file);
        ASSERT_TRUE(desktop.ok());
        EXPECT_EQ(LinuxOpener::defaultHandler("mailto"), file);
        QThreadPool pool;
        LinuxOpener opener([](const QString&) { return false; }, &pool);
        pool.waitForDone();
        EXPECT_EQ(opener.mailAttaches(), attaches) << file;
    }
    // A scheme nothing takes has no handler.
    EXPECT_EQ(LinuxOpener::defaultHandler("x-zephle-nothing"), "");
}
