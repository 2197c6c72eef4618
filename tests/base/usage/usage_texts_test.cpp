// The usage window's words for numbers, projects, reset times and the request tie-out.
#include "base/usage/project_names.h"
#include "base/usage/request_tie_out.h"
#include "base/usage/reset_time.h"
#include "base/usage/usage_numbers.h"

#include <QTimeZone>
#include <gtest/gtest.h>

TEST(UsageNumbers, CompactCountsAndShares)
{
    // The unit is chosen from the count before rounding, so 999500 is 999.5 thousands and reads
    // 1000k, not 1.0M. An exact half goes to the even digit: 2500 gives 2k and 1250000 gives 1.2M.
    // 1050000 gives 1.1M because the double nearest to 1.05 lies just above the half. Negative
    // counts stay as they are.
    const std::pair<qint64, const char*> counts[] = {
        {999, "999"},           {1000, "1k"},         {1499, "1k"},      {1500, "2k"},      {2500, "2k"},
        {999499, "999k"},       {999500, "1000k"},    {1000000, "1.0M"}, {1050000, "1.1M"}, {1250000, "1.2M"},
        {999950000, "1000.0M"}, {1000000000, "1.0B"}, {-5, "-5"},
    };
    for (const auto& [n, text] : counts)
        EXPECT_EQ(UsageNumbers::compact(n), text) << n;
    // A half goes up here, unlike in compact: 5 of 200 is 2.5% and reads 3%. A part that is there
    // but rounds too low, 5 of 1000, reads <1% so it is not taken for none. A whole of zero or
    // less gives 0% instead of a division.
    const std::tuple<qint64, qint64, const char*> shares[] = {
        {0, 0, "0%"}, {0, 1000, "0%"}, {5, 1000, "<1%"}, {5, 200, "3%"}, {2, 3, "67%"}, {7, -1, "0%"}, {10, 10, "100%"},
    };
    for (const auto& [part, whole, text] : shares)
        EXPECT_EQ(UsageNumbers::share(part, whole), text) << part << "/" << whole;
}

TEST(ProjectNames, KeysReadAsFoldersAndAgents)
{
    const QString s = "Zephle";
    // A key does not tell a slash from a hyphen in a folder's name, so code-site stays as written
    // and is not split into folders. The home must match up to a hyphen, which is why annie is not
    // under ann. Only the first worktree marker splits the key; a second one stays in the
    // worktree's name.
    const std::tuple<const char*, const char*, QString> cases[] = {
        {"-Users-ann-repos-shop", "/Users/ann", "shop"},
        {"-Users-ann-repos-shop--claude-worktrees-fix-login", "/Users/ann", "shop (worktree fix-login)"},
        {"-Users-ann-code-site", "/Users/ann", "~/code-site"},
        {"-Users-bob-repos-shop", "/Users/ann", "-Users-bob-repos-shop"},
        {"-Users-ann--zephle-agents-scout", "/Users/ann", s + ": scout"},
        {"-Users-ann--zephle-agents-scout-topic-taxes", "/Users/ann", s + ": scout-topic taxes"},
        {"-Users-ann-repos-my-agents-app", "/Users/ann", s + ": app"},
        {"-Users-ann-repos-a--claude-worktrees-b--claude-worktrees-c", "/Users/ann",
         "a (worktree b--claude-worktrees-c)"},
        // On Linux the key of the real home folder reads "~/", dots and all.
        {"-home-ann-repos-shop", "/home/ann", "shop"},
        {"-home-ann-code-site", "/home/ann", "~/code-site"},
        {"-home-ann-code-site", "/home/ann/", "~/code-site"},
        {"-home-ann-b-site", "/home/ann.b", "~/site"},
        {"-home-annie-site", "/home/ann", "-home-annie-site"},
        {"-root-site", "/root", "~/site"},
        {"-home-ann--zephle-agents-scout", "/home/ann", s + ": scout"},
        {"-home-ann-site", "/", "-home-ann-site"},
    };
    for (const auto& [key, home, name] : cases)
        EXPECT_EQ(ProjectNames::project(key, s, home), name) << key << " in " << home;
    EXPECT_EQ(ProjectNames::source("zephle", s), "Zephle's agents");
    EXPECT_EQ(ProjectNames::source("claude-code", s), "Claude Code sessions");
    // The match is exact, so a capital letter is enough to make the key fall back to the Claude
    // Code words.
    EXPECT_EQ(ProjectNames::source("Zephle", s), "Claude Code sessions");
    // Slash and dot both become a hyphen, so the "/." before a hidden folder gives the double
    // hyphen seen in the keys above.
    EXPECT_EQ(ProjectNames::folderKey("/home/ann/.zephle/agents/scout"), "-home-ann--zephle-agents-scout");
}

