// The Recent asks menu's rows and date labels, and reopening an ask into the window's model:
// a saved ask with its pictures, an older run's ask with its rewrite and a note about its
// pictures, the work in the window saved first.
#include "base/enhance/enhance_recent.h"
#include "enhance_history_home.h"

#include <gtest/gtest.h>

namespace {

// The fixture home and a model of its own.
struct RecentHome : enhancetest::HistoryHome {
    enhancetest::QuietModel quiet;
    EnhanceModel& model = quiet.model;
};

// The user's clock: a set style decides the hours; without one the locale does.
EnhanceHistory::WhenStyle recentContext(std::optional<QString> style, const char* locale = "de_DE")
{
    EnhanceHistory::WhenStyle c;
    c.uses24 = style ? *style != "12" : QString::fromLatin1(locale) != "en_US";
    c.style = std::move(style);
    c.locale = QLocale(QString::fromLatin1(locale));
    c.today = QDate(2026, 1, 6);
    return c;
}

} // namespace

TEST(EnhanceRecent, TheDateLabelIsTodaysTimeElseTheMonthAndDay)
{
    const QDateTime today(QDate(2026, 1, 6), QTime(14, 5));
    const QDateTime earlier(QDate(2025, 12, 24), QTime(9, 0));
    EXPECT_EQ(EnhanceHistory::when(today, recentContext("24")), "Today 14:05");
    EXPECT_EQ(EnhanceHistory::when(today, recentContext("12")), "Today 2:05 PM");
    EXPECT_EQ(EnhanceHistory::when(earlier, recentContext("12")), "Dec 24") << "no year";
    EXPECT_EQ(EnhanceHistory::when(today, recentContext(std::nullopt, "en_US")), "Today 2:05 PM");
    EXPECT_EQ(EnhanceHistory::when(today, recentContext(QStringLiteral("system"), "en_GB")), "Today 14:05");
}

TEST(EnhanceRecent, TheMenuListsTheTwentyNewest)
{
    RecentHome h;
    const auto rows = EnhanceHistory::menuRows(h.deps(), recentContext("24"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (EnhanceHistory::MenuRow{"20260105-090000", "Newest saved ask", "Jan 5"}));
    for (int i = 0; i < 30; ++i) {
        h.model.setEntry(std::nullopt);
        h.model.setDraft(QStringLiteral("ask %1").arg(i));
        EnhanceHistory::save(h.deps(), h.model, false);
        h.clock.advance(1000);
    }
    const auto many = EnhanceHistory::menuRows(h.deps(), recentContext("24"));
    ASSERT_EQ(many.size(), 20);
    EXPECT_EQ(many.first().title, "ask 29");
    EXPECT_EQ(many.first().when, "Today 10:15");
}

TEST(EnhanceRecent, ASavedAskComesBackWithItsPicturesAndKeepsItsFolder)
{
    RecentHome h;
    EnhanceModel& m = h.model;
    m.setDraft("work in the window");
    m.setProblem(QStringLiteral("a problem"));
    m.setExpanded(QUuid::createUuid());
    // Three pictures, the second file missing.
    const QString dir = h.home + "/enhance/history/20260103-120000";
    agenttest::write(dir + "/entry.json",
                     R"({"ask":"kept ask","notes":["one","two","three"],"result":"kept prompt","at":1,"sent":false})");
    const QByteArray p1 = support::colourPng(3, 3, Qt::red), p3 = support::colourPng(4, 4, Qt::blue);
    agenttest::write(dir + "/picture-1.png", p1);
    agenttest::write(dir + "/picture-3.png", p3);
    agenttest::write(dir + "/picture-4.png", p3);

    ASSERT_TRUE(EnhanceHistory::pick(h.deps(), "20260103-120000", m));
    EXPECT_EQ(m.draft(), "kept ask");
    EXPECT_EQ(m.result(), "kept prompt");
    ASSERT_EQ(m.shots().size(), 2) << "the missing picture and its note are left out; none past the notes";
    EXPECT_EQ(m.shots()[0].png, p1);
    EXPECT_EQ(m.shots()[1].note, "three");
    EXPECT_EQ(m.entry(), QStringLiteral("20260103-120000"));
    EXPECT_FALSE(m.problem() || m.note() || m.expanded());
    EXPECT_EQ(h.logs.last(), "enhance: opened a recent ask (kept)");
    // The work that was in the window was saved first, as a new ask.
    EXPECT_TRUE(h.folders().contains("20260106-101500"));

    // Reopening the same ask saves nothing and replaces the edits since.
    const QStringList before = h.folders();
    m.setDraft("edited");
    ASSERT_TRUE(EnhanceHistory::pick(h.deps(), "20260103-120000", m));
    EXPECT_EQ(m.draft(), "kept ask");
    EXPECT_EQ(h.folders(), before);

    EXPECT_FALSE(EnhanceHistory::pick(h.deps(), "20990101-000000", m)) << "an ask no longer listed";
}

TEST(EnhanceRecent, ARunsAskComesBackWithItsRewriteAndANoteAboutItsPictures)
{
    RecentHome h;
    EnhanceModel& m = h.model;
    m.attach(support::colourPng(3, 3, Qt::red));
    ASSERT_TRUE(EnhanceHistory::pick(h.deps(), "20260103-080000", m));
    EXPECT_EQ(m.draft(), "Run ask with pictures");
    EXPECT_EQ(m.result(), "Rewritten") << "unwrapped from result.md";
    EXPECT_TRUE(m.shots().isEmpty());
    EXPECT_FALSE(m.entry());
    EXPECT_EQ(m.note(), "This ask had 3 pictures, from before pictures were kept: take them again with Highlight.");
    EXPECT_EQ(h.logs.last(), "enhance: opened a recent ask (from a run)");

    // An older run without pictures sets no note; the run's words are saved when another opens.
    h.clock.advance(60'000);
    ASSERT_TRUE(EnhanceHistory::pick(h.deps(), "20251231-235959", m));
    EXPECT_FALSE(m.note());
    EXPECT_TRUE(h.folders().contains("20260106-101600")) << qPrintable(h.folders().join(","));
}
