// The unread list from real run folders through the store: each run's line, the summary the
// floating icon shows, and what choosing an entry or "Mark all read" does on disk.
#include "base/dock/unread_list.h"

#include "base/agents/agent_test_support.h"

#include <QFileInfo>

using agenttest::Files;
using agenttest::Rig;

namespace {
Files done(std::optional<QByteArray> kind, const Files& more = {})
{
    Files f{{"input.md", "q"}, {"status", "done"}};
    if (kind)
        f.insert("kind", *kind);
    for (auto it = more.begin(); it != more.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

const QLocale us(QLocale::English, QLocale::UnitedStates);
const QDateTime now(QDate(2026, 1, 2), QTime(9, 0));
QString at(int h, int m) { return us.toString(QTime(h, m), QLocale::ShortFormat); }

QStringList lines(const AgentStore& store)
{
    QStringList out;
    for (const auto& u : store.unreadRuns())
        out << UnreadList::line(u, now, us);
    return out;
}
} // namespace

TEST(UnreadList, EachRunsLineNamesItsKindAndWhen)
{
    Rig rig;
    rig.agent("chat");
    rig.agent("news", "# N\n", {{"mission.json", R"({"title": "Daily News"})"}});
    rig.run("chat", "20260102-081500", done(std::nullopt));
    rig.run("chat", "20260102-081400", done("chat"));
    rig.run("news", "20260101-173000", done("pull"));
    rig.run("news", "20260101-173100", done("report"));
    rig.run("news", "20260101-173200", done("check"));
    // The heartbeat entry wins over the kind, a file or a folder alike.
    rig.run("news", "20260101-173300", done("check", {{"heartbeat", ""}}));
    rig.run("news", "20260101-173400", done("report", {{"heartbeat/beat.txt", "1"}}));
    const auto store = rig.make();

    const QString dot = QStringLiteral(" \u00B7 ");
    const QString yesterday = QStringLiteral("Jan 1, 2026 ");
    EXPECT_EQ(lines(*store), (QStringList{
                                 "Pim" + dot + "reply" + dot + at(8, 15),
                                 "Pim" + dot + "reply" + dot + at(8, 14),
                                 "Daily News" + dot + "heartbeat" + dot + yesterday + at(17, 34),
                                 "Daily News" + dot + "heartbeat" + dot + yesterday + at(17, 33),
                                 "Daily News" + dot + "check" + dot + yesterday + at(17, 32),
                                 "Daily News" + dot + "report" + dot + yesterday + at(17, 31),
                                 "Daily News" + dot + "report" + dot + yesterday + at(17, 30),
                             }));
    // A run whose id gives no start ends with the second separator.
    UnreadList::Unread odd{"chat", "Pim", store->unreadRuns().first().run};
    odd.run.id = "later";
    EXPECT_EQ(UnreadList::line(odd, now, us), "Pim" + dot + "reply" + dot);
}

TEST(UnreadList, TheSummaryListsEightAndCountsTheRest)
{
    const struct {
        int runs;
        int bullets;
        QString last; // the closing line; empty: the last line is a bullet
    } cases[] = {
        {0, 0, "0 unread:"}, {3, 3, ""}, {8, 8, ""}, {9, 8, "\u2026and 1 more"}, {12, 8, "\u2026and 4 more"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.agent("scout");
        for (int i = 0; i < c.runs; ++i)
            rig.run("scout", QStringLiteral("20260102-08%1").arg(i, 2, 10, QChar('0')) + "00", done("pull"));
        const auto store = rig.make();
        const QString s = UnreadList::summary(store->unreadRuns(), now, us);
        QStringList rows = s.split(u'\n');
        if (c.runs == 0) {
            EXPECT_EQ(s, "0 unread:\n");
            continue;
        }
        EXPECT_EQ(rows.first(), QString::number(c.runs) + " unread:") << c.runs;
        EXPECT_EQ(s.count(QStringLiteral("\u2022 ")), c.bullets) << c.runs;
        EXPECT_EQ(rows.size(), 1 + c.bullets + (c.last.isEmpty() ? 0 : 1)) << qPrintable(s);
        if (!c.last.isEmpty()) {
            EXPECT_EQ(rows.last(), c.last) << c.runs;
        }
        // Newest first: the first bullet is the last run written.
        EXPECT_EQ(rows[1], QStringLiteral("\u2022 Scout \u00B7 report \u00B7 ") + at(8, c.runs - 1)) << c.runs;
    }
    EXPECT_EQ(UnreadList::pill(3), "3 unread");
}

TEST(UnreadList, ChoosingOpensTheAgentAndMarkAllReadMarksEveryRunInOneGo)
{
    Rig rig;
    rig.agent("chat");
    rig.agent("scout");
    rig.run("chat", "20260102-081500", done(std::nullopt));
    rig.run("scout", "20260101-173000", done("pull"));
    rig.run("scout", "20260101-173100", done("pull"));
    const auto store = rig.make();
    ASSERT_EQ(store->unreadRuns().size(), 3);

    // Choosing a run shows its agent and leaves it unread: the agents window marks what it shows.
    QStringList shown;
    const auto show = [&](const Agent& a) { shown << a.name; };
    UnreadList::choose(*store, store->unreadRuns().first(), show);
    EXPECT_EQ(shown, QStringList{"chat"});
    EXPECT_EQ(store->unreadRuns().size(), 3);

    // A run whose agent is gone cannot be opened: choosing it only marks it seen.
    UnreadList::Unread orphan = store->unreadRuns().last();
    orphan.agent = "deleted";
    shown.clear();
    UnreadList::choose(*store, orphan, show);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(orphan.run.dir + "/seen"));
    EXPECT_EQ(store->unreadRuns().size(), 2);

    // Mark all read: every listed run of every agent gets its "seen" marker.
    UnreadList::markAllRead(*store, store->unreadRuns());
    EXPECT_TRUE(store->unreadRuns().isEmpty());
    for (const auto& [a, id] : {std::pair{"chat", "20260102-081500"}, std::pair{"scout", "20260101-173000"},
                                std::pair{"scout", "20260101-173100"}})
        EXPECT_TRUE(QFileInfo::exists(rig.runDir(a, id) + "/seen")) << a << id;
}