TEST(ResetTime, MinutesTodayWeekdayOtherwise)
{
    // A fixed zone and locale keep the expected hours and weekday the same on machines set up
    // differently.
    const QTimeZone zone("Europe/Berlin");
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), zone);
    const auto at = [&](qint64 seconds) { return std::optional<double>(double(now.toSecsSinceEpoch() + seconds)); };
    // Seconds are cut off, not rounded: 59 min 59 s reads 59 min, and 3630 s reads 1 hr 0 min. A
    // reset already past, here by 600 s, reads 0 min and not a negative time.
    const std::pair<qint64, const char*> today[] = {
        {30, "Resets in 0 min"},
        {59 * 60 + 59, "Resets in 59 min"},
        {60 * 60 + 30, "Resets in 1 hr 0 min"},
        {2 * 3600 + 5 * 60 + 30, "Resets in 2 hr 5 min"},
        {-600, "Resets in 0 min"},
    };
    for (const auto& [ahead, text] : today)
        EXPECT_EQ(ResetTime::text("", at(ahead), now, en), text) << ahead;
    const QDateTime late(QDate(2026, 12, 16), QTime(23, 30), zone);
    // Only 90 minutes after late, but past midnight: the calendar day, not the distance, decides
    // for the weekday form.
    const double nextDay = double(QDateTime(QDate(2026, 12, 17), QTime(1, 0), zone).toSecsSinceEpoch());
    EXPECT_EQ(ResetTime::text("", nextDay, late, en), "Resets Thu 1:00 AM");
    // With no time to work from, the given text follows "Resets" unchanged; with neither, the
    // result is empty, without a bare "Resets".
    EXPECT_EQ(ResetTime::text("3pm (Europe/Berlin)", std::nullopt, now, en), "Resets 3pm (Europe/Berlin)");
    EXPECT_EQ(ResetTime::text("", std::nullopt, now, en), "");
}

namespace {

// With limits false the notes are dropped, which gives a report without limits; that differs from
// limits whose notes are nullopt.
UsageReport tieOutReport(std::optional<qint64> here24, std::optional<qint64> here7, std::optional<QStringList> notes,
                         bool limits = true)
{
    UsageReport r;
    r.requests24h = here24;
    r.requests7d = here7;
    if (limits)
        r.limits = UsageReport::Limits{1, {}, notes};
    return r;
}

} // namespace

TEST(RequestTieOut, VerdictsAndTheirWords)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The locale groups the digits, so 1504 is written 1,504 and the larger case also tests
    // reading a number with a comma.
    const auto notes = [&en](qint64 a, qint64 b) {
        return std::optional<QStringList>(QStringList{QStringLiteral("Last 24h · %1 requests").arg(en.toString(a)),
                                                      QStringLiteral("Last 7d · %1 requests").arg(en.toString(b))});
    };
    using Tone = RequestTieOut::Tone;
    // A gap of 2 still counts as near (10 and 12), a gap of 3 does not (10 and 13). One window too
    // far off makes the whole verdict a mismatch, and then each window that differs is named: 1500
    // against 1504 fails, so 10 against 11 is listed too, while an equal window is left out. A
    // window missing from the notes leaves the check undone even if the other agrees, and the
    // first line for a window decides, so "no data" is not made good by a later line.
    const std::tuple<UsageReport, const char*, const char*, Tone> cases[] = {
        {tieOutReport(10, std::nullopt, notes(10, 70)), "Requests not counted", "questionmark.circle", Tone::secondary},
        {tieOutReport(10, 70, std::nullopt, false), "Requests: 10 in 24 h, 70 in 7 d. Not checked against /usage",
         "questionmark.circle", Tone::secondary},
        {tieOutReport(10, 70, QStringList{"Last 24h · 10 requests"}),
         "Requests: 10 in 24 h, 70 in 7 d. Not checked against /usage", "questionmark.circle", Tone::secondary},
        {tieOutReport(10, 70, QStringList{"Last 24h · no data", "Last 24h · 10 requests", "Last 7d · 70 requests"}),
         "Requests: 10 in 24 h, 70 in 7 d. Not checked against /usage", "questionmark.circle", Tone::secondary},
        {tieOutReport(10, 70, notes(10, 70)), "Requests tie out with /usage: 10 in 24 h, 70 in 7 d", "checkmark.seal",
         Tone::secondary},
        {tieOutReport(10, 70, notes(12, 70)), "Requests within 2 of /usage: 10 here, 12 there in 24 h", "clock",
         Tone::secondary},
        {tieOutReport(10, 1500, notes(11, 1504)),
         "Requests don't match /usage: 10 here, 11 there in 24 h; 1,500 here, 1,504 there in 7 d",
         "exclamationmark.triangle", Tone::warning},
        {tieOutReport(10, 70, notes(13, 70)), "Requests don't match /usage: 10 here, 13 there in 24 h",
         "exclamationmark.triangle", Tone::warning},
    };
    for (const auto& [report, label, icon, tone] : cases) {
        const RequestTieOut t = RequestTieOut::of(report, en);
        EXPECT_EQ(t.label, label);
        EXPECT_EQ(t.icon, icon) << label;
        EXPECT_EQ(t.tone, tone) << label;
        EXPECT_FALSE(t.help.isEmpty());
    }
    EXPECT_EQ(RequestTieOut::usageRequests(QStringList{"Last 24h · 1,234 requests"}, "24h"), 1234);
    // A gap inside the number gives no result, so neither 1 nor 234 is taken for the count.
    EXPECT_EQ(RequestTieOut::usageRequests(QStringList{"Last 24h · 1 234 requests"}, "24h"), std::nullopt);
    EXPECT_EQ(RequestTieOut::usageRequests(QStringList{"Last 7d · 12 requests · more text"}, "7d"), 12);
    EXPECT_EQ(RequestTieOut::usageRequests(QStringList{"Last 7d ·\t12 requests"}, "7d"), 12);
    EXPECT_EQ(RequestTieOut::usageRequests(QStringList{"Last 7d · +12 requests"}, "7d"), 12);
    // A line without a number gives nullopt, not 0, which would read as a real count of no
    // requests.
    EXPECT_EQ(RequestTieOut::usageRequests(QStringList{"Last 7d ·  requests"}, "7d"), std::nullopt);
    EXPECT_EQ(RequestTieOut::usageRequests(std::nullopt, "7d"), std::nullopt);
}
