// How the Dock overlay's checks print.
#include "base/dock/checks/check_lines.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

// CheckLines formats the text printed by the Dock checks: a result line for each of two checks, a
// failure summary, a rectangle and a timing line. Each test passes plain values and compares the
// whole string.
TEST(CheckLines, ResultLinesOfTheTwoChecks)
{
    const struct {
        bool order;
        bool pass;
        const char* detail;
        const char* line;
    } cases[] = {
        {true, true, "", "PASS name  ()"},
        {true, false, "Enhance level 3, dock 3", "FAIL name  (Enhance level 3, dock 3)"},
        {false, true, "", "PASS name"},
        {false, false, "icon x 1…2, y 3…4", "FAIL name  (icon x 1…2, y 3…4)"},
    };
    for (const auto& c : cases) {
        const QString detail = QString::fromUtf8(c.detail);
        const QString line = c.order ? CheckLines::orderLine(QStringLiteral("name"), c.pass, detail)
                                     : CheckLines::floatLine(QStringLiteral("name"), c.pass, detail);
        EXPECT_EQ(line, QString::fromUtf8(c.line));
    }
    EXPECT_EQ(CheckLines::summary(0), QStringLiteral("all passed"));
    EXPECT_EQ(CheckLines::summary(1), QStringLiteral("1 failed"));
    EXPECT_EQ(CheckLines::summary(12), QStringLiteral("12 failed"));
}

TEST(CheckLines, RectanglesCutTowardZero)
{
    // The far edge is added up before cutting: -0.7 + 200.5 is 199.8, printed as 199.
    EXPECT_EQ(CheckLines::rect({-0.7, 10.9, 200.5, 300}), QString::fromUtf8("x 0…199, y 10…310"));
    // Cutting toward zero turns -10.5 into -10, where rounding down would give -11.
    EXPECT_EQ(CheckLines::rect({-10.5, -20.2, 5, 5}), QString::fromUtf8("x -10…-5, y -20…-15"));
}

TEST(CheckLines, TimingSummary)
{
    // With an even count the upper of the two middle values is the median, so 6.0 and not 5.5.
    EXPECT_EQ(CheckLines::timing({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              QStringLiteral("median 6.0 ms, worst 10.0 ms (first 1.0 ms)"));
    // The median needs sorted values, but first means the first as given, here 9.26.
    EXPECT_EQ(CheckLines::timing({9.26, 0.5, 3}), QStringLiteral("median 3.0 ms, worst 9.3 ms (first 9.3 ms)"));
    EXPECT_EQ(CheckLines::timing({}), QString());
}
