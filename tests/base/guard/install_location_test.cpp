/*
 * Exercises moving a running app bundle into the applications folder, and the question asked when
 * another build is running as well. The file work, copyTree and install, runs on real files in
 * temporary folders, with the copier and the trasher passed in so that a test can make either one
 * fail. The checks above it take an InstallDeps filled in by Launch, whose simulated dialogs,
 * workspace and processes record what was asked and done. InstallChecks::run tries the move first
 * and goes on to the other-build check only if the app is not ending.
 */
#include "base/guard/install_location.h"
#include "platform/bundle.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/sim/sim_workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using InstallLocation::copyTree;
using InstallLocation::install;

namespace {

// Makes the parent folders itself, so a caller can name a deep path straight away. ASSERT_TRUE
// leaves only this helper, not the calling test, though the failure is still recorded. The mode is
// set last and explicitly, so it does not depend on the process's umask.
void writeFile(const QString& path, const QByteArray& content,
               QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
    f.close();
    f.setPermissions(perms);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one and shows up readably in a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A small bundle: an executable, its Info.json, a hidden file and a relative link.
void makeBundle(const QString& root, const QByteArray& version)
{
    // The group's execute bit is there for the test that modes survive a copy. The version goes
    // into several files; the tests mostly read .hidden to tell an old bundle from a new one.
    writeFile(root + "/bin/zephle", "#!/bin/sh\necho " + version + "\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    writeFile(root + "/Resources/Info.json", "{\"CFBundleVersion\": \"" + version + "\"}");
    writeFile(root + "/Resources/.hidden", version);
    // A relative target is resolved from the folder that holds the link, so in a copied bundle it
    // has to lead to the copy's own Info.json.
    ASSERT_EQ(::symlink("Resources/Info.json", QFile::encodeName(root + "/Info.json").constData()), 0);
}

// Every entry under a folder, for "nothing else was left behind".
QStringList entries(const QString& folder)
{
    QStringList out;
    // Lists the folder's direct entries and does not descend. Hidden and System bring in dot files
    // and special files, so a partial copy left under a hidden name would be seen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        out << QFileInfo(it.next()).fileName();
    // The iterator promises no order, so the names are sorted before a test compares them.
    out.sort();
    return out;
}

// A Trash that is a plain folder the test can look into.
struct Trash {
    // With a refusal given, the trasher returns that text on each call and moves nothing.
    explicit Trash(QString f, std::optional<QString> refusal = std::nullopt)
        : folder(std::move(f)), refuse(std::move(refusal))
    {
    }
    QString folder;
    QStringList trashed;
    std::optional<QString> refuse;
    InstallLocation::Trasher trasher()
    {
        // The callable keeps a pointer to this Trash, which must therefore outlive it and stay
        // where it is. Success is nullopt, with the item's new path written through "in", so the
        // caller has to pass a valid pointer.
        return [this](const QString& path, QString* in) -> std::optional<QString> {
            if (refuse)
                return refuse;
            QDir().mkpath(folder);
            // The number of items so far is added to the name, so bundles of the same name do not
            // collide: the first Zephle.app becomes Zephle.app.0, the next Zephle.app.1. The
            // rename works because the trash folder lies in the same temporary folder as the
            // bundle.
            const QString to = folder + "/" + QFileInfo(path).fileName() + "." + QString::number(trashed.size());
            if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(to).constData()) != 0)
                return QStringLiteral("rename failed");
            trashed << to;
            *in = to;
            return std::nullopt;
        };
    }
};

} // namespace

