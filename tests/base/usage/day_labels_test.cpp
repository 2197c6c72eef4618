// Which bars of a daily chart carry their date, and where: a table of charts, each text a fixed
// width per character so that what fits can be worked out by hand.
#include "base/usage/day_labels.h"

#include <gtest/gtest.h>

namespace {

// Ten points a character; "d12" for bar 12.
QList<DayLabels::Placed> dayLabelsOf(const DayLabels::Room& room)
{
    return DayLabels::place(
        room, [](qsizetype i) { return QStringLiteral("d%1").arg(i); },
        [](const QString& text) { return 10.0 * double(text.size()); },
        [](const QString& text, double width) {
            return text.left(std::max<qsizetype>(0, qsizetype(width / 10) - 1)) + QChar(0x2026);
        });
}

} // namespace

TEST(DayLabels, EveryFewBarsFromTheOldestAsFarApartAsTheWidestDateNeeds)
{
    struct Case {
        const char* what;
        DayLabels::Room room;
        QList<qsizetype> bars; // the bars that carry a date
    };
    const Case cases[] = {
        // Seven wide bars: each its own date.
        {"a week", {7, 50, 100, 0, 700, 8}, {0, 1, 2, 3, 4, 5, 6}},
        // Thirty bars 20 apart: at most eight, so every fourth; "d28" is 30 wide and fits in 80.
        {"a month", {30, 10, 20, 0, 600, 8}, {0, 4, 8, 12, 16, 20, 24, 28}},
        // A year 1.6 apart: every 46th, 73.6 apart, room for "d322" (40) and the gap.
        {"a year", {365, 1, 1.6, 0, 590, 8}, {0, 46, 92, 138, 184, 230, 276, 322}},
        // A year 0.4 apart: 18.4 between every 46th is too little for the widest, "d138" (40),
        // and the gap, so every 138th.
        {"a narrow year", {365, 1, 0.4, 0, 150, 8}, {0, 138, 276}},
        {"no bars", {0, 0, 10, 0, 100, 8}, {}},
    };
    for (const Case& c : cases) {
        const QList<DayLabels::Placed> placed = dayLabelsOf(c.room);
        QList<qsizetype> bars;
        for (const DayLabels::Placed& p : placed)
            bars.append(p.bar);
        EXPECT_EQ(bars, c.bars) << c.what;
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const DayLabels::Placed& p = placed[i];
            EXPECT_EQ(p.text, QStringLiteral("d%1").arg(p.bar)) << c.what;
            EXPECT_GE(p.left, c.room.from) << c.what;
            EXPECT_LE(p.left + p.width, c.room.to) << c.what;
            if (i > 0) {
                EXPECT_GE(p.left, placed[i - 1].left + placed[i - 1].width + c.room.gap) << c.what;
            }
        }
    }
}

TEST(DayLabels, ADateAtAnEdgeMovesInsideAndOneTooWideIsCutShort)
{
    // "d0" (20 wide) under a centre 5 from the left edge starts at the edge; "d2" under a centre
    // 5 from the right edge ends at it; "d1" stands centred under its bar.
    const QList<DayLabels::Placed> edge = dayLabelsOf({3, 5, 100, 0, 210, 8});
    ASSERT_EQ(edge.size(), 3);
    EXPECT_EQ(edge[0].left, 0);
    EXPECT_EQ(edge[1].left, 95);
    EXPECT_EQ(edge[2].left, 190);
    // A chart 60 wide holds no whole "December 31" (110): the date is cut to what fits.
    const QList<DayLabels::Placed> cut = DayLabels::place(
        {1, 30, 0, 0, 60, 8}, [](qsizetype) { return QStringLiteral("December 31"); },
        [](const QString& text) { return 10.0 * double(text.size()); },
        [](const QString& text, double width) { return text.left(qsizetype(width / 10) - 1) + QChar(0x2026); });
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].text, QStringLiteral("Decem") + QChar(0x2026));
    EXPECT_EQ(cut[0].left, 0);
    EXPECT_EQ(cut[0].width, 60);
}
