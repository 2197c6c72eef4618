// The sidebar's lists: the grouping and order in force, the filters, the date headings at a
// fixed moment, the name order with numbers, and where pinned, filed and headless sessions go.
#include "base/history/session_lists.h"
#include "base/history/name_order.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Feeds small hand-built session lists to the functions of SessionLists and NameOrder and compares
// what comes back with expected ids, headings and group names. Sessions come from listedSession;
// results are reduced by listedIds and names, so one comparison checks both membership and order.
// The moment and the time zone are passed in wherever dates are grouped, which keeps the results
// independent of the machine's clock and zone. The tests share only constants and helpers, so they
// can run in any order.
const QTimeZone utc = QTimeZone::utc();
// Wednesday 2025-09-17, 15:00 UTC.
const QDateTime now(QDate(2025, 9, 17), QTime(15, 0), utc);

// Without a title the id serves as one, so name order and search then work on the id. Each id gets
// its own project path, so sessions fall into separate project groups unless a test overwrites it.
// An empty end leaves the field at its default, which is how the tests make an undated session.
HistorySession listedSession(const QString& id, const QString& end = {}, const QString& title = {})
{
    HistorySession s;
    s.id = id;
    s.title = title.isEmpty() ? id : title;
    s.project = QStringLiteral("/home/ann/") + id;
    if (!end.isEmpty())
        s.end = end;
    return s;
}

// Keeps the list's order, so an expected id list fails on a wrong order as well as on a missing
// session.
QStringList listedIds(const QList<HistorySession>& list)
{
    QStringList out;
    for (const HistorySession& s : list)
        out << s.id;
    return out;
}

// Takes the headings only; what each group holds has to be checked separately through its
// sessions.
QStringList names(const QList<SessionGroup>& groups)
{
    QStringList out;
    for (const SessionGroup& g : groups)
        out << g.name;
    return out;
}

} // namespace

TEST(SessionLists, ChoicesInForce)
{
    // An explicit groupBy wins over the app's choice: "date" with "project" gives "date". Only
    // "app" defers to appGroup, where "custom" turns into "none". A missing or unknown value on
    // either side ends as "date", as "weird" and "bogus" show.
    const struct {
        const char* groupBy;
        std::optional<QString> appGroup;
        const char* group;
    } groupCases[] = {
        {"app", std::nullopt, "date"}, {"app", "custom", "none"},       {"app", "project", "project"},
        {"app", "weird", "date"},      {"date", "project", "date"},     {"project", std::nullopt, "project"},
        {"none", "date", "none"},      {"bogus", std::nullopt, "date"},
    };
    for (const auto& c : groupCases) {
        SessionFilters f;
        f.groupBy = c.groupBy;
        f.appGroup = c.appGroup;
        EXPECT_EQ(SessionLists::group(f), QString(c.group))
            << c.groupBy << " / " << c.appGroup.value_or("-").toStdString();
    }
    // The same precedence for sorting, with recency as the fallback: the app's "title" is not a
    // known order here, so it gives "recency", while an explicit "alpha" holds against the app's
    // "recency".
    const struct {
        const char* sortBy;
        std::optional<QString> appSort;
        const char* sort;
    } sortCases[] = {
        {"app", std::nullopt, "recency"}, {"app", "alpha", "alpha"},     {"app", "recency", "recency"},
        {"app", "title", "recency"},      {"alpha", "recency", "alpha"}, {"recency", "alpha", "recency"},
    };
    for (const auto& c : sortCases) {
        SessionFilters f;
        f.sortBy = c.sortBy;
        f.appSort = c.appSort;
        EXPECT_EQ(SessionLists::sort(f), QString(c.sort)) << c.sortBy;
    }
    SessionFilters f;
    EXPECT_FALSE(SessionLists::filtered(f));
    f.notInApp = true;
    EXPECT_TRUE(SessionLists::filtered(f));
    // Starts again from the defaults, since notInApp left on would make the next check pass
    // whatever the status did. Status "all" counts as filtered even though it widens the list.
    f = {};
    f.status = QStringLiteral("all");
    EXPECT_TRUE(SessionLists::filtered(f));
}