TEST(InstallLocation, WhichPathsAreOfferedTheMove)
{
    // The decision rests on the text of the path; these places need not exist. "/Volumes/" counts
    // only at the very start, so a Volumes folder further down, the longer name VolumesX and a
    // relative path are left alone. "/AppTranslocation/" counts further in, but needs its closing
    // slash.
    const struct {
        const char* path;
        bool move;
    } cases[] = {
        {"/Applications/Zephle.app", false},
        {"/opt/Zephle", false},
        {"/Volumes/Zephle/Zephle.app", true},
        {"/Volumes/External Drive/Apps/Zephle.app", true}, // not only disk images
        {"/private/var/folders/x1/T/AppTranslocation/5C2A-11/d/Zephle.app", true},
        {"/home/ann/Volumes/Zephle.app", false},
        {"/VolumesX/Zephle.app", false},
        {"Volumes/Zephle.app", false},
        {"/home/ann/AppTranslocation", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallLocation::needsMove(QString::fromLatin1(c.path)), c.move) << c.path;
}

TEST(InstallLocation, DestinationKeepsTheFolderName)
{
    EXPECT_EQ(InstallLocation::destinationFor("/Volumes/Zephle/Zephle Beta.app", "/Applications"),
              "/Applications/Zephle Beta.app");
    // The trailing slash must not count: the text after it is empty, and the bundle would lose its
    // name.
    EXPECT_EQ(InstallLocation::destinationFor("/x/AppTranslocation/A/d/Zephle.app/", "/opt"), "/opt/Zephle.app");
}

TEST(InstallLocation, CopyTreeKeepsModesHiddenFilesAndLinks)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("src"), "2");
    // An empty optional is success; otherwise it holds the error text.
    ASSERT_FALSE(copyTree(dir.filePath("src"), dir.filePath("dst")).has_value());
    EXPECT_EQ(readFile(dir.filePath("dst/bin/zephle")), "#!/bin/sh\necho 2\n");
    // The mask keeps just the execute bits, which a copy that only rewrites the content would
    // lose.
    EXPECT_EQ(QFileInfo(dir.filePath("dst/bin/zephle")).permissions() & (QFile::ExeOwner | QFile::ExeGroup),
              QFile::ExeOwner | QFile::ExeGroup);
    EXPECT_EQ(readFile(dir.filePath("dst/Resources/.hidden")), "2");
    // The link stays a relative link, pointing inside the copy.
    const QFileInfo link(dir.filePath("dst/Info.json"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), dir.filePath("dst/Resources/Info.json"));
}

TEST(InstallLocation, CopyTreeRefusesSpecialFiles)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("src"), "2");
    // Opening a FIFO to read waits until someone writes to it, so copyTree has to recognise it by
    // its type and not try to copy its content.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("src/Resources/pipe")).constData(), 0600), 0);
    const auto err = copyTree(dir.filePath("src"), dir.filePath("dst"));
    ASSERT_TRUE(err.has_value());
    // The message has to name the entry that stopped the copy.
    EXPECT_TRUE(err->contains("pipe"));
}

TEST(InstallLocation, InstallReplacesAnOlderCopy)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("image/Zephle.app"), "2");
    makeBundle(dir.filePath("apps/Zephle.app"), "1");
    Trash trash{dir.filePath("trash")};
    ASSERT_FALSE(install(dir.filePath("image/Zephle.app"), dir.filePath("apps/Zephle.app"), copyTree, trash.trasher()));
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/Resources/.hidden")), "2");
    ASSERT_EQ(trash.trashed.size(), 1);
    // The replaced bundle is moved to the trash with its content, not deleted, so the user can
    // still get version 1 back.
    EXPECT_EQ(readFile(trash.trashed[0] + "/Resources/.hidden"), "1");
    EXPECT_EQ(entries(dir.filePath("apps")), QStringList{"Zephle.app"}); // no partial copy left
    // The source is left as it was.
    EXPECT_EQ(readFile(dir.filePath("image/Zephle.app/Resources/.hidden")), "2");
}

TEST(InstallLocation, InstallIntoAnEmptyPlaceTrashesNothing)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("image/Zephle.app"), "2");
    // The applications folder is there but holds no bundle, so there is nothing to put in the
    // trash.
    QDir().mkpath(dir.filePath("apps"));
    Trash trash{dir.filePath("trash")};
    ASSERT_FALSE(install(dir.filePath("image/Zephle.app"), dir.filePath("apps/Zephle.app"), copyTree, trash.trasher()));
    EXPECT_TRUE(trash.trashed.isEmpty());
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/bin/zephle")), "#!/bin/sh\necho 2\n");
}

