// Token figures in their compact form and the token line built from them.
#include "base/history/compact_count.h"
#include "base/history/history_session.h"
#include "base/history/token_line.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

// Halves go to the even digit, so 1500 and 2500 both give 2k while 3500 gives 4k. The unit is
// picked before rounding, so 999999 stays in thousands as 1000k.
TEST(CompactCount, RoundsLikeTheFormatItNames)
{
    const struct {
        qint64 n;
        const char* shown;
    } cases[] = {
        {-5, "-5"},        {0, "0"},          {999, "999"},      {1000, "1k"},      {1500, "2k"},
        {2500, "2k"},      {3500, "4k"},      {12345, "12k"},    {999499, "999k"},  {999999, "1000k"},
        {1000000, "1.0M"}, {1050000, "1.1M"}, {2250000, "2.2M"}, {2500000, "2.5M"}, {123456789, "123.5M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompactCount::k(c.n), QString(c.shown)) << c.n;
}

TEST(CompactCount, TokenLineCountsBothCachesAsInput)
{
    HistorySession s;
    s.requests = 1;
    // In the order in, out, cache write, cache read. The input shown is 2000 + 30000 + 1200000 =
    // 1232000, hence 1.2M; the 1500 of output alone rounds to 2k.
    s.tokens = {2000, 1500, 30000, 1200000};
    const TokenLine line = TokenLine::of(s);
    EXPECT_EQ(line.requests, QStringLiteral("1 requests"));
    EXPECT_EQ(line.out, QStringLiteral("2k out"));
    EXPECT_EQ(line.in, QStringLiteral("1.2M in"));
    EXPECT_EQ(line.help, QStringLiteral("Tokens this session used, from Claude Code's own transcript. Input includes "
                                        "cache reads (1.2M) and writes (30k), which is most of it."));
}
