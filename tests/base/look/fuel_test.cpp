// Token counts, the unit setting and how a fuel bar splits its width.
#include "base/look/fuel.h"
#include "base/look/fuel_bar_layout.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks how usage is written and drawn, either as tokens or as dollars. A stored unit picks the
// measure, and the layout takes that choice as a flag, computes each part's share of the total and
// returns bar segments plus a legend. Parts worth nothing in the chosen measure get no segment but
// stay in the legend, so the two lists can differ in length.
TEST(Fuel, CountIsCompact)
{
    // From 1000 up to 9999 one decimal is kept, with ties going to even: 1250 gives 1.2k and 1251
    // gives 1.3k. From 10000 the thousands are cut, not rounded, so 999999 stays 999k and never
    // reads 1000k. Millions have one decimal again. Negative numbers are written in full.
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {
        {0, "0"},          {999, "999"},      {-5, "-5"},        {-123456, "-123456"},
        {1000, "1.0k"},    {1234, "1.2k"},    {1250, "1.2k"},    {1251, "1.3k"},
        {9999, "10.0k"},   {10000, "10k"},    {12345, "12k"},    {999999, "999k"},
        {1000000, "1.0M"}, {2500000, "2.5M"}, {1049999, "1.0M"}, {123456789, "123.5M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fuel::count(c.n), QString::fromUtf8(c.text)) << c.n;
}

TEST(Fuel, UnitIsCostsOnlyForApi)
{
    QTemporaryDir dir;
    platform::Defaults d(QStringLiteral("fuel-test"), dir.path() + QStringLiteral("/d.json"));
    // Nothing is stored yet, so tokens are the default.
    EXPECT_TRUE(Fuel::inTokens(d));
    // Only the exact text "api" selects costs. Other spellings, the empty text and a value that is
    // not a string all mean tokens.
    const struct {
        QVariant stored;
        bool tokens;
    } cases[] = {
        {QStringLiteral("api"), false},
        {QStringLiteral("tokens"), true},
        {QStringLiteral("API"), true},
        {QStringLiteral(""), true},
        {true, true},
    };
    for (const auto& c : cases) {
        d.set(Fuel::unitKey, c.stored);
        EXPECT_EQ(Fuel::inTokens(d), c.tokens) << c.stored.toString().toStdString();
    }
}

namespace {
// In each Fuel the first number is the cost in dollars and the second the token count. The colour
// is the same for all parts because no test here looks at it.
QList<FuelPart> parts(std::initializer_list<std::pair<const char*, Fuel>> list)
{
    QList<FuelPart> out;
    for (const auto& [id, fuel] : list)
        out.append({QString::fromUtf8(id), fuel, Qt::red});
    return out;
}
} // namespace

TEST(FuelBarLayout, SplitsTheWidthByValue)
{
    const auto l
        = FuelBarLayout::of(parts({{"scout", {0.30, 3000}}, {"editor", {0.10, 1000}}, {"idle", {0, 0}}}), 200, true);
    // This has to be an ASSERT, since the lines below index into the list and would read past its
    // end.
    ASSERT_EQ(l.segments.size(), 2);
    EXPECT_DOUBLE_EQ(l.segments[0].x, 0);
    EXPECT_DOUBLE_EQ(l.segments[0].width, 150);
    // 3000 of 4000 tokens take 150 of the 200 units, then a gap of 1.5 follows, so the second
    // segment starts at 151.5. The gap is not taken from the widths.
    EXPECT_DOUBLE_EQ(l.segments[1].x, 151.5);
    EXPECT_DOUBLE_EQ(l.segments[1].width, 50);
    EXPECT_EQ(l.segments[0].help, QStringLiteral("scout: 3.0k tokens (75%)"));
    EXPECT_EQ(l.segments[1].help, QStringLiteral("editor: 1.0k tokens (25%)"));
    ASSERT_EQ(l.legend.size(), 3);
    // The legend entry points back to its part by index in the input list, here the third part,
    // which has no segment.
    EXPECT_EQ(l.legend[2].part, 2);
    EXPECT_EQ(l.legend[2].amount, QStringLiteral("0"));
}

TEST(FuelBarLayout, CostModeUsesDollars)
{
    // The token counts are chosen to disagree with the costs: editor has 500 tokens but costs
    // nothing, so it must not get a segment.
    const auto l = FuelBarLayout::of(parts({{"scout", {0.42, 9}}, {"editor", {0.0, 500}}}), 100, false);
    ASSERT_EQ(l.segments.size(), 1);
    EXPECT_EQ(l.segments[0].help, QStringLiteral("scout: $0.42 at API prices (100%)"));
    EXPECT_EQ(l.legend[0].amount, QStringLiteral("$0.42"));
    EXPECT_EQ(l.legend[1].amount, QStringLiteral("$0.00"));
    // Ties round to even, as printf does.
    EXPECT_EQ(FuelBarLayout::of(parts({{"a", {0.125, 0}}}), 10, false).legend[0].amount, QStringLiteral("$0.12"));
}

TEST(FuelBarLayout, SmallPartsKeepAMinimumAndZeroTotalsDrawNothing)
{
    const auto small = FuelBarLayout::of(parts({{"big", {0, 100}}, {"tiny", {0, 1}}}), 100, true);
    ASSERT_EQ(small.segments.size(), 2);
    // One of 101 tokens would be about 0.99 units wide, so the width is raised to 3. The
    // percentage keeps the true share, 0.99 rounded to 1.
    EXPECT_DOUBLE_EQ(small.segments[1].width, 3);
    EXPECT_EQ(small.segments[1].help, QStringLiteral("tiny: 1 tokens (1%)"));

    // With a total of zero there is no share to compute, so the bar must stay empty in both units
    // while the legend still names both parts.
    for (bool tokens : {true, false}) {
        const auto none = FuelBarLayout::of(parts({{"a", {0, 0}}, {"b", {0, 0}}}), 100, tokens);
        EXPECT_TRUE(none.segments.isEmpty());
        ASSERT_EQ(none.legend.size(), 2);
        EXPECT_EQ(none.legend[0].amount, tokens ? QStringLiteral("0") : QStringLiteral("$0.00"));
    }
}
