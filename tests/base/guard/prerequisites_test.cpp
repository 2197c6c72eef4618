#include "base/guard/prerequisites.h"
#include "base/shell/zephle.h"
#include "platform/processes.h"
#include "platform/sim/sim_dialogs.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Setup::Need;

namespace {

const QString claudeCmd = QStringLiteral("curl -fsSL https://claude.ai/install.sh | bash");
const QString uvCmd = QStringLiteral("curl -LsSf https://astral.sh/uv/install.sh | sh");

// The engine's search path, in its order, with every folder moved under a temporary root.
struct Folders {
    QTemporaryDir root;
    QStringList dirs;
    QString path;
    Folders()
    {
        const QString home = root.path() + "/home";
        for (const QString& d : Zephle::pathFor(home).split(':')) {
            const QString moved = d.startsWith(home) ? d : root.path() + d;
            QDir().mkpath(moved);
            dirs << moved;
        }
        path = dirs.join(':');
    }
    // dirs: 0 ~/.local/bin, 1 /opt/homebrew/bin, 2 /usr/local/bin, 3 /usr/bin, 4 /bin
    QString put(int dir, const QString& name, bool executable = true) const
    {
        const QString file = dirs[dir] + "/" + name;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                          | QFile::ExeOther
                                    : QFile::ReadOwner | QFile::WriteOwner);
        return file;
    }
};

struct FakeTools : platform::Processes {
    bool installed = true;
    mutable int probes = 0;
    mutable int installerStarts = 0;
    bool developerToolsInstalled() const override
    {
        ++probes;
        return installed;
    }
    bool installDeveloperTools() const override
    {
        ++installerStarts;
        return true;
    }
};

struct Check {
    Folders folders;
    FakeTools tools;
    platform::sim::SimDialogs dialogs;
    QStringList copied;
    int backgroundHops = 0, mainHops = 0;
    bool neuralVoice = true; // the one feature here that runs through uv

    Setup::Deps deps(Flavor edition)
    {
        Setup::Deps d;
        d.edition = edition;
        d.searchPath = folders.path;
        d.appName = [] { return QStringLiteral("Zephle"); };
        d.personaName = [] { return QStringLiteral("Wren"); };
        d.uvUsers = [this](const QString& persona) {
            return neuralVoice ? QStringList{persona + "'s neural voice"} : QStringList();
        };
        d.processes = &tools;
        d.dialogs = &dialogs;
        d.copyText = [this](const QString& t) { copied << t; };
        d.offMain = [this](std::function<void()> w) {
            ++backgroundHops;
            w();
        };
        d.onMain = [this](std::function<void()> w) {
            ++mainHops;
            w();
        };
        return d;
    }
};

} // namespace

TEST(SetupFound, LooksThroughTheSearchPathInOrder)
{
    Folders f;
    EXPECT_FALSE(Setup::found("claude", f.path));
    f.put(1, "claude"); // /opt/homebrew/bin only
    EXPECT_TRUE(Setup::found("claude", f.path));
    f.put(0, "uv"); // ~/.local/bin only
    EXPECT_TRUE(Setup::found("uv", f.path));
    EXPECT_FALSE(Setup::found("claud", f.path));
}

TEST(SetupFound, SkipsWhatIsNotAnExecutableFile)
{
    Folders f;
    f.put(0, "claude", false);
    EXPECT_FALSE(Setup::found("claude", f.path));
    QDir().mkpath(f.dirs[2] + "/claude"); // a folder by that name
    EXPECT_FALSE(Setup::found("claude", f.path));
    f.put(4, "claude"); // the last folder has the real one
    EXPECT_TRUE(Setup::found("claude", f.path));
}

TEST(SetupFound, OnlyTheSearchPathCounts)
{
    Folders f;
    // Somewhere a login shell's PATH might reach, but not on the list.
    QTemporaryDir elsewhere;
    QFile exe(elsewhere.filePath("claude"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(Setup::found("claude", f.path));
    // Empty pieces are dropped, not read as the working folder.
    EXPECT_FALSE(Setup::found("claude", "::" + f.path + ":"));
    EXPECT_TRUE(Setup::found("claude", "::" + elsewhere.path() + "::"));
}

TEST(SetupNeeds, ProbesInTheirFixedOrder)
{
    QStringList asked;
    Setup::Probe p;
    p.found = [&](const QString& program) {
        asked << program;
        return false;
    };
    p.appleTools = [&] {
        asked << "xcode-select -p";
        return false;
    };
    const QList<Need> all = Setup::needs(p, {"Wren's neural voice"}, "Zephle");
    // The developer tools are probed even though claude is already missing.
    EXPECT_EQ(asked, (QStringList{"claude", "xcode-select -p", "uv"}));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], (Need{"Claude Code", "Zephle runs your own Claude", claudeCmd}));
    EXPECT_EQ(all[1], (Need{"Apple's Command Line Tools (Python 3)", "Zephle's engine is a Python script",
                            "xcode-select --install"}));
    EXPECT_EQ(all[2], (Need{"uv", "Wren's neural voice uses it", uvCmd}));
    // Each feature that runs through uv is named.
    EXPECT_EQ(Setup::needs(p, {"Wren's neural voice", "Telegram voice notes"}, "Zephle")[2].why,
              "Wren's neural voice and Telegram voice notes use it");

    asked.clear();
    Setup::needs(p, {}, "Zephle");
    EXPECT_EQ(asked, (QStringList{"claude", "xcode-select -p"}));
}

