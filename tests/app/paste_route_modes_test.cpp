// The paste route's modes in the real binary: the target check against simulated desktops with
// and without the chat app, the picture labels and the send simulation.
#include "app/app_process.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// Runs the app's diagnostic modes as separate processes and compares their printed lines and exit
// status with exact expectations. The target check gets its desktop from a JSON scene that lists
// running apps, so no chat app has to be installed. Settings are written into the sandbox's home
// before the process starts, as the app reads them from there. Values that differ between runs,
// such as timings, are replaced by a placeholder or matched by shape only.
const QByteArray claudeFront = R"({"scene": 1, "apps": [{"template": "claude", "pid": 4101, "front": true}]})";
// Safari holds the front flag here, so the check has to find the box in an app that is running but
// not in front.
const QByteArray grokBehind = R"({"scene": 1, "apps": [{"template": "grok", "pid": 4201},
    {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": true}]})";
const QByteArray noChatApp = R"({"scene": 1, "apps": [{"template": "browser", "bundle": "com.apple.Safari",
    "name": "Safari", "pid": 4102, "front": true}]})";
} // namespace

TEST(PasteRouteModes, TheTargetCheckPrintsHowAPasteWouldFindTheBox)
{
    const struct {
        const char* name;
        QByteArray scene;
        // Without a further word the check is about Claude. The word "grok" picks Grok Bot and may
        // stand after the flag or before it, as the last case has it.
        QStringList args;
        // The cases expect 0 when the target app is running and 1 when it is not.
        int status;
        QStringList lines; // "<ms>" stands for the search's milliseconds
    } cases[] = {
        {"Claude in front with its box focused",
         claudeFront,
         {"--paste-target-check"},
         0,
         {"focus in Claude: AXTextArea -> its message box: would paste",
          "  prompt box AXTextArea at 160,640 840x110: showing=true; at its middle (0): AXTextArea",
          "finding the box as a paste does: <ms>ms", "message box in its window: AXTextArea"}},
        {"Grok Bot behind Safari: its box is not covered within its own window",
         grokBehind,
         {"--paste-target-check", "grok"},
         0,
         {"focus in Grok Bot: AXTextArea -> its message box: would paste",
          "  prompt box AXTextArea at 160,640 840x110: showing=true; at its middle (0): AXTextArea",
          "finding the box as a paste does: <ms>ms", "message box in its window: AXTextArea"}},
        {"Claude not running", noChatApp, {"--paste-target-check"}, 1, {"Claude isn't running"}},
        {"Grok Bot not running", claudeFront, {"grok", "--paste-target-check"}, 1, {"Grok Bot isn't running"}},
    };
    for (const auto& c : cases) {
        // A new sandbox for each case keeps settings and log lines of one run out of the next.
        AppSandbox box;
        const AppSandbox::Ended e = box.runOn(c.scene, c.args);
        EXPECT_EQ(e.status, c.status) << c.name << "\n" << box.log().constData();
        QString out = QString::fromUtf8(e.out);
        // Only the number after "does: " is replaced, so "does: 12ms" becomes "does: <ms>ms" while
        // the coordinates in the other lines are still compared exactly.
        out.replace(QRegularExpression(QStringLiteral("does: \\d+ms")), QStringLiteral("does: <ms>ms"));
        // The whole output must match, final line break included, so an extra or missing line
        // fails the case.
        EXPECT_EQ(out, c.lines.join('\n') + '\n') << c.name;
    }
}

TEST(PasteRouteModes, TheTargetCheckFindsTheBoxOfTheAppTheUserNamedByItsOwnRule)
{
    // A chat app whose box says nothing of a prompt, with the focus in its search field, named
    // in the settings as the user's Claude app: the check speaks of it by its name and lists
    // the box a paste would type into, as the paste itself would find it.
    const QByteArray scene = R"({"scene": 1, "apps": [{"bundle": "org.example.chatter", "name": "Chatter",
        "pid": 4301, "front": true, "windows": [{"title": "#general", "frame": [100, 100, 800, 600], "elements": [
            {"role": "AXTextField", "id": "search", "description": "Search", "value": "",
             "frame": [120, 120, 300, 24], "focused": true},
            {"role": "AXTextArea", "id": "box", "value": "", "frame": [120, 560, 760, 100]}]}]}]})";
    AppSandbox box;
    const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    QDir().mkpath(QFileInfo(defaults).path());
    QFile f(defaults);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This id must equal the scene's "bundle": the scene names no template, so the setting is what
    // ties Chatter to the Claude target.
    f.write(R"({"chatApps.claude": {"array": [{"string": "org.example.chatter"}]}})");
    f.close();
    const AppSandbox::Ended e = box.runOn(scene, {"--paste-target-check"});
    EXPECT_EQ(e.status, 0) << box.log().constData();
    QString out = QString::fromUtf8(e.out);
    out.replace(QRegularExpression(QStringLiteral("does: \\d+ms")), QStringLiteral("does: <ms>ms"));
    // The focus is in the search field, so the first line says the paste would look for the box
    // instead of pasting at once. The 120,560 760x100 below it is the text area's frame from the
    // scene, as x, y, width and height.
    EXPECT_EQ(out,
              QStringList({"focus in Chatter: AXTextField / Search -> not its message box showing: would look for "
                           "it",
                           "  prompt box AXTextArea at 120,560 760x100: showing=true; at its middle (0): AXTextArea",
                           "finding the box as a paste does: <ms>ms", "message box in its window: AXTextArea"})
                      .join('\n')
                  + '\n')
        << e.err.constData();
}

