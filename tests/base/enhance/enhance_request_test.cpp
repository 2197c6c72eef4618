// The request text the enhance agent is given, the picture sheet and the unwrapping of its
// answer.
#include "base/enhance/enhance_request.h"
#include "support/pictures.h"

#include <QImage>
#include <gtest/gtest.h>

using support::colourPng;

namespace {
const QString requestMark = QString::fromUtf8("\xF0\x9F\x96\xBC");
// Every request ends with this exact text, so a change to the wording in the enhancer has to be
// made here as well.
const QString requestInstruction
    = QStringLiteral("Rewrite the ask as their prompt for Claude. Don't answer it. Only <prompt>\u2026</prompt>.");
} // namespace

TEST(EnhanceRequest, TheRequestTextNamesEveryPictureByItsLabel)
{
    struct Case {
        const char* name;
        QString ask;
        QStringList notes;
        QString text;
    };
    // The number of notes stands for the number of pictures, so a picture without a note still
    // needs an empty entry. No entries leave out both the notes block and the picture line. A note
    // of blanks reads "(no note)", but one with words keeps the blanks around it.
    const Case cases[] = {
        {"no pictures",
         "Fix the chart\nand the legend",
         {},
         "<ask>\nFix the chart\nand the legend\n</ask>\n\n" + requestInstruction},
        {"one picture without a note",
         "Fix it",
         {""},
         "<ask>\nFix it\n</ask>\n\n<notes>\n" + requestMark
             + " 1: (no note)\n</notes>\n\n1 picture in the image, labelled " + requestMark + " 1\u2026 .\n\n"
             + requestInstruction},
        {"three pictures, a blank note and one with blanks around it",
         "Fix it",
         {"the red bar", " \n\t", "  left one  "},
         "<ask>\nFix it\n</ask>\n\n<notes>\n" + requestMark + " 1: the red bar\n" + requestMark + " 2: (no note)\n"
             + requestMark + " 3:   left one  \n</notes>\n\n3 pictures in the image, labelled " + requestMark
             + " 1\u2026 .\n\n" + requestInstruction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Enhance::message(c.ask, c.notes), c.text);
    }
}

TEST(EnhanceRequest, TheAnswerIsThePromptBlockWithItsDashesMadeCommas)
{
    // 1 << 20 is 1,048,576 characters, enough to show that length neither cuts the prompt nor
    // breaks the search for its tags.
    const QString big = QString(1 << 20, u'x');
    struct Case {
        const char* name;
        QString answer;
        QString prompt;
    };
    const Case cases[] = {
        {"words around the block", "Sure!\n<prompt>\nWrite it \u2014 short\u2014clear.\n</prompt>\nHope it helps.",
         "Write it, short, clear."},
        {"no tags at all", "  Just the prompt \u2014 plain.  ", "Just the prompt, plain."},
        {"an opening tag only", "<prompt> half", "<prompt> half"},
        {"closing before opening and none after", "</prompt> a <prompt> b", "</prompt> a <prompt> b"},
        {"two tag pairs: the first one", "<prompt>one</prompt> and <prompt>two</prompt>", "one"},
        {"nested opening tags: up to the first closing", "<prompt>a<prompt>b</prompt>c</prompt>", "a<prompt>b"},
        {"tags in another case are not tags", "<PROMPT>shout</PROMPT>", "<PROMPT>shout</PROMPT>"},
        {"only blanks", " \n\t ", ""},
        {"a block of blanks", "<prompt>\n \n</prompt>", ""},
        {"the call's end mark after the block", "<prompt>Ask it.</prompt>[[END_CALL]]", "Ask it."},
        {"the call's end mark inside the block is the prompt's", "<prompt>Say [[END_CALL]] last.</prompt>",
         "Say [[END_CALL]] last."},
        {"a 1 MB answer", "<prompt>" + big + "</prompt>" + big, big},
        {"a 1 MB answer whose block never closes", "<prompt>" + big, "<prompt>" + big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Enhance::unwrap(c.answer), c.prompt);
    }
}

namespace {
// The sheet decoded, or a null picture.
QImage sheetOf(const QList<QByteArray>& pictures)
{
    const std::optional<QByteArray> png = Enhance::sheet(pictures);
    // A missing sheet and bytes that aren't a PNG both give a null picture, so callers check
    // isNull() before they read pixels.
    return png ? QImage::fromData(*png, "PNG") : QImage();
}
// Each channel may be off by up to 7, since scaling and drawing needn't keep a colour exact. Alpha
// isn't compared.
bool nearColour(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 8 && qAbs(qGreen(a) - b.green()) < 8 && qAbs(qBlue(a) - b.blue()) < 8;
}
} // namespace

TEST(EnhanceRequest, TheSheetStacksThePicturesUnderTheirBands)
{
    // One picture of 300 × 200: the band on top, the picture under it.
    QImage one = sheetOf({colourPng(300, 200, Qt::red)});
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(300, 244));
    // Read at the far right, away from the label on the left of the band.
    EXPECT_TRUE(nearColour(one.pixel(299, 2), Qt::white)) << "the band is white";
    EXPECT_TRUE(nearColour(one.pixel(150, 44 + 100), Qt::red));
    // The last pixel of the sheet is still picture, so no gap follows it.
    EXPECT_TRUE(nearColour(one.pixel(299, 243), Qt::red));

    // 800 and 2400 wide: the sheet is 1600 wide, the first at its size, the second at two thirds.
    QImage two = sheetOf({colourPng(800, 100, Qt::blue), colourPng(2400, 300, Qt::green)});
    ASSERT_FALSE(two.isNull());
    // Scaling 2400 down to 1600 turns the height of 300 into 200. With two bands of 44 and the
    // first picture's 100, the sheet is 388 high.
    EXPECT_EQ(two.size(), QSize(1600, 44 + 100 + 44 + 200));
    EXPECT_TRUE(nearColour(two.pixel(400, 44 + 50), Qt::blue));
    EXPECT_TRUE(nearColour(two.pixel(1200, 44 + 50), Qt::white)) << "a narrower picture leaves white on its right";
    EXPECT_TRUE(nearColour(two.pixel(1599, 44 + 100 + 44 + 199), Qt::green));
    EXPECT_TRUE(nearColour(two.pixel(1599, 44 + 100 + 20), Qt::white)) << "the second band";

    // The labels are black ink in the bands' left part.
    bool ink = false;
    // The second band starts at y 144. The search covers x 8 to 79 and y 150 to 183 and stops at
    // the first dark pixel, so it proves that there is ink, not what it says.
    for (int x = 8; x < 80 && !ink; ++x)
        for (int y = 44 + 100 + 6; y < 44 + 100 + 40 && !ink; ++y)
            ink = qGray(two.pixel(x, y)) < 100;
    EXPECT_TRUE(ink) << "the second band carries its label";
}

TEST(EnhanceRequest, PicturesThatDoNotDecodeAreLeftOffTheSheet)
{
    // With nothing to draw there is no sheet at all, not an empty one.
    EXPECT_FALSE(Enhance::sheet({}).has_value());
    EXPECT_FALSE(Enhance::sheet({QByteArray("not a picture")}).has_value());
    const QImage sheet = sheetOf({QByteArray("broken"), colourPng(50, 40, Qt::red)});
    ASSERT_FALSE(sheet.isNull());
    // The broken picture takes no band either: 44 + 40 = 84.
    EXPECT_EQ(sheet.size(), QSize(50, 84)) << "one band and the one picture that decodes";
}
