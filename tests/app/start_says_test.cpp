// What the real binary says at its start instead of failing in silence or aborting: no display,
// an option it does not know, a home it cannot write, and its version.
#include "app/app_process.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
const QByteArray startLine = " starting (";
const QByteArray unkept = "settings and missions will not be kept";
} // namespace

TEST(StartSays, WithoutAnyDisplayOneLineSaysHowToRunHeadlessAndTheStatusIsTwo)
{
    AppSandbox box;
    QProcessEnvironment bare = box.env();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(v);
    for (const QStringList& args : {QStringList{}, QStringList{"--mission", "news"}, QStringList{"--menu-dump"}}) {
        const std::string line = args.join(' ').toStdString();
        const AppSandbox::Ended e = box.run(args, 30000, bare);
        EXPECT_EQ(e.status, 2) << line;
        EXPECT_EQ(e.err, "zephle: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without "
                         "one: QT_QPA_PLATFORM=offscreen zephle\n")
            << line;
        EXPECT_TRUE(e.out.isEmpty()) << line;
        EXPECT_FALSE(box.log().contains(startLine)) << line;
    }
    // Help and the version need no display either.
    EXPECT_EQ(box.run({"--help"}, 30000, bare).status, 0);
    const AppSandbox::Ended version = box.run({"--version"}, 30000, bare);
    EXPECT_EQ(version.status, 0);
    // Under the edition's name, as its windows show it, not the code name.
    EXPECT_TRUE(QRegularExpression(R"(^Hobbet \d+\.\d+\.\d+\n$)").match(QString::fromUtf8(version.out)).hasMatch())
        << version.out.constData();
    QProcessEnvironment mossby = bare;
    mossby.insert("ZEPHLE_FLAVOR", "mossby");
    const AppSandbox::Ended named = box.run({"--version"}, 30000, mossby);
    EXPECT_TRUE(named.out.startsWith("Mossby ")) << named.out.constData();
}

TEST(StartSays, AnUnknownOptionIsIgnoredAndSaidOnStandardError)
{
    AppSandbox box;
    // The menu dump prints and ends.
    const AppSandbox::Ended e = box.run({"--bogus", "--menu-dump", "-z"});
    EXPECT_EQ(e.status, 0) << e.err.constData();
    EXPECT_TRUE(e.out.contains("Quit ")) << "the known option still ran";
    EXPECT_TRUE(e.err.contains("zephle: unknown option --bogus, ignored\nzephle: unknown option -z, ignored\n"))
        << e.err.constData();
    EXPECT_EQ(e.err.count("unknown option"), 2) << e.err.constData();
}

TEST(StartSays, AHomeThatCannotBeWrittenIsSaidOnceAndTheAppRunsOn)
{
    struct Case {
        const char* home;
        bool kept;
    };
    for (const Case& c : {Case{"home", true}, Case{"a-file/home", false}}) {
        SCOPED_TRACE(c.home);
        AppSandbox box;
        // A home under a plain file: not even root can make its folders.
        QFile file(box.dir.filePath("a-file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QProcessEnvironment env = box.env();
        env.insert("HOME", box.dir.filePath(c.home));
        auto app = box.start({}, env);
        ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();
        if (!c.kept) {
            EXPECT_TRUE(box.waitForLog(unkept, 1, 10000)) << box.log().constData();
        }
        // The rest of the start comes, and a quit ends it as ever.
        ASSERT_TRUE(box.waitForLog("no system tray on this desktop yet", 1, 20000)) << box.log().constData();
        EXPECT_EQ(box.log().count(unkept), c.kept ? 0 : 1) << box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*app), 0);
    }
}