TEST(SetupNeeds, UvIsLookedForWhereTheEditionHasVoice)
{
    EXPECT_TRUE(Setup::wantsUv(Flavor::hobbet));
    EXPECT_TRUE(Setup::wantsUv(Flavor::lumora));
    EXPECT_FALSE(Setup::wantsUv(Flavor::mossby));
}

TEST(SetupNeeds, UvOnlyWhereAFeatureThatUsesItIsOn)
{
    // The system voices speak without uv: with no neural voice installed nothing asks for it.
    for (bool neural : {false, true}) {
        Check check;
        check.neuralVoice = neural;
        check.folders.put(3, "claude");
        Setup::check(check.deps(Flavor::hobbet));
        if (!neural) {
            EXPECT_TRUE(check.dialogs.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(check.dialogs.shown().size(), 1);
        EXPECT_TRUE(check.dialogs.shown()[0].alert.informative.contains("uv: Wren's neural voice uses it."));
    }
    // An edition without voice never asks, whatever is installed.
    Check check;
    check.folders.put(3, "claude");
    Setup::check(check.deps(Flavor::mossby));
    EXPECT_TRUE(check.dialogs.shown().isEmpty());
}

TEST(SetupCheck, ClaudeIsFoundTheWayALaunchFindsIt)
{
    // Not in the fixed folders, but where the launch's own search finds it (the inherited PATH,
    // the login shell): no alert.
    Check check;
    check.folders.put(0, "uv");
    Setup::Deps d = check.deps(Flavor::hobbet);
    int asked = 0;
    d.claudeFound = [&] {
        ++asked;
        return true;
    };
    Setup::check(d);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(check.dialogs.shown().isEmpty());
    d.claudeFound = [] { return false; };
    Setup::check(d);
    ASSERT_EQ(check.dialogs.shown().size(), 1);
    EXPECT_TRUE(check.dialogs.shown()[0].alert.informative.contains("Claude Code"));
}

namespace {
// Alerts that stay up until taken down, as the windowed app's are.
struct StandingDialogs : platform::Dialogs {
    QList<platform::Alert> up;
    int takenDown = 0;
    std::function<void(int)> answer;
    int alert(const platform::Alert&) override { return -1; }
    std::function<void()> show(const platform::Alert& a, std::function<void(int)> answered) override
    {
        up.append(a);
        answer = std::move(answered);
        return [this] {
            ++takenDown;
            up.removeFirst();
        };
    }
};
} // namespace

TEST(SetupCheck, AStandingAlertIsReplacedOrTakenDownByTheNextCheck)
{
    Check check;
    StandingDialogs standing;
    Setup::Deps d = check.deps(Flavor::hobbet);
    d.dialogs = &standing;
    Setup::check(d); // claude and uv missing
    ASSERT_EQ(standing.up.size(), 1);
    EXPECT_TRUE(standing.up[0].informative.contains("Claude Code"));

    // Reopened after installing claude: the alert is replaced, never doubled.
    check.folders.put(3, "claude");
    Setup::check(d);
    ASSERT_EQ(standing.up.size(), 1);
    EXPECT_EQ(standing.takenDown, 1);
    EXPECT_FALSE(standing.up[0].informative.contains("Claude Code"));

    // Reopened after installing uv too: nothing is missing and the alert goes.
    check.folders.put(0, "uv");
    Setup::check(d);
    EXPECT_TRUE(standing.up.isEmpty());
    EXPECT_EQ(standing.takenDown, 2);

    // An alert answered by the user is not taken down again by a later check.
    QFile::remove(check.folders.dirs[0] + "/uv");
    Setup::check(d);
    ASSERT_EQ(standing.up.size(), 1);
    standing.answer(1); // "Later"
    standing.up.clear();
    check.folders.put(0, "uv");
    Setup::check(d);
    EXPECT_EQ(standing.takenDown, 2);
}

TEST(SetupCheck, AReopenLooksAgainOnlyAtAnAlertThatIsUp)
{
    Check check;
    StandingDialogs standing;
    QStringList log;
    Setup::Deps d = check.deps(Flavor::hobbet);
    d.dialogs = &standing;
    d.log = [&log](const QString& line) { log << line; };
    Setup::check(d); // the launch's one check: claude and uv missing
    ASSERT_EQ(standing.up.size(), 1);

    // Still up at a reopen: looked at again and replaced, never doubled.
    Setup::lookAgain(d);
    EXPECT_EQ(standing.up.size(), 1);
    EXPECT_EQ(standing.takenDown, 1);

    // Answered with "Later": a reopen brings the app forward with no alert over it, though
    // the same things are still missing.
    standing.answer(1);
    standing.up.clear();
    Setup::lookAgain(d);
    Setup::lookAgain(d);
    EXPECT_TRUE(standing.up.isEmpty());
    EXPECT_EQ(standing.takenDown, 1);
    EXPECT_EQ(log.count("prerequisites: no alert up, nothing looked at again"), 2) << log.join('\n').toStdString();
}

// What opens after the start waits for the alert: while the probes run, while the alert is up,
// and it follows the answer; a check that finds everything lets it go at once.
TEST(SetupCheck, WhatWaitsForTheAlertFollowsItsAnswer)
{
    Check check;
    StandingDialogs standing;
    Setup::Deps d = check.deps(Flavor::hobbet);
    d.dialogs = &standing;
    std::function<void()> probe;
    d.offMain = [&probe](std::function<void()> w) { probe = std::move(w); };
    QStringList order;
    Setup::check(d); // claude and uv missing; the probe has not run yet
    ASSERT_TRUE(probe);
    EXPECT_TRUE(Setup::holding());
    Setup::afterAlert([&] { order << "welcome"; });
    EXPECT_TRUE(order.isEmpty()) << "the welcome came before the alert";
    probe();
    ASSERT_EQ(standing.up.size(), 1);
    EXPECT_TRUE(Setup::claudeMissing());
    EXPECT_TRUE(order.isEmpty()) << "the welcome opened over the alert";
    Setup::afterAlert([&] { order << "second"; });
    order << "answered";
    standing.answer(1); // "Later"
    standing.up.clear();
    EXPECT_EQ(order, (QStringList{"answered", "welcome", "second"}));
    EXPECT_FALSE(Setup::holding());
    Setup::afterAlert([&] { order << "now"; });
    EXPECT_EQ(order.last(), "now");

    // Everything installed: no alert, and what waited goes on as the probe ends.
    order.clear();
    check.folders.put(3, "claude");
    check.folders.put(0, "uv");
    Setup::check(d);
    Setup::afterAlert([&] { order << "welcome"; });
    EXPECT_TRUE(order.isEmpty());
    probe();
    EXPECT_TRUE(standing.up.isEmpty());
    EXPECT_EQ(order, QStringList{"welcome"});
    EXPECT_FALSE(Setup::claudeMissing());
}

TEST(SetupInstallers, AddressesAreBuiltInHttps)
{
    for (const char* address : {Setup::claudeInstaller, Setup::uvInstaller})
        EXPECT_TRUE(QString::fromLatin1(address).startsWith("https://")) << address;
    EXPECT_EQ(Setup::claudeInstallCommand(), claudeCmd);
    EXPECT_EQ(Setup::uvInstallCommand(), uvCmd);
}

TEST(SetupCheck, AlertForEachMissingSet)
{
    const QString claudeBlock = QStringLiteral("\u2022 Claude Code: Zephle runs your own Claude.\n   ") + claudeCmd;
    const QString toolsBlock = QStringLiteral(
        "\u2022 Apple's Command Line Tools (Python 3): Zephle's engine is a Python script.\n   xcode-select --install");
    const QString uvBlock = QStringLiteral("\u2022 uv: Wren's neural voice uses it.\n   ") + uvCmd;
    const QString reopen = QStringLiteral("\n\nRun the commands in Terminal, then reopen Zephle.");
    const QString publicTail = QStringLiteral(" Highlight and snippets work now, without them.");

    const struct {
        const char* name;
        Flavor edition;
        bool claude, tools, uv; // present
        QString message, informative;
        QStringList buttons;
    } cases[] = {
        {"claude and uv missing",
         Flavor::hobbet,
         false,
         true,
         false,
         "Zephle needs 2 things on this Mac",
         claudeBlock + "\n\n" + uvBlock + reopen,
         {"Copy Commands", "Later"}},
        // Nothing to copy, so no button that would only wipe the clipboard.
        {"only the tools missing",
         Flavor::hobbet,
         true,
         false,
         true,
         "Zephle needs one thing on this Mac",
         toolsBlock + reopen,
         {"Install Apple's Tools", "Later"}},
        {"claude and the tools missing",
         Flavor::hobbet,
         false,
         false,
         true,
         "Zephle needs 2 things on this Mac",
         claudeBlock + "\n\n" + toolsBlock + reopen,
         {"Install Apple's Tools", "Copy Commands", "Later"}},
        {"everything missing",
         Flavor::lumora,
         false,
         false,
         false,
         "Zephle needs 3 things on this Mac",
         claudeBlock + "\n\n" + toolsBlock + "\n\n" + uvBlock + reopen,
         {"Install Apple's Tools", "Copy Commands", "Later"}},
        {"team edition, uv missing",
         Flavor::lumora,
         true,
         true,
         false,
         "Zephle needs one thing on this Mac",
         uvBlock + reopen,
         {"Copy Commands", "Later"}},
        // The public edition never looks for uv.
        {"public edition, claude and uv missing",
         Flavor::mossby,
         false,
         true,
         false,
         "Guide me, Enhance, Claude Commands and History need one thing on this Mac",
         claudeBlock + reopen + publicTail,
         {"Copy Commands", "Later"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Check check;
        if (c.claude)
            check.folders.put(3, "claude");
        if (c.uv)
            check.folders.put(0, "uv");
        check.tools.installed = c.tools;
        Setup::check(check.deps(c.edition));
        EXPECT_EQ(check.backgroundHops, 1);
        EXPECT_EQ(check.tools.probes, 1);
        ASSERT_EQ(check.dialogs.shown().size(), 1);
        const platform::Alert& a = check.dialogs.shown()[0].alert;
        EXPECT_EQ(a.message, c.message);
        EXPECT_EQ(a.informative, c.informative);
        EXPECT_EQ(a.buttons, c.buttons);
        EXPECT_FALSE(a.activate); // the application is not brought forward
        // Unanswered in the simulation means the last button: "Later" does nothing.
        EXPECT_TRUE(check.copied.isEmpty());
        EXPECT_EQ(check.tools.installerStarts, 0);
    }
}

TEST(SetupCheck, NoAlertWhenAllArePresent)
{
    for (Flavor edition : {Flavor::hobbet, Flavor::lumora, Flavor::mossby}) {
        Check check;
        check.folders.put(1, "claude");
        check.folders.put(2, "uv");
        Setup::check(check.deps(edition));
        EXPECT_TRUE(check.dialogs.shown().isEmpty());
        // Handed back once, with nothing to show: what waits for the check goes on then.
        EXPECT_EQ(check.mainHops, 1);
        EXPECT_FALSE(Setup::holding());
        EXPECT_TRUE(check.copied.isEmpty());
    }
}

TEST(SetupCheck, ButtonsDoWhatTheySay)
{
    {
        Check check; // claude and the tools missing, uv present
        check.folders.put(0, "uv");
        check.tools.installed = false;
        check.dialogs.answer("Zephle needs", "Copy Commands");
        Setup::check(check.deps(Flavor::hobbet));
        // Every command but the tools' installer, one per line, no line break at the end.
        EXPECT_EQ(check.copied, QStringList{claudeCmd});
        EXPECT_EQ(check.tools.installerStarts, 0);
    }
    {
        Check check; // everything missing
        check.tools.installed = false;
        check.dialogs.answer("Zephle needs", "Copy Commands");
        Setup::check(check.deps(Flavor::hobbet));
        EXPECT_EQ(check.copied, QStringList{claudeCmd + "\n" + uvCmd});
    }
    {
        Check check;
        check.folders.put(0, "claude");
        check.tools.installed = false;
        check.dialogs.answer("Zephle needs", "Install Apple's Tools");
        Setup::check(check.deps(Flavor::hobbet));
        EXPECT_EQ(check.tools.installerStarts, 1);
        EXPECT_TRUE(check.copied.isEmpty());
    }
}

TEST(SetupCheck, CopyReplacesTheClipboardOnlyWhenAsked)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    const QList<Need> onlyTools{{"Apple's Command Line Tools (Python 3)", "why", "xcode-select --install"}};
    const QList<Need> claude{{"Claude Code", "why", claudeCmd}};

    const struct {
        QList<Need> needs;
        const char* button;
        QString after;
    } cases[] = {
        {claude, "Copy Commands", claudeCmd},
        {claude, "Later", "what the user copied"},
        // Only the tools missing: there is nothing to copy and no button to copy it with.
        {onlyTools, "Copy Commands", "what the user copied"},
        {onlyTools, "Later", "what the user copied"},
    };
    for (const auto& c : cases) {
        clipboard->setText("what the user copied");
        platform::sim::SimDialogs dialogs;
        dialogs.answer("", c.button);
        FakeTools tools;
        Setup::Deps d = Setup::live(); // the real clipboard
        d.dialogs = &dialogs;
        d.processes = &tools;
        Setup::show(c.needs, d);
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(clipboard->text(), c.after) << c.button;
    }
}