TEST(InstallLocation, AFailingCopyLeavesTheWorkingCopyIntact)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("image/Zephle.app"), "2");
    makeBundle(dir.filePath("apps/Zephle.app"), "1");
    Trash trash{dir.filePath("trash")};
    // The disk fills up half-way: part of the new copy is written, then the copy fails.
    const InstallLocation::Copier diskFull = [](const QString& from, const QString& to) -> std::optional<QString> {
        QDir().mkpath(to + "/bin");
        // Leaves a real fragment behind before failing, so install has something to clean up. Had
        // it been written straight over the working copy, bin/zephle would no longer print version
        // 1.
        QFile::copy(from + "/bin/zephle", to + "/bin/zephle");
        return QStringLiteral("No space left on device");
    };
    const auto err
        = install(dir.filePath("image/Zephle.app"), dir.filePath("apps/Zephle.app"), diskFull, trash.trasher());
    EXPECT_EQ(err, QStringLiteral("No space left on device"));
    // The new copy must be complete before the old one is touched. Trashing first would leave the
    // user with no working copy once the disk is full.
    EXPECT_TRUE(trash.trashed.isEmpty());
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/Resources/.hidden")), "1");
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/bin/zephle")), "#!/bin/sh\necho 1\n");
    EXPECT_EQ(entries(dir.filePath("apps")), QStringList{"Zephle.app"});
}

TEST(InstallLocation, ARealCopyFailureLeavesTheWorkingCopyIntact)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("image/Zephle.app"), "2");
    // Here copyTree fails by itself, on a FIFO inside the source. If entries are taken in name
    // order, zz-pipe comes last and the ordinary files have already been copied by then.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("image/Zephle.app/zz-pipe")).constData(), 0600), 0);
    makeBundle(dir.filePath("apps/Zephle.app"), "1");
    Trash trash{dir.filePath("trash")};
    EXPECT_TRUE(install(dir.filePath("image/Zephle.app"), dir.filePath("apps/Zephle.app"), copyTree, trash.trasher()));
    EXPECT_TRUE(trash.trashed.isEmpty());
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/Resources/.hidden")), "1");
    EXPECT_EQ(entries(dir.filePath("apps")), QStringList{"Zephle.app"});
}

TEST(InstallLocation, ARefusedTrashLeavesTheWorkingCopyIntact)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("image/Zephle.app"), "2");
    makeBundle(dir.filePath("apps/Zephle.app"), "1");
    // This time the copy succeeds and the step after it fails. The finished new copy then has to
    // be removed again, and the trasher's own message is what install returns.
    Trash trash{dir.filePath("trash"), QStringLiteral("The Trash is not available")};
    EXPECT_EQ(install(dir.filePath("image/Zephle.app"), dir.filePath("apps/Zephle.app"), copyTree, trash.trasher()),
              QStringLiteral("The Trash is not available"));
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/Resources/.hidden")), "1");
    EXPECT_EQ(entries(dir.filePath("apps")), QStringList{"Zephle.app"});
}

TEST(InstallLocation, TheDesktopTrashTakesTheOlderCopy)
{
    QTemporaryDir dir;
    makeBundle(dir.filePath("image/Zephle.app"), "2");
    makeBundle(dir.filePath("apps/Zephle.app"), "1");
    // Leaves out the copier and the trasher, so install uses its defaults. The test sees only that
    // the old bundle has left the apps folder, not where it went.
    ASSERT_FALSE(install(dir.filePath("image/Zephle.app"), dir.filePath("apps/Zephle.app")));
    EXPECT_EQ(readFile(dir.filePath("apps/Zephle.app/Resources/.hidden")), "2");
    EXPECT_EQ(entries(dir.filePath("apps")), QStringList{"Zephle.app"});
}