TEST(SessionLists, DateHeadingsAtAFixedMoment)
{
    // Headings follow calendar days, not elapsed hours: 23:59 on the 16th is only about 15 hours
    // before the fixed moment, yet it is "Yesterday". The limits are exclusive, so day 7 already
    // belongs to the 30 days and day 30 to its month. A later hour of the same day is still
    // "Today", but a date three days ahead is not.
    const struct {
        const char* end;
        const char* bucket;
    } cases[] = {
        {"2025-09-17T00:00:00Z", "Today"},
        {"2025-09-17T14:59:00Z", "Today"},
        {"2025-09-16T23:59:00Z", "Yesterday"},
        {"2025-09-16T00:00:00Z", "Yesterday"},
        {"2025-09-15T12:00:00Z", "Previous 7 days"},
        {"2025-09-11T12:00:00Z", "Previous 7 days"},  // 6 days
        {"2025-09-10T12:00:00Z", "Previous 30 days"}, // 7 days
        {"2025-08-19T12:00:00Z", "Previous 30 days"}, // 29 days
        {"2025-08-18T12:00:00Z", "August 2025"},      // 30 days
        {"2024-12-25T12:00:00Z", "December 2024"},
        {"2025-09-20T12:00:00Z", "Previous 7 days"}, // in the future, not today
        {"2025-09-17T23:00:00Z", "Today"},
    };
    for (const auto& c : cases) {
        HistorySession s = listedSession("a", c.end);
        EXPECT_EQ(SessionLists::bucket(s.date(), now, utc), QString(c.bucket)) << c.end;
    }
    EXPECT_EQ(SessionLists::bucket(std::nullopt, now, utc), QStringLiteral("Older"));

    // Yesterday 23:59 moves to "Previous 7 days" once midnight has passed.
    const auto lateYesterday = listedSession("a", "2025-09-16T23:59:00Z").date();
    // These two checks are one minute apart, 24 hours and then 24 hours 1 minute after the
    // session; what changes the heading is the day count going from 1 to 2.
    EXPECT_EQ(SessionLists::bucket(lateYesterday, QDateTime(QDate(2025, 9, 17), QTime(23, 59), utc), utc),
              QStringLiteral("Yesterday"));
    EXPECT_EQ(SessionLists::bucket(lateYesterday, QDateTime(QDate(2025, 9, 18), QTime(0, 0), utc), utc),
              QStringLiteral("Previous 7 days"));
    // The day is the user's: 23:30 UTC is already tomorrow two hours east.
    const QTimeZone east(2 * 3600);
    // At +2 hours the session falls at 01:30 on the 17th and the fixed moment at 17:00 the same
    // day. In UTC the same session would be "Yesterday".
    EXPECT_EQ(SessionLists::bucket(listedSession("a", "2025-09-16T23:30:00Z").date(), now, east),
              QStringLiteral("Today"));
}