TEST(PasteRouteModes, PictureLabelsGoOnFromTheStoredNumberingOnACopyOfIt)
{
    AppSandbox box;
    // One four-byte UTF-8 character and a space, which stand before the number in each expected
    // label. The space also ends the last hex escape, which would otherwise take in a following
    // hex digit.
    const QByteArray pic = "\xF0\x9F\x96\xBC ";
    const AppSandbox::Ended fresh = box.run({"--picture-labels"});
    EXPECT_EQ(fresh.status, 0);
    // The mode prints each label in quotes with a line break written as backslash and n. Label 1
    // has no break before it, while 2 and 3 do; in the runs below even the first printed label, 8,
    // starts with one.
    EXPECT_EQ(fresh.out, "\"" + pic + "1 \"\n\"\\n" + pic + "2 \"\n\"\\n" + pic + "3 \"\n");

    // A paste a moment ago numbered its picture 7: the labels go on from there, as the next
    // pastes would, and leave the stored numbering as it was, run after run.
    const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    QDir().mkpath(QFileInfo(defaults).path());
    // The time is the current one in whole seconds, so the stored 7 counts as just used. The bytes
    // are kept in a variable because the file is compared with them after each run.
    const QByteArray stored = QByteArray(R"({"pictures.n": {"int": "7"}, "pictures.at": {"double": )")
                              + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "}}";
    QFile f(defaults);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stored);
    f.close();
    // The second run would reveal a counter that was written back: the first prints 8, 9 and 10,
    // and had it stored 10, the next would begin at 11.
    for (int run = 0; run < 2; ++run) {
        const AppSandbox::Ended e = box.run({"--picture-labels"});
        EXPECT_EQ(e.status, 0) << run;
        EXPECT_EQ(e.out, "\"\\n" + pic + "8 \"\n\"\\n" + pic + "9 \"\n\"\\n" + pic + "10 \"\n") << run;
        // The remark about the copy goes to standard error, so standard output holds the labels
        // alone.
        EXPECT_TRUE(e.err.contains("picture labels: on a copy of the picture counter in ")) << e.err.constData();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), stored) << run;
        // The same QFile is opened again in the next run, and open() fails on a file that is still
        // open.
        f.close();
    }
}

TEST(PasteRouteModes, TheSendSimulationPassesEveryCase)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--send-sim"}, 60000);
    EXPECT_EQ(e.status, 0) << e.out.constData();
    const QStringList lines = QString::fromUtf8(e.out).split('\n', Qt::SkipEmptyParts);
    // Five cases and one closing line. This has to stop the test on failure, because the code
    // below indexes the list up to 5.
    ASSERT_EQ(lines.size(), 6) << e.out.constData();
    // The groups are the case's name, the pastes made, the pictures that arrived, the seconds and
    // a trailing note. The seconds must have two decimals, but their value is not compared since
    // it varies.
    const QRegularExpression line(QStringLiteral("^PASS (.+) → one pass: (\\d+) pastes then the words, (\\d+) in "
                                                 "Claude, (\\d+\\.\\d\\d) s(.*)$"));
    const struct {
        const char* name;
        // Compared with both the pastes made and the pictures that arrived, so a lost or doubled
        // picture shows as a difference.
        int pictures;
        // Follows the seconds directly, so a note that isn't empty begins with its own comma. The
        // two cases where the pictures can't be seen landing still have to pass.
        const char* note;
    } expected[] = {
        {"1 picture", 1, ""},
        {"2 pictures (Bram's Send)", 2, ""},
        {"10 pictures", 10, ""},
        {"2 pictures, Claude slow to show them (0.8 s)", 2, ", 2 of 2 pictures not seen landing (went on after 0.3 s)"},
        {"2 pictures, Claude's box can't be read", 2, ", 2 of 2 pictures not seen landing (went on after 0.3 s)"},
    };
    for (int i = 0; i < 5; ++i) {
        const QRegularExpressionMatch m = line.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(lines[i]);
        EXPECT_EQ(m.captured(1), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(m.captured(2).toInt(), expected[i].pictures);
        EXPECT_EQ(m.captured(3).toInt(), expected[i].pictures);
        EXPECT_EQ(m.captured(5), QString::fromUtf8(expected[i].note));
    }
    EXPECT_EQ(lines[5], "all passed: one pass, each picture once, then the words");
}