namespace {

// Notes the executable and reports success without starting anything. The list is mutable because
// relaunch() is const in the interface.
struct RecordingProcesses : platform::Processes {
    mutable QStringList relaunched;
    bool relaunch(const QString& executable) const override
    {
        relaunched << executable;
        return true;
    }
};

// One launch's world: the bundle, the folders, other builds running, and what was done.
struct Launch {
    // Must stay the first member: members are initialised in the order they are declared, and both
    // folders and trash take their paths from this folder.
    QTemporaryDir dir;
    platform::Bundle bundle;
    platform::Folders folders = platform::Folders::under(dir.path());
    platform::sim::SimWorkspace workspace;
    platform::sim::SimDialogs dialogs;
    RecordingProcesses processes;
    Trash trash{dir.filePath("trash")};
    QStringList log, done;

    explicit Launch(const QString& bundlePath = {},
                    const std::optional<QString>& id = QStringLiteral("com.corvane.hobbet"))
    {
        QJsonObject info;
        // With nullopt the key is left out altogether, which gives a bundle without an identifier.
        if (id)
            info["CFBundleIdentifier"] = *id;
        bundle = platform::Bundle::fromInfo(info, bundlePath);
        // Set after fromInfo, whose result replaces the whole bundle. Without a bundle path, the
        // executable sits in a plain build folder.
        bundle.executablePath = bundlePath.isEmpty() ? dir.filePath("build/bin/zephle") : bundlePath + "/bin/zephle";
        QDir().mkpath(folders.applications);
    }
    // A translocated launch: a real folder whose path holds "/AppTranslocation/".
    static std::unique_ptr<Launch> translocated()
    {
        // The launch has to exist before its path can be chosen, since the path lies in its own
        // temporary folder. Its bundle is then replaced by one with that path. Callers get a
        // pointer, so the launch stays at one address while the pointers from deps() are in use.
        auto l = std::make_unique<Launch>();
        const QString path = l->dir.filePath("AppTranslocation/5C2A/d/Zephle.app");
        makeBundle(path, "2");
        l->bundle = platform::Bundle::fromInfo(QJsonObject{{"CFBundleIdentifier", "com.corvane.hobbet"}}, path);
        l->bundle.executablePath = path + "/bin/zephle";
        return l;
    }
    // Starts nothing: the app is only listed in the simulated workspace, so call this before the
    // check that looks there.
    void runs(const QString& id, qint64 pid)
    {
        platform::RunningApp app;
        app.pid = pid;
        app.bundleId = id;
        workspace.add(app);
    }
    // The result points into this launch, which must outlive it. Ending the app or quitting
    // another copy only adds a line to done, so a test can compare what would have happened. The
    // copier is left as InstallDeps has it, and a test may replace it before running a check.
    InstallDeps deps(Flavor edition = Flavor::hobbet)
    {
        InstallDeps d;
        d.bundle = &bundle;
        d.folders = &folders;
        d.workspace = &workspace;
        d.processes = &processes;
        d.dialogs = &dialogs;
        d.edition = edition;
        // The list of builds to look for follows the edition, so the two must be set together.
        d.builds = Flavor::builds(edition);
        d.appName = [] { return QStringLiteral("Zephle"); };
        d.personaName = [] { return QStringLiteral("Wren"); };
        d.log = [this](const QString& line) { log << line; };
        d.terminate = [this] { done << "terminate"; };
        d.quitOther = [this](const platform::RunningApp& app) { done << "quit " + QString::number(app.pid); };
        d.trasher = trash.trasher();
        return d;
    }
};

} // namespace

TEST(MoveToApplications, InstalledCopyIsNotAsked)
{
    Launch l(QStringLiteral("/opt/Zephle.app"));
    // False means that nothing was moved and the launch goes on.
    EXPECT_FALSE(MoveToApplications::check(l.deps()));
    EXPECT_TRUE(l.dialogs.shown().isEmpty());
    // A bare build tree has no bundle at all.
    Launch bare;
    EXPECT_FALSE(MoveToApplications::check(bare.deps()));
    EXPECT_TRUE(bare.dialogs.shown().isEmpty());
}

