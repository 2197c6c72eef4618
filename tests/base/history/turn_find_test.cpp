// Finding a word among a session's turns: what matches, the wrap-around steps and the counter.
#include "base/history/turn_find.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Checks the search through a session's turns, the stepping between matches and the counter text,
// each from plain values without shared state. The turns built here all carry the same time and
// image path, so the searches for "2025" and "needle" would hit every turn if those fields were
// looked at.
HistoryTurn foundTurn(const QString& prompt, const QString& answer = {}, const QStringList& also = {})
{
    HistoryTurn t;
    t.prompt = prompt;
    t.answer = answer;
    if (!also.isEmpty())
        t.also = also;
    t.at = QStringLiteral("2025-09-17T10:00:00.000Z");
    t.images = {QStringLiteral("/cache/needle.png")};
    return t;
}

} // namespace

TEST(TurnFind, SearchesPromptAnswerAndFurtherMessagesOnly)
{
    const QList<HistoryTurn> turns{foundTurn("Deploy the SERVER"), foundTurn("Hi", "All good"),
                                   foundTurn("Hi", "server restarted"), foundTurn("Hi", "", {"and the server?"}),
                                   foundTurn("Hi", "nothing")};
    // Results are positions in the turn list, in ascending order. An empty search finds nothing,
    // not everything.
    const struct {
        const char* find;
        QList<qsizetype> found;
    } cases[] = {
        {"server", {0, 2, 3}}, {"SERVER", {0, 2, 3}}, {"good", {1}}, {"", {}},
        {"needle", {}}, // image paths are not searched
        {"2025", {}},   // nor times
    };
    for (const auto& c : cases)
        EXPECT_EQ(TurnFind::matches(turns, c.find), c.found) << c.find;
}

TEST(TurnFind, StepsWrapAndTheCounterStaysWithinTheMatches)
{
    // Index -1 means no current match: forward starts at 0, backward at the last, where a bare
    // modulo of -2 by 3 would give 1. With no matches the result stays -1.
    const struct {
        int index;
        int step;
        qsizetype count;
        int next;
    } cases[] = {
        {-1, 1, 3, 0}, {-1, -1, 3, 2},  {2, 1, 3, 0},
        {0, -1, 3, 2}, {1, 1, 3, 2},    {5, 1, 3, 0}, // a stale index is brought back by the modulo
        {0, 1, 0, -1}, {-1, -1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TurnFind::step(c.index, c.step, c.count), c.next) << c.index << " " << c.step << " of " << c.count;

    EXPECT_EQ(TurnFind::counter(-1, 0), QStringLiteral("None"));
    // The shown position is kept between 1 and the count, so -1 reads as 1 and index 4 of 2 as 2.
    EXPECT_EQ(TurnFind::counter(-1, 3), QStringLiteral("1 of 3"));
    EXPECT_EQ(TurnFind::counter(2, 3), QStringLiteral("3 of 3"));
    EXPECT_EQ(TurnFind::counter(4, 2), QStringLiteral("2 of 2"));
}
