// The kept prompt lines of the turn rows: the count found without a layout agrees with the
// layout at every width, including widths at the edge of a text's own width.
#include "gui/history/prompt_lines.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Checks PromptLines along two paths: the static layOut, which lays the text out afresh, and count
// and of on an object that is reused from call to call. The first test sweeps the width for each
// prompt and compares the two paths, while the second pins the cap of two lines, the ellipsis and
// the effect of the font.
TEST(PromptLines, TheCountAgreesWithTheLayoutAtEveryWidth)
{
    const QFont font = QApplication::font();
    const QString prompts[] = {
        QStringLiteral("Fix it"),
        QStringLiteral("Look at the parser, the cache and the tests once more, then report what changed"),
        QStringLiteral("trailing spaces      "),
        QStringLiteral("Averylongwordwithoutanyspacesatallthatmustbreakanywhere"),
        QStringLiteral("two\nlines"),
        QStringLiteral("one line then\r\nanother"),
        QString::fromUtf8("Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x94 na\xC3\xAFve fa\xC3\xA7"
                          "ade"),
        QString::fromUtf8(
            "e\xCC\x81t\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C"),
        QStringLiteral("AV AW To Ta fi fl ffi WAVE"),
    };
    PromptLines lines;
    for (const QString& prompt : prompts) {
        const int own = QFontMetrics(font).horizontalAdvance(prompt);
        // Within 12 pixels of the text's own width the step is one pixel, elsewhere nine. With own
        // = 100 the widths run 20, 29 up to 92, then one by one to 113, then 122, 131 and 140.
        for (int width = 20; width <= own + 40; width += width < own - 12 || width > own + 12 ? 9 : 1) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 at %2").arg(prompt).arg(width)));
            const QStringList laid = PromptLines::layOut(prompt, font, width);
            // The count never drops below one, so a layout with no lines still counts as one row.
            EXPECT_EQ(lines.count(prompt, font, width), std::max<qsizetype>(1, laid.size()));
            EXPECT_EQ(lines.of(prompt, font, width), laid);
        }
    }
}

TEST(PromptLines, ALongPromptShowsTwoLinesCutWithAnEllipsis)
{
    const QFont font = QApplication::font();
    const QString prompt = QStringLiteral("word ").repeated(2000);
    PromptLines lines;
    const QStringList shown = lines.of(prompt, font, 300);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("word word")));
    EXPECT_TRUE(shown.at(1).endsWith(QChar(0x2026)));
    EXPECT_EQ(lines.count(prompt, font, 300), 2);

    // Kept lines belong to their font: a larger font wraps sooner.
    QFont large = font;
    large.setPointSizeF(font.pointSizeF() * 3);
    const QString short1 = QStringLiteral("Look at the parser and the cache");
    // The 20 spare pixels keep the text on one line in the base font. Tripled, a text w wide needs
    // about 3w against w + 20, so it has to wrap.
    const int fits = QFontMetrics(font).horizontalAdvance(short1) + 20;
    EXPECT_EQ(lines.count(short1, font, fits), 1);
    EXPECT_EQ(lines.of(short1, font, fits).size(), 1);
    EXPECT_EQ(lines.count(short1, large, fits), 2);
    EXPECT_EQ(lines.of(short1, large, fits).size(), 2);
}

} // namespace