TEST(MoveToApplications, NotNowChangesNothing)
{
    auto l = Launch::translocated();
    // The first argument picks the alert, here the one whose message begins with "Move "; the
    // second is the button to press.
    l->dialogs.answer("Move ", "Not Now");
    l->runs("dev.zephle-lab.Zephle", 4200);
    InstallChecks::run(l->deps());
    ASSERT_EQ(l->dialogs.shown().size(), 2); // the second check still runs
    const platform::Alert& a = l->dialogs.shown()[0].alert;
    EXPECT_EQ(a.message, "Move Zephle to Applications?");
    EXPECT_EQ(a.informative,
              "It's running from the disk image. In Applications it keeps its permissions and its place in Launchpad.");
    EXPECT_EQ(a.buttons, (QStringList{"Move to Applications", "Not Now"}));
    EXPECT_TRUE(a.activate);
    EXPECT_EQ(entries(l->folders.applications), QStringList{});
    EXPECT_TRUE(l->log.isEmpty());
    // Declining must leave no trace: no file in the applications folder, no log line and no second
    // process.
    EXPECT_TRUE(l->processes.relaunched.isEmpty());
}

TEST(MoveToApplications, MoveCopiesRelaunchesAndEnds)
{
    auto l = Launch::translocated();
    makeBundle(l->folders.applications + "/Zephle.app", "1");
    l->dialogs.answer("Move ", "Move to Applications");
    l->runs("dev.zephle-lab.Zephle", 4200);
    InstallChecks::run(l->deps());

    const QString dest = l->folders.applications + "/Zephle.app";
    EXPECT_EQ(readFile(dest + "/Resources/.hidden"), "2");
    EXPECT_EQ(l->trash.trashed.size(), 1);
    EXPECT_EQ(l->log, QStringList{"moved to " + dest});
    // The executable has to be the one inside the new copy. Starting the translocated path again
    // would only bring back the same question.
    EXPECT_EQ(l->processes.relaunched, QStringList{dest + "/bin/zephle"});
    EXPECT_EQ(l->done, QStringList{"terminate"});
    // The application is ending: the other-build question is not asked.
    EXPECT_EQ(l->dialogs.shown().size(), 1);
    // The translocated copy is left in place.
    EXPECT_TRUE(QFileInfo::exists(*l->bundle.path + "/bin/zephle"));
}

TEST(MoveToApplications, FailureExplainsAndKeepsRunning)
{
    auto l = Launch::translocated();
    makeBundle(l->folders.applications + "/Zephle.app", "1");
    l->dialogs.answer("Move ", "Move to Applications");
    InstallDeps d = l->deps();
    // Fails at once and writes nothing, so the older bundle in the applications folder has to come
    // through unchanged.
    d.copier = [](const QString&, const QString&) -> std::optional<QString> {
        return QStringLiteral("No space left on device");
    };
    EXPECT_FALSE(MoveToApplications::check(d));
    ASSERT_EQ(l->dialogs.shown().size(), 2);
    // Entry 0 is the question itself; entry 1 is the explanation that follows the failure, with
    // the copier's message in brackets at its end.
    const platform::Alert& a = l->dialogs.shown()[1].alert;
    EXPECT_EQ(a.message, "Couldn't move it");
    EXPECT_EQ(a.informative, "Drag Zephle from the disk image to the Applications folder, then open it from there. "
                             "(No space left on device)");
    EXPECT_TRUE(a.buttons.isEmpty()); // the platform's one confirming button
    EXPECT_EQ(readFile(l->folders.applications + "/Zephle.app/Resources/.hidden"), "1");
    EXPECT_TRUE(l->log.isEmpty());
    EXPECT_TRUE(l->done.isEmpty());
    EXPECT_TRUE(l->processes.relaunched.isEmpty());
}

