// The row's time and state text, the card's texts, the render mode's line and the sessions the
// card offers.
#include "base/status/status_card.h"
#include "base/history/history_session.h"
#include "base/status/status_row.h"
#include "base/status/status_session.h"

#include <gtest/gtest.h>

namespace {

using State = StatusRow::State;

// The trailing Z makes this a UTC time, so the offsets in milliseconds below don't depend on the
// machine's time zone.
const QDateTime t0 = QDateTime::fromString("2025-06-01T09:30:00.000Z", Qt::ISODateWithMs);

TEST(StatusRowText, TookAndStateText)
{
    // The rows pin the edges of the text. Parts of a second are dropped, so 59'999 ms is "59s" and
    // 60'000 ms is "1m 0s". An end before the start gives a negative time cut toward zero: 6'500 -
    // 10'000 = -3'500 ms, shown as "-3s".
    const struct {
        State state;
        std::optional<qint64> startMs; // from t0
        std::optional<qint64> endMs;
        // Counts only while the row has a start and no end: the first done row ends at 3'000 and
        // stays at "3s" though the clock stands at 500'000.
        qint64 nowMs;
        // Empty when the row never started, which is not the same as "0s" for a row that ended the
        // moment it began.
        std::optional<QString> took;
        // A pending row reads "to do" even where took() has a value, as in the row with "4s".
        QString text;
    } cases[] = {
        {State::working, std::nullopt, std::nullopt, 5000, std::nullopt, "working"},
        {State::working, 0, std::nullopt, 12'900, "12s", "working · 12s"},
        {State::working, 0, std::nullopt, 61'000, "1m 1s", "working · 1m 1s"},
        {State::done, 0, 3'000, 500'000, "3s", "done · 3s"},
        {State::done, 0, 59'999, 0, "59s", "done · 59s"},
        {State::done, 0, 60'000, 0, "1m 0s", "done · 1m 0s"},
        {State::stopped, 0, 65'000, 900'000, "1m 5s", "stopped · 1m 5s"},
        {State::failed, 0, 0, 0, "0s", "failed · 0s"},
        {State::done, 0, 125'000, 0, "2m 5s", "done · 2m 5s"},
        {State::done, 10'000, 6'500, 0, "-3s", "done · -3s"},
        {State::pending, 0, 4'000, 0, "4s", "to do"},
        {State::pending, std::nullopt, std::nullopt, 0, std::nullopt, "to do"},
    };
    for (const auto& c : cases) {
        StatusRow row{"1", "r", c.state, {}, {}};
        // An unset offset leaves the row's time unset, while an offset of 0 sets it to t0 itself.
        if (c.startMs)
            row.started = t0.addMSecs(*c.startMs);
        if (c.endMs)
            row.ended = t0.addMSecs(*c.endMs);
        const QDateTime now = t0.addMSecs(c.nowMs);
        EXPECT_EQ(row.took(now), c.took) << c.text.toStdString();
        EXPECT_EQ(row.stateText(now), c.text);
    }
}

TEST(StatusRowText, ARunningTimeMovesWithTheClock)
{
    // With a start and no end, the text depends on the time passed in, so the same const row gives
    // a new text at each call.
    const StatusRow row{"1", "r", State::working, t0, {}};
    EXPECT_EQ(row.stateText(t0.addSecs(1)), "working · 1s");
    EXPECT_EQ(row.stateText(t0.addSecs(2)), "working · 2s");
}

TEST(StatusCardText, Lines)
{
    EXPECT_EQ(StatusCard::pickerLabel(std::nullopt), "Pick a session");
    EXPECT_EQ(StatusCard::pickerLabel(StatusSession{"id", "My work", "/p", ""}), "My work");
    EXPECT_EQ(StatusCard::columnTitle(true), "Task");
    EXPECT_EQ(StatusCard::columnTitle(false), "Step");
    // Zero gives no line at all, not an empty text, so a caller can tell that there is nothing to
    // show.
    EXPECT_EQ(StatusCard::earlierLine(0), std::nullopt);
    EXPECT_EQ(StatusCard::earlierLine(1), "1 earlier steps done");
    EXPECT_EQ(StatusCard::earlierLine(3), "3 earlier steps done");
    EXPECT_EQ(StatusCard::emptyLine(false), "No Claude Code session found.");
    EXPECT_EQ(StatusCard::emptyLine(true), "Nothing yet this turn.");
    EXPECT_EQ(StatusCard::footnote(true), "Its task list, live.");
    EXPECT_EQ(StatusCard::footnote(false), "No task list in this session: these are its steps this turn, live.");
}

TEST(StatusCardText, Summary)
{
    // Two of the three rows are done, which is the second number in the summaries below.
    const QList<StatusRow> rows{
        {"a", "a", State::done, {}, {}}, {"b", "b", State::working, {}, {}}, {"c", "c", State::done, {}, {}}};
    EXPECT_EQ(StatusCard::summary(false, {}, ""), "steps this turn: 0 rows, 0 done; ask: ");
    EXPECT_EQ(StatusCard::summary(true, rows, "fix it"), "task list: 3 rows, 2 done; ask: fix it");
    // The ask is cut to its first 60 characters, so the "%1" behind 70 of them falls away.
    EXPECT_EQ(StatusCard::summary(false, rows, QString(70, u'x') + "%1"),
              "steps this turn: 3 rows, 2 done; ask: " + QString(60, u'x'));
    // A "%1" inside the ask must come out as typed: it must not be taken for a placeholder when
    // the summary is put together.
    EXPECT_EQ(StatusCard::summary(false, rows, "50% %1 done"), "steps this turn: 3 rows, 2 done; ask: 50% %1 done");
}

TEST(StatusSessions, OfATranscript)
{
    // The title is the file name without its last extension, cut to eight characters, plus an
    // ellipsis that is added to short names too. Only the last extension goes, so "a.b.jsonl"
    // gives "a.b…".
    const struct {
        QString path;
        QString title;
    } cases[] = {
        {"/x/0123456789abcdef.jsonl", QString::fromUtf8("01234567…")},
        {"/x/short.jsonl", QString::fromUtf8("short…")},
        {"/x/a.b.jsonl", QString::fromUtf8("a.b…")},
        {"/x/noext", QString::fromUtf8("noext…")},
    };
    for (const auto& c : cases) {
        const StatusSession s = StatusSession::ofTranscript(c.path);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.path, c.path);
        EXPECT_TRUE(s.id.isEmpty());
        EXPECT_TRUE(s.end.isEmpty());
    }
}

// Builds a history entry with a file and no headless mark unless the test says otherwise.
HistorySession past(const QString& id, const std::optional<QString>& end, std::optional<bool> headless = {},
                    const QString& path = "/t/x.jsonl")
{
    HistorySession s;
    s.id = id;
    s.title = "title " + id;
    s.path = path;
    s.end = end;
    s.headless = headless;
    return s;
}

QStringList idsOf(const QList<StatusSession>& list)
{
    QStringList out;
    for (const StatusSession& s : list)
        out << s.id;
    return out;
}

TEST(StatusSessions, TheNewestSessionsOfPeople)
{
    // Listed out of order on purpose. "robot" is headless and "nofile" has no path, so both are
    // left out although they are the latest. An unset headless mark keeps a session in, and a
    // session without an end sorts last.
    const QList<HistorySession> history{
        past("old", "2025-06-01T08:00:00.000Z"),
        past("robot", "2025-06-01T12:00:00.000Z", true),
        past("new", "2025-06-01T11:00:00Z"),
        past("undated", std::nullopt),
        past("mid", "2025-06-01T10:00:00.000Z", false),
        past("nofile", "2025-06-01T13:00:00.000Z", false, ""),
    };
    EXPECT_EQ(idsOf(StatusSession::newest(history, 10)), QStringList({"new", "mid", "old", "undated"}));
    // The limit applies after the filtering and sorting, so the two dropped sessions don't use up
    // places.
    EXPECT_EQ(idsOf(StatusSession::newest(history, 2)), QStringList({"new", "mid"}));
    const QList<StatusSession> one = StatusSession::newest(history, 1);
    ASSERT_EQ(one.size(), 1);
    // The end is passed on as the text it was, here without a fraction of a second.
    EXPECT_EQ(one[0], (StatusSession{"new", "title new", "/t/x.jsonl", "2025-06-01T11:00:00Z"}));

    HistorySession untitled = past("abcdef0123456789", "2025-06-01T08:00:00.000Z", false, "/t/abcdef0123456789.jsonl");
    // A title of blanks counts as no title, so the short form of eight characters and an ellipsis
    // takes its place.
    untitled.title = "  ";
    EXPECT_EQ(StatusSession::newest({untitled}, 5).value(0).title, QString::fromUtf8("abcdef01…"));
}

} // namespace
