// Lines cut from pieces of a stream: the held start of a line, empty lines, the cap on a line
// with no end, and the rest at the stream's end.
#include "base/foundation/line_carry.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

TEST(LineCarry, Pieces)
{
    const struct {
        const char* name;
        qsizetype cap;
        QList<QByteArray> pieces;
        QList<QByteArray> lines; // after the pieces and the flush
        qsizetype feeds;
        QByteArray held; // before the flush
        qsizetype dropped = 0;
    } cases[] = {
        {"whole lines", 100, {"a\nb\n"}, {"a", "b"}, 2, ""},
        {"a line in three pieces", 100, {"ab", "cd", "e\nf"}, {"abcde", "f"}, 1, "f"},
        {"empty lines are lines", 100, {"\n\nx\n"}, {"", "", "x"}, 3, ""},
        {"a rest without a line feed", 100, {"x\nrest"}, {"x", "rest"}, 1, "rest"},
        {"a held line outgrows the cap", 4, {"abc", "def", "gh\nok\n"}, {"ok"}, 2, "", 1},
        {"a long piece with no end", 4, {"abcdefgh", "ij", "\nok"}, {"ok"}, 1, "ok", 1},
        {"a held start and its end past the cap", 4, {"abc", "de\nz\n"}, {"z"}, 2, "", 1},
        {"an overlong rest is not flushed", 4, {"x\nabcdefg"}, {"x"}, 1, "", 1},
        {"a complete line in one piece is taken whatever its length", 4, {"abcdefgh\n"}, {"abcdefgh"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::LineCarry carry(c.cap);
        QList<QByteArray> got;
        const auto take = [&got](QByteArrayView line) { got.append(line.toByteArray()); };
        qsizetype feeds = 0;
        for (const QByteArray& piece : c.pieces) {
            feeds += carry.feed(piece, take);
            EXPECT_LE(carry.held().size(), c.cap);
        }
        EXPECT_EQ(feeds, c.feeds);
        EXPECT_EQ(carry.held(), c.held);
        EXPECT_EQ(carry.dropped(), c.dropped);
        carry.flush(take);
        EXPECT_EQ(got, c.lines);
        EXPECT_TRUE(carry.held().isEmpty());
        EXPECT_FALSE(carry.skipping());
    }
}

} // namespace
