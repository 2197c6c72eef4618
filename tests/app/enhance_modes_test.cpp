// The prompt enhancer's modes in the real binary: the send check's words and pictures, the pill
// check on the live window and pill (leaving the saved pill place as it was), the recent asks
// check in the sandbox's data home, and the demo render's pictures at one and two pixels per
// point, light and dark.
#include "app/app_process.h"
#include "platform/defaults.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {
// The tests run the binary's enhancer modes to their end and compare exit status, printed text and
// the PNGs written into the sandbox. Only the pill test needs this box, to store a place before
// the run and read it back after; the others use a plain AppSandbox. The demo render runs twice,
// light then dark, and its pictures are measured with the helper below.
struct EnhanceBox : AppSandbox {
    std::unique_ptr<platform::Defaults> settings() const
    {
        const QString file = platform::Defaults::fileFor(home() + "/.config", AppSandbox::bundleId());
        return std::make_unique<platform::Defaults>(AppSandbox::bundleId(), file);
    }
};

// The share of a picture's pixels darker than `level`.
double enhanceDarkShare(const QImage& image, int level)
{
    // Every second pixel of every second row is enough for a share: an 820 × 520 picture gives 410
    // × 260 = 106600 samples, and 53300 dark ones would return 0.5.
    qint64 dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < level;
    return double(dark) / (double(image.width() / 2) * double(image.height() / 2));
}
} // namespace

TEST(EnhanceModes, TheSendCheckPrintsTheWordsAndReadsTenPicturesBack)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--send-check"}, 60000);
    EXPECT_EQ(e.status, 0);
    const QStringList lines = QString::fromUtf8(e.out).split('\n', Qt::SkipEmptyParts);
    // Fatal, because the checks below index up to lines[6]. The split has already dropped empty
    // lines, the one after the last newline included.
    ASSERT_EQ(lines.size(), 7) << e.out.constData();
    const QString mark = QString::fromUtf8("\xF0\x9F\x96\xBC");
    EXPECT_EQ(lines[0], "== words, 1 line between pictures:");
    // The mode prints line breaks as a backslash and an n, which keeps the whole text on one
    // output line for the split. Picture 2 has no words, so only its number and a space remain.
    EXPECT_EQ(lines[1], "\"Fix the deploy. See " + mark + " 1 to " + mark + " 3.\\n\\n" + mark
                            + " 1 greyed out button\\n" + mark + " 2 \\n" + mark + " 3 the error\\nexit code 1\"");
    EXPECT_EQ(lines[3], "\"Fix it.\\n\\n" + mark + " 1 a " + mark + " 2 b\"");
    EXPECT_EQ(lines[5], "\"Just words.\"");
    EXPECT_TRUE(
        lines[6].contains("10 file items, in order: true, all readable PNGs: true, types: [\"public.file-url\"]"))
        << qPrintable(lines[6]);
}

TEST(EnhanceModes, ThePillCheckPassesAndKeepsTheSavedPlace)
{
    EnhanceBox box;
    // The check drags the pill and saves its place on the way, so the value read at the end holds
    // only if the mode puts this one back.
    box.settings()->set("enhance.pill", QStringLiteral("{120, 90}"));
    const AppSandbox::Ended e = box.run({"--pill-check"}, 60000);
    EXPECT_EQ(e.status, 0) << e.out.constData();
    // Entries ending in "(" stop before the measured numbers, which are left unchecked; those
    // ending in a newline must match to the end of their line.
    for (const char* line :
         {"PASS folded: the pill shows and the window hides\n", "PASS a drag moves it with the mouse  (",
          "PASS its place is saved as it moves\n", "PASS dragged far off: it stays on the screen  (",
          "PASS a click (1 pt of movement) opens Enhance\n",
          "PASS the window opens where it was, not where the pill went  (",
          "PASS folding again: the pill comes back where you left it  ("})
        EXPECT_TRUE(e.out.contains(line)) << line << "\n" << e.out.constData();
    EXPECT_TRUE(e.out.endsWith("all passed\n")) << e.out.constData();
    EXPECT_EQ(box.settings()->stringValue("enhance.pill"), "{120, 90}");
}

TEST(EnhanceModes, TheRecentCheckLeavesTheHistoryAsItFoundIt)
{
    AppSandbox box;
    const QString out = box.dir.path() + "/recent.png";
    const AppSandbox::Ended e = box.run({"--enhance-recent-check", out}, 60000);
    EXPECT_EQ(e.status, 0) << e.out.constData();
    EXPECT_TRUE(e.out.startsWith("recent asks listed: 0 (0 from runs)\nok   at most 20, newest first\n"
                                 "(the 08:06 run isn't here)\n"))
        << e.out.constData();
    EXPECT_TRUE(e.out.contains("ok   its record says sent after a later unsent save\n")) << e.out.constData();
    EXPECT_TRUE(e.out.endsWith("all passed\n")) << e.out.constData();
    // entryList is also empty when the folder doesn't exist, so either a cleared history or one
    // never made passes.
    EXPECT_TRUE(QDir(box.home() + "/.zephle/enhance/history").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QImage(out).isNull()) << "the window's picture";
}

TEST(EnhanceModes, TheDemoRenderDrawsEachStateAtBothRatiosLightAndDark)
{
    AppSandbox box;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A prefix for each look keeps the dark pass from finding the light pass's pictures and
        // passing on them.
        const QString prefix = box.dir.path() + (dark ? "/dark" : "/light");
        QStringList args{"--render-enhance", "Fix the deploy", prefix, "2", "norun"};
        if (dark)
            args << "--dark";
        const AppSandbox::Ended e = box.run(args, 60000);
        EXPECT_EQ(e.status, 0) << e.err.constData();
        for (const char* name : {"before", "pill", "hover", "expanded"}) {
            const QImage one(prefix + "-" + name + ".png");
            const QImage two(prefix + "-" + name + "@2x.png");
            ASSERT_FALSE(one.isNull()) << name;
            ASSERT_FALSE(two.isNull()) << name;
            // Both sides double: the 820 × 520 "before" has to come out as 1640 × 1040.
            EXPECT_EQ(two.size(), one.size() * 2) << name;
        }
        EXPECT_FALSE(QFileInfo::exists(prefix + "-after.png")) << "norun: no rewrite, no after picture";
        const QImage before(prefix + "-before.png");
        EXPECT_EQ(before.size(), QSize(820, 520));
        // The window's ground: mostly light in the light look, mostly dark in the dark one.
        const double share = enhanceDarkShare(before, 100);
        // Grey runs from 0 to 255 and below 100 counts as dark. The wide gap between 0.6 and 0.1
        // leaves room for text and controls in the opposite shade.
        if (dark)
            EXPECT_GT(share, 0.6);
        else
            EXPECT_LT(share, 0.1);
        // The picture shown large dims the whole window, to its corners.
        const QImage big(prefix + "-expanded@2x.png");
        // Pixel 10,10 at two pixels per point is the same spot as 5,5 at one, so the two greys
        // compare one place in the corner with and without the dimming.
        EXPECT_LT(qGray(big.pixel(10, 10)), qGray(before.pixel(5, 5)));
    }
}