TEST(SessionLists, NameOrderComparesNumbersByValueInAnyCase)
{
    // Runs of digits compare as whole numbers, so 10 comes after 9 in "v1.10" and leading zeros
    // don't count: "item 007" equals "item 7". "Zed" against "apple" needs case folding, because
    // by character code Z (90) would come before a (97). The result is compared exactly, so it has
    // to be -1, 0 or 1 and not just any negative or positive number.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Notes 2", "Notes 10", -1}, {"notes 2", "NOTES 10", -1}, {"NOTES 2", "notes 10", -1},
        {"Notes 10", "Notes 9", 1},  {"abc", "ABC", 0},           {"abc", "abcd", -1},
        {"v1.10", "v1.9", 1},        {"item 007", "item 7", 0},   {"b", "A", 1},
        {"Zed", "apple", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOrder::compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(SessionLists, SortingIsStableAndUndatedComesLast)
{
    // "mid" and "twin" name the same instant, written .5 and .500, so recency has to keep them in
    // the order given here.
    QList<HistorySession> list{listedSession("undated"), listedSession("old", "2025-09-01T10:00:00Z", "b"),
                               listedSession("new", "2025-09-17T10:00:00Z", "b"),
                               listedSession("mid", "2025-09-10T10:00:00.5Z", "A"),
                               listedSession("twin", "2025-09-10T10:00:00.500Z", "c")};
    QList<HistorySession> recency = list;
    SessionLists::sortSessions(recency, QStringLiteral("recency"));
    EXPECT_EQ(listedIds(recency), (QStringList{"new", "mid", "twin", "old", "undated"}));
    // A fresh copy of the unsorted list, where "old" stands before "new" under the same title "b".
    // Getting "new" first therefore shows that the name sort breaks ties by date itself and
    // doesn't lean on an earlier recency sort.
    QList<HistorySession> alpha = list;
    SessionLists::sortSessions(alpha, QStringLiteral("alpha"));
    // Equal names stay newest first.
    EXPECT_EQ(listedIds(alpha), (QStringList{"mid", "new", "old", "twin", "undated"}));
}

TEST(SessionLists, GroupsInTheOrderOfTheirNewestSession)
{
    HistorySession shopOld = listedSession("shop-old", "2025-09-01T10:00:00Z", "zebra");
    shopOld.project = QStringLiteral("/home/ann/shop");
    HistorySession shopTree = listedSession("shop-tree", "2025-09-17T10:00:00Z", "Apple");
    // A worktree path counts towards the project that contains it, here "shop" and not "fix".
    shopTree.project = QStringLiteral("/home/ann/shop/.claude/worktrees/fix");
    HistorySession otherShop = listedSession("other-shop", "2025-09-05T10:00:00Z", "mango");
    // Another parent directory and a trailing slash still give the group "shop": projects are
    // grouped by the last folder name, not by the full path.
    otherShop.project = QStringLiteral("/srv/copies/shop/");
    HistorySession blog = listedSession("blog", "2025-09-16T10:00:00Z", "blog");
    blog.project = QStringLiteral("/home/ann/blog");
    const QList<HistorySession> shown{shopOld, blog, otherShop, shopTree};

    SessionFilters f;
    f.groupBy = QStringLiteral("project");
    f.sortBy = QStringLiteral("alpha");
    const QList<SessionGroup> byProject = SessionLists::groups(shown, f, now, utc);
    // "shop" leads because its newest session, on the 17th, is later than the one in "blog" on the
    // 16th; sorting the headings by name would put "blog" first. Inside the group the name order
    // applies: Apple, mango, zebra.
    ASSERT_EQ(names(byProject), (QStringList{"shop", "blog"}));
    EXPECT_EQ(listedIds(byProject.at(0).sessions), (QStringList{"shop-tree", "other-shop", "shop-old"}));

    f.groupBy = QStringLiteral("date");
    f.sortBy = QStringLiteral("recency");
    const QList<SessionGroup> byDate = SessionLists::groups(shown + QList{listedSession("undated")}, f, now, utc);
    // No session is 2 to 6 days old, so "Previous 7 days" is left out instead of appearing empty.
    // The sessions 12 and 16 days old share the 30-day heading.
    EXPECT_EQ(names(byDate), (QStringList{"Today", "Yesterday", "Previous 30 days", "Older"}));
    EXPECT_EQ(listedIds(byDate.at(2).sessions), (QStringList{"other-shop", "shop-old"}));

    f.groupBy = QStringLiteral("app");
    f.appGroup = QStringLiteral("custom");
    const QList<SessionGroup> one = SessionLists::groups(shown, f, now, utc);
    // The app's "custom" gives one group for everything, named by its count, and the recency order
    // set above still applies in it.
    ASSERT_EQ(names(one), QStringList{"4 sessions"});
    EXPECT_EQ(listedIds(one.at(0).sessions), (QStringList{"shop-tree", "blog", "other-shop", "shop-old"}));

    f.groupBy = QStringLiteral("none");
    const QList<SessionGroup> none = SessionLists::groups({}, f, now, utc);
    // Ungrouped, an empty list still yields one group, so callers can take the first; grouped by
    // project it yields no group at all.
    ASSERT_EQ(names(none), QStringList{"0 sessions"});
    EXPECT_TRUE(none.first().sessions.isEmpty());
    f.groupBy = QStringLiteral("project");
    EXPECT_TRUE(SessionLists::groups({}, f, now, utc).isEmpty());
}

TEST(SessionLists, FiltersSearchPinsFoldersAndHeadlessRuns)
{
    HistorySession plain = listedSession("plain", "2025-09-17T10:00:00Z", "Fix the login");
    plain.first = QStringLiteral("The LOGIN page breaks");
    HistorySession archived = listedSession("archived");
    archived.archived = true;
    HistorySession notInApp = listedSession("notinapp");
    notInApp.inApp = false;
    HistorySession headless = listedSession("headless");
    headless.headless = true;
    HistorySession renamed = listedSession("renamed", {}, "old title");
    renamed.appTitle = QStringLiteral("Shown title");
    HistorySession pinned = listedSession("pinned");
    HistorySession filed = listedSession("filed");
    HistorySession filedHeadless = listedSession("filed-headless");
    filedHeadless.headless = true;
    HistorySession lostFolder = listedSession("lost-folder");
    const QList<HistorySession> all{plain,  archived, notInApp,      headless,  renamed,
                                    pinned, filed,    filedHeadless, lostFolder};
    // "nowhere" matches no session, so a pin without a loaded session must be passed over.
    const QStringList pins{"pinned", "nowhere"};
    const HistoryFolder work{"F1", "Work"};
    // "pinned" is also filed under F1 but shows up in neither list below, as a pin takes
    // precedence over a folder. "lost-folder" points to a folder that isn't in the list given, so
    // it stays in the main list and doesn't vanish.
    const QHash<QString, QString> inFolder{
        {"filed", "F1"}, {"filed-headless", "F1"}, {"pinned", "F1"}, {"lost-folder", "GONE"}};

    // Headless runs need showRuns in the main list, but a filed one shows in its folder
    // regardless. Status and search do apply inside folders: "archived" and "login" both leave F1
    // empty. Expected ids follow the order of the full list.
    const struct {
        const char* status;
        bool notInApp;
        bool showRuns;
        const char* search;
        QStringList shown;
        QStringList folder;
    } cases[] = {
        {"active", false, false, "", {"plain", "renamed", "lost-folder"}, {"filed", "filed-headless"}},
        {"active", true, false, "", {"plain", "notinapp", "renamed", "lost-folder"}, {"filed", "filed-headless"}},
        {"active", false, true, "", {"plain", "headless", "renamed", "lost-folder"}, {"filed", "filed-headless"}},
        {"archived", false, false, "", {"archived"}, {}},
        {"all",
         true,
         true,
         "",
         {"plain", "archived", "notinapp", "headless", "renamed", "lost-folder"},
         {"filed", "filed-headless"}},
        // The first prompt is searched in any case; the name searched is the app's title.
        {"active", false, false, "login", {"plain"}, {}},
        {"active", false, false, "shown", {"renamed"}, {}},
        {"active", false, false, "old title", {}, {}},
    };
    for (const auto& c : cases) {
        SessionFilters f;
        f.status = c.status;
        f.notInApp = c.notInApp;
        f.showRuns = c.showRuns;
        f.search = c.search;
        EXPECT_EQ(listedIds(SessionLists::shown(all, pins, {work}, inFolder, f)), c.shown)
            << c.status << " notInApp=" << c.notInApp << " runs=" << c.showRuns << " search=" << c.search;
        EXPECT_EQ(listedIds(SessionLists::inFolder(work, all, pins, inFolder, f)), c.folder) << c.status << c.search;
    }

    // Pinned sessions: in pin order, loaded ones only, the search alone applies.
    EXPECT_EQ(listedIds(SessionLists::pinnedShown(all, {"archived", "pinned", "nowhere"}, {})),
              (QStringList{"archived", "pinned"}));
    EXPECT_TRUE(SessionLists::pinnedShown(all, {"archived", "pinned"}, "nothing like it").isEmpty());
    // Only names and first prompts are searched, not the project's path.
    SessionFilters f;
    // Every session here has a project under this path, so a search that looked at paths would
    // return matches.
    f.search = QStringLiteral("/home/ann");
    EXPECT_TRUE(SessionLists::shown(all, {}, {}, {}, f).isEmpty());
}