TEST(OtherBuild, AlertForTheFirstOtherCopy)
{
    // Which running identifiers count as another copy depends on our edition. The team edition is
    // warned about the full release and about its own old identifier. With no identifier of our
    // own there is nothing to leave out, so even our edition's release identifier counts as
    // another copy.
    const struct {
        const char* name;
        Flavor edition;
        std::optional<QString> own;
        QString running;
        QString label;
        // Chooses the expected explanation: true for the one about the screenshot keys and the
        // Telegram bot, false for the one about the highlight keys.
        bool telegram;
    } cases[] = {
        {"release beside the dev build", Flavor::hobbet, QStringLiteral("com.corvane.hobbet"), "dev.zephle-lab.Zephle",
         "Hobbet Dev", true},
        {"public edition's dev build", Flavor::mossby, QStringLiteral("com.corvane.mossby"), "dev.corvane.mossby",
         "Mossby Dev", false},
        {"team edition beside the full release", Flavor::lumora, QStringLiteral("com.ferngate.lumora"),
         "com.corvane.hobbet", "Hobbet", true},
        {"team edition's old identifier", Flavor::lumora, QStringLiteral("com.ferngate.lumora"), "com.corvane.lumora",
         "Lumora (old ID)", true},
        {"no identifier of our own", Flavor::hobbet, std::nullopt, "com.corvane.hobbet", "Hobbet", true},
    };
    for (const auto& c : cases) {
        // Puts the row's name into each failure below. A failed ASSERT_EQ ends the whole test, so
        // the rows after it would not run.
        SCOPED_TRACE(c.name);
        Launch l({}, c.own);
        l.runs(c.running, 4300);
        OtherBuild::check(l.deps(c.edition));
        ASSERT_EQ(l.dialogs.shown().size(), 1);
        const platform::Alert& a = l.dialogs.shown()[0].alert;
        EXPECT_EQ(a.message, c.label + " is also running");
        EXPECT_EQ(a.informative, c.telegram
                                     ? QStringLiteral("Two copies fight over the screenshot keys and Wren's Telegram "
                                                      "bot, so neither works well. Keep one running.")
                                     : QStringLiteral("Two copies fight over the highlight keys, so neither works "
                                                      "well. Keep one running."));
        // The label goes into the button as well as the message, so the user can tell which of the
        // two copies each button would quit.
        EXPECT_EQ(a.buttons, (QStringList{"Quit " + c.label, "Quit Zephle", "Keep Both"}));
        EXPECT_TRUE(a.activate);
        EXPECT_TRUE(l.done.isEmpty()); // "Keep Both", the simulation's unanswered choice
    }
}

TEST(OtherBuild, ButtonsQuitTheRightCopy)
{
    const struct {
        const char* button;
        QStringList done;
    } cases[] = {
        {"Quit Hobbet Dev", {"quit 4300"}},
        {"Quit Zephle", {"terminate"}},
        {"Keep Both", {}},
    };
    for (const auto& c : cases) {
        // A new launch for each row, so that done starts empty and no earlier answer is left over.
        Launch l;
        l.runs("dev.zephle-lab.Zephle", 4300);
        l.runs("dev.zephle-lab.Zephle", 4301); // the first running one is the other copy
        l.dialogs.answer("Hobbet Dev", c.button);
        OtherBuild::check(l.deps());
        // Quitting the other copy must reach 4300 and leave 4301 alone, and must not end our own
        // process. "Quit Zephle" does the opposite.
        EXPECT_EQ(l.done, c.done) << c.button;
    }
}

TEST(OtherBuild, OnlyOurOwnIdentifierRunningAsksNothing)
{
    Launch l;
    // The workspace can list the launching app too, so its own identifier has to be passed over or
    // each launch would warn about itself.
    l.runs("com.corvane.hobbet", 4400);
    l.runs("com.corvane.mossby", 4401); // another edition line is no rival
    OtherBuild::check(l.deps());
    EXPECT_TRUE(l.dialogs.shown().isEmpty());
}
