// What the history window's lists and rows are made of: the row texts, the sidebar's lines and
// drops, the turn list's lines and tags, and the selections as the lists read and set them.
#include "base/foundation/internet_time.h"
#include "base/history/history_rig.h"
#include "base/history/history_row_text.h"
#include "base/history/session_lines.h"
#include "base/history/session_lists.h"
#include "base/history/turn_list_rows.h"
#include "base/look/clock_style.h"
#include "support/qt_printers.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace historytest;

namespace {

// The decoded optional is dereferenced unchecked, so the JSON passed in must hold every field a
// session needs.
HistorySession sessionOf(const QByteArray& json)
{
    return *HistorySession::fromJson(QJsonDocument::fromJson(json).object());
}
HistoryTurn turnOf(const QByteArray& json) { return *HistoryTurn::fromJson(QJsonDocument::fromJson(json).object()); }

// Both texts are pasted into the JSON as they are, so a quote or backslash in them must already be
// escaped. The two-argument arg() fills both places in one pass, so a "%2" inside the prompt would
// stay as text.
QByteArray turnWith(const QString& prompt, const QString& at)
{
    return QStringLiteral(R"({"prompt": "%1", "answer": "a", "images": [], "tools": 0, "out": 0, "in": 0, "at": "%2"})")
        .arg(prompt, at)
        .toUtf8();
}

// Flattens the rows to one string each, so a single comparison checks order, kind, pin, fold and
// folder count together. Fields it leaves out, such as groupHeading, need checks of their own.
QStringList kinds(const QList<SessionLine>& rows)
{
    QStringList out;
    for (const SessionLine& r : rows) {
        switch (r.kind) {
        case SessionLine::Kind::section:
            out << "# " + r.text;
            break;
        case SessionLine::Kind::pinnedAnswers:
            out << "answers " + r.text;
            break;
        case SessionLine::Kind::folder:
            out << QStringLiteral("folder %1 (%2)%3").arg(r.text).arg(r.count).arg(r.folded ? " folded" : "");
            break;
        case SessionLine::Kind::placeholder:
            out << "placeholder " + r.text;
            break;
        case SessionLine::Kind::session:
            // A row of this kind must carry its session, since the optional is read without a
            // check.
            out << QStringLiteral("%1%2").arg(r.session->id, r.pinned ? " pinned" : "");
            break;
        }
    }
    return out;
}

} // namespace

TEST(HistoryRowText, SessionDetailLine)
{
    // The moment and the zone are both passed in, so the ages below depend on neither the
    // machine's clock nor its time zone.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'758'121'200'000, QTimeZone::utc()); // 15:00 UTC
    // An image count of 0 and an end that is not a time each drop their part of the line along
    // with its separator. A session started by Claude shows that in place of its prompt count, so
    // the 9 never appears.
    const struct {
        QByteArray extra;
        QString end;
        QString want;
    } cases[] = {
        {R"("prompts": 1, "images": 1)", "2025-09-17T14:00:00.000Z", "shop · 1 prompts · 1 images · 1 hour ago"},
        {R"("prompts": 4, "images": 0)", "not a time", "shop · 4 prompts"},
        {R"("prompts": 9, "images": 0, "byClaude": true)", "2025-09-16T15:00:00Z",
         "shop · started by Claude · yesterday"},
        // One calendar rule with the day groups: the evening before is yesterday, not hours ago;
        // 47.9 hours back is two days, not yesterday.
        {R"("prompts": 2, "images": 0)", "2025-09-16T23:00:00Z", "shop · 2 prompts · yesterday"},
        {R"("prompts": 2, "images": 0)", "2025-09-15T15:06:00Z", "shop · 2 prompts · 2 days ago"},
        {R"("prompts": 2, "images": 0)", "2025-09-10T16:00:00Z", "shop · 2 prompts · last week"},
        // A line feed in the folder's name stays on the row's one line.
        {R"("prompts": 3, "images": 0, "project": "/home/ann/my\nshop")", "2025-09-17T14:00:00.000Z",
         "my shop · 3 prompts · 1 hour ago"},
    };
    for (const auto& c : cases) {
        // The extra fields come last in the object so that a second "project" key overrides the
        // first, which the line feed case relies on. The default project ends in a slash and must
        // still give "shop".
        const HistorySession s
            = sessionOf(QStringLiteral(R"({"id": "x", "path": "/t/x.jsonl", "project": "/home/ann/shop/",
            "title": "t", "first": "f", "requests": 1, "tokens": {"in": 0, "out": 0, "cache_write": 0, "cache_read": 0},
            "end": "%1", %2})")
                            .arg(c.end, QString::fromUtf8(c.extra))
                            .toUtf8());
        EXPECT_EQ(HistoryRowText::sessionDetail(s, now, QTimeZone::utc()), c.want) << c.extra.constData();
    }
    // Each age lands under the heading that names the same days.
    const struct {
        const char* end;
        const char* bucket;
    } groups[] = {{"2025-09-16T23:00:00Z", "Yesterday"},
                  {"2025-09-15T15:06:00Z", "Previous 7 days"},
                  {"2025-09-10T16:00:00Z", "Previous 30 days"}};
    // Calendar days decide here, not elapsed hours: 10 September 16:00 is only 6 days and 23 hours
    // before now, yet seven dates back, so it falls past "Previous 7 days" just as its row says
    // "last week".
    for (const auto& g : groups)
        EXPECT_EQ(SessionLists::bucket(InternetTime::read(g.end, InternetTime::Fraction::none), now, QTimeZone::utc()),
                  g.bucket);
}

TEST(HistoryRowText, TheShortTimeHasNoSecondsInAnyLocale)
{
    const QList<QLocale> all
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards the loop below: with an empty or tiny list of locales it would pass without having
    // checked anything.
    ASSERT_GT(all.size(), 100);
    int withSeconds = 0;
    for (const QLocale& locale : all) {
        // Changing 37 seconds to 0 must leave the text alone, while going from 10:08 to 10:09 must
        // change it. The second check stops a format that drops the minutes as well from passing.
        const QString at = Clock::shortTime(QTime(10, 8, 37), locale);
        EXPECT_EQ(at, Clock::shortTime(QTime(10, 8, 0), locale)) << locale.name().toStdString();
        EXPECT_NE(at, Clock::shortTime(QTime(10, 9, 37), locale)) << locale.name().toStdString();
        // Adds 1 for each locale whose own short format tells 10:08:37 from 10:08:00.
        withSeconds += locale.toString(QTime(10, 8, 37), QLocale::ShortFormat)
                       != locale.toString(QTime(10, 8, 0), QLocale::ShortFormat);
    }
    // Some locales' own short form does carry seconds: the rule above is not idle.
    EXPECT_GT(withSeconds, 0);
    // The time needs its fraction to be read at all, as TurnTimeNeedsFractionalSeconds shows; the
    // 37 seconds must then vanish from the row.
    const HistoryTurn t = turnOf(turnWith("p", "2025-09-17T14:05:37.250Z"));
    EXPECT_EQ(HistoryRowText::rowTime(t, QLocale::c(), QTimeZone::utc()),
              QLocale::c().toString(QDate(2025, 9, 17), QLocale::ShortFormat) + " 14:05");
}

TEST(HistoryRowText, TurnTexts)
{
    // An empty prompt reads "(an image)" even when the image list is empty, as in the second case.
    // Counts below 1000 stay exact and larger ones are compacted, so 999 stays 999 and 12345
    // becomes 12k.
    const struct {
        QByteArray json;
        QString prompt, counts, out, shortOut;
    } cases[] = {
        {R"({"prompt": "", "answer": "", "images": ["/p.png"], "tools": 12, "out": 999, "in": 12345})", "(an image)",
         "12 tool calls · 999 tokens out · 12k in", "999 out", ""},
        {R"({"prompt": "", "answer": "", "images": [], "tools": 0, "out": 12345, "in": 2500000, "byClaude": true})",
         "Started by Claude: (an image)", "0 tool calls · 12k tokens out · 2.5M in", "12k out", ""},
        {R"({"prompt": "Fix it", "answer": "", "images": [], "tools": 1, "out": 950, "in": 0, "byClaude": false})",
         "Fix it", "1 tool calls · 950 tokens out · 0 in", "950 out", ""},
        // The recorded figure stays; the line beside it says it is short.
        {R"({"prompt": "Fix it", "answer": "x", "images": [], "tools": 1, "out": 33, "in": 9018,
             "outShort": {"replies": 1, "out": 3, "chars": 7899}})",
         "Fix it", "1 tool calls · 33 tokens out · 9k in", "33 out",
         "Recorded as 3 tokens out for 7899 characters of answer: Claude Code wrote down far fewer than it produced."},
        {R"({"prompt": "Go", "answer": "x", "images": [], "tools": 0, "out": 10, "in": 0,
             "outShort": {"replies": 2, "out": 10, "chars": 19898}})",
         "Go", "0 tool calls · 10 tokens out · 0 in", "10 out",
         "2 replies recorded as 10 tokens out for 19898 characters of answer: Claude Code wrote down far fewer than "
         "it produced."},
    };
    for (const auto& c : cases) {
        const HistoryTurn t = turnOf(c.json);
        EXPECT_EQ(HistoryRowText::turnPrompt(t), c.prompt);
        EXPECT_EQ(HistoryRowText::countLine(t), c.counts);
        EXPECT_EQ(HistoryRowText::outLine(t), c.out);
        // The sentence takes its figures from outShort, not from the turn's totals: the turn with
        // 33 tokens out is reported as 3 for 7899 characters. The number of replies is named only
        // when it is above one. Without outShort the line is empty.
        EXPECT_EQ(HistoryRowText::shortOutLine(t), c.shortOut);
    }
    // The noun does not change with the number, so one session still reads "1 sessions".
    EXPECT_EQ(HistoryRowText::otherAccountLine(1), "1 sessions in another account");
    EXPECT_EQ(HistoryRowText::pinnedAnswersLine(3), "3 from all sessions");
}

TEST(HistoryRowText, TurnTimeNeedsFractionalSeconds)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The two stamps differ only in the ".250". A turn's time without a fraction counts as
    // unreadable and gives empty texts, whereas a session's end is accepted in both forms, as the
    // cases of SessionDetailLine show.
    const HistoryTurn with = turnOf(turnWith("p", "2025-09-17T14:05:00.250Z"));
    const HistoryTurn without = turnOf(turnWith("p", "2025-09-17T14:05:00Z"));
    // The expected text is built with the same QLocale because locale data, down to the kind of
    // space before PM, can change between Qt versions.
    EXPECT_EQ(HistoryRowText::rowTime(with, english, QTimeZone::utc()),
              english.toString(QDate(2025, 9, 17), QLocale::ShortFormat) + " "
                  + english.toString(QTime(14, 5), QLocale::ShortFormat));
    EXPECT_TRUE(
        HistoryRowText::detailTime(with, english, QTimeZone::utc()).startsWith("Wednesday, September 17, 2025"));
    EXPECT_EQ(HistoryRowText::rowTime(without, english, QTimeZone::utc()), "");
    EXPECT_EQ(HistoryRowText::detailTime(without, english, QTimeZone::utc()), "");
}

TEST(SessionLines, SectionsInTheirOrder)
{
    HistoryModelRig rig;
    // The answers row counts pinned turns, not pinned sessions: one of each is stored here, and
    // the turn gives the 1 in "answers 1 from all sessions".
    rig.file("home/history/pins.json",
             R"({"sessions": ["p"], "turns": [{"session": "p", "sessionTitle": "P", "prompt": "q", "answer": "a"}]})");
    rig.file("home/history/folders.json",
             R"({"folders": [{"id": "F1", "name": "Work"}, {"id": "F2", "name": "Empty"}], "sessions": {"f": "F1"}})");
    // One session for each place a row can land: p is pinned, f is filed in F1, and g and o are
    // loose, so they go under date headings. A session shown under Pinned or in a folder is not
    // repeated among the groups.
    rig.answer("history", list({session("p", "2025-09-17T14:00:00Z"), session("f", "2025-09-17T13:00:00Z"),
                                session("g", "2025-09-17T12:00:00Z"), session("o", "2025-09-01T12:00:00Z")}));
    rig.m().setGroupBy("date");
    rig.load();
    EXPECT_EQ(
        kinds(SessionLines::of(rig.m())),
        (QStringList{"# Pinned", "answers 1 from all sessions", "p pinned", "folder Work (1)", "f", "folder Empty (0)",
                     "placeholder Drag sessions here", "# Today", "g", "# Previous 30 days", "o"}));

    // A search that hides the pinned session keeps the answers row and its count of all pins; a
    // folded folder shows only its header; during a load "Reading…" stands for the groups.
    rig.m().setSearch("first of g");
    rig.m().setCollapsed({"F1"});
    // Starts the load without waiting, unlike rig.load(), so that the rows are read while
    // loading() is still true.
    rig.m().load();
    EXPECT_EQ(kinds(SessionLines::of(rig.m())),
              (QStringList{"# Pinned", "answers 1 from all sessions", "folder Work (0) folded", "folder Empty (0)",
                           "placeholder Drag sessions here", "# Reading…"}));
    // Lets the load end before the test goes on, with 20 seconds as the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.m().loading(); }, 20000));

    HistoryModelRig bare;
    bare.answer("history", list({session("g", "2025-09-17T12:00:00Z")}));
    // Without grouping there is still one heading row above the sessions, hence two rows. It must
    // keep groupHeading set, because that flag is what makes a heading accept a drop out of a
    // folder.
    bare.m().setGroupBy("none");
    bare.load();
    const QList<SessionLine> rows = SessionLines::of(bare.m());
    ASSERT_EQ(rows.size(), 2); // no pinned section without pins
    EXPECT_TRUE(rows[0].groupHeading);

    // A line feed in a project folder's name stays on its heading's one line.
    HistoryModelRig byFolder;
    // The doubled backslash puts the JSON escape \n into the answer, and decoding turns it into a
    // real line feed. The heading shows it as a space, while the session's id keeps it.
    byFolder.answer("history", list({session("my\\nshop", "2025-09-17T12:00:00Z")}));
    byFolder.m().setGroupBy("project");
    byFolder.load();
    EXPECT_EQ(kinds(SessionLines::of(byFolder.m())), (QStringList{"# my shop", "my\nshop"}));
}

TEST(SessionLines, TagsAndDrops)
{
    using K = SessionLine::Kind;
    using D = SessionLine::Drop;
    const HistoryFolder f{"F1", "Work"};
    const HistorySession s = sessionOf(session("s", "2025-09-17T12:00:00Z"));
    // A tag is the value a selection holds for the row, and a row without one cannot be selected.
    // The drop follows the row's fields, not its text: a section takes sessions out of folders
    // only as a group heading, and a session row accepts a drop only when it sits in a folder,
    // which then receives what is dropped.
    const struct {
        SessionLine row;
        std::optional<QString> tag;
        D drop;
    } cases[] = {
        {{.kind = K::section, .text = "Pinned"}, std::nullopt, D::none},
        {{.kind = K::section, .text = "Today", .groupHeading = true}, std::nullopt, D::outOfFolders},
        {{.kind = K::section, .text = "Reading…"}, std::nullopt, D::none},
        {{.kind = K::pinnedAnswers}, "pinned-turns", D::none},
        {{.kind = K::folder, .folder = f}, std::nullopt, D::intoFolder},
        {{.kind = K::placeholder, .folder = f}, std::nullopt, D::intoFolder},
        {{.kind = K::session, .session = s, .folder = f}, "s", D::intoFolder},
        {{.kind = K::session, .session = s}, "s", D::none},
        {{.kind = K::session, .session = s, .pinned = true}, "s", D::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row.tag(), c.tag) << qPrintable(c.row.text);
        // The kind is printed as a number too, since several of these rows have no text to tell
        // them apart.
        EXPECT_EQ(c.row.drop(), c.drop) << qPrintable(c.row.text) << " kind " << int(c.row.kind);
    }
}

TEST(TurnListRows, PinnedCopiesAndHeadings)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z")}));
    // The engine answers oldest first and the model turns that round, so "two" becomes the first
    // turn and "one" the second.
    rig.answer("turns-a",
               list({turnWith("one", "2025-09-17T10:00:00.000Z"), turnWith("two", "2025-09-17T11:00:00.000Z")}));
    rig.load();
    rig.waitTurns(2);
    QList<TurnListRow> rows = TurnListRows::of(rig.m());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text, ""); // one section, with an empty heading
    EXPECT_EQ(rows[1].turn->prompt, "two");
    EXPECT_EQ(rows[1].tag, rows[1].turn->id());

    // A copy, because the rows are built anew after the pin and the checks below still need this
    // turn's id.
    const HistoryTurn one = rig.m().turns()[1];
    rig.m().togglePin(one);
    rows = TurnListRows::of(rig.m());
    // Two headings, the pinned copy of "one", then "two" and "one" again. A pinned turn stays in
    // the full list, so its copy carries the prefix "pin:" to keep the two rows' tags distinct.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].text, "Pinned");
    EXPECT_EQ(rows[1].tag, "pin:" + one.id());
    EXPECT_TRUE(rows[1].pinned);
    EXPECT_EQ(rows[2].text, "All turns");
    EXPECT_FALSE(rows[3].pinned);
    EXPECT_TRUE(rows[4].pinned);
    EXPECT_EQ(rows[4].tag, one.id());
}

TEST(HistorySelections, SidebarAndTurnList)
{
    HistoryModelRig rig;
    // Only an answer of b is pinned, not b itself, so the first load still selects a, the first
    // session shown.
    rig.file("home/history/pins.json",
             R"({"sessions": [], "turns": [{"session": "b", "sessionTitle": "B", "prompt": "q", "answer": "a"}]})");
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z")}));
    rig.answer("turns-a",
               list({turnWith("one", "2025-09-17T10:00:00.000Z"), turnWith("two", "2025-09-17T11:00:00.000Z")}));
    rig.answer("turns-b", list({turnWith("three", "2025-09-16T10:00:00.000Z")}));
    rig.load();
    rig.waitTurns(2);
    EXPECT_EQ(rig.m().sidebarTag(), "a");

    // The pinned answers keep the session and pick the first answer.
    rig.m().selectSidebar("pinned-turns");
    EXPECT_TRUE(rig.m().showPinnedTurns());
    EXPECT_EQ(rig.m().sidebarTag(), "pinned-turns");
    EXPECT_EQ(rig.m().selected()->id, "a");
    EXPECT_EQ(rig.m().pinnedPick()->prompt, "q");
    // An id that matches no pinned answer clears the pick instead of keeping the former one.
    rig.m().selectPinned("nothing such");
    EXPECT_FALSE(rig.m().pinnedPick());
    // Unpinning the picked answer lets go of it; unpinning another keeps the pick.
    const PinnedTurn pick = rig.m().pinnedTurns().first();
    rig.m().selectPinned(pick.id());
    // This value matches no stored pin, so removing it must leave both the list and the pick as
    // they are.
    rig.m().unpin(PinnedTurn{"other", "O", std::nullopt, "x", "y"});
    EXPECT_EQ(rig.m().pinnedPick(), pick);
    rig.m().unpin(pick);
    EXPECT_FALSE(rig.m().pinnedPick());
    EXPECT_TRUE(rig.m().pinnedTurns().isEmpty());

    rig.m().selectSidebar("b");
    EXPECT_FALSE(rig.m().showPinnedTurns());
    // b has one turn where a had two, so the count alone shows that the new session's turns have
    // arrived.
    rig.waitTurns(1);
    EXPECT_EQ(rig.m().turns()[0].prompt, "three");

    // A value that names no session leaves none selected and no turns.
    rig.m().selectSidebar("gone");
    EXPECT_FALSE(rig.m().selected());
    EXPECT_TRUE(rig.m().turns().isEmpty());
    EXPECT_EQ(rig.m().sidebarTag(), std::nullopt);

    rig.m().selectSidebar("a");
    rig.waitTurns(2);
    const HistoryTurn one = rig.m().turns()[1];
    rig.m().togglePin(one);
    // The pinned copy's row keeps its own tag; the turn is the same.
    rig.m().selectTurnRow("pin:" + one.id());
    EXPECT_EQ(rig.m().turn()->prompt, "one");
    EXPECT_EQ(rig.m().turnListTag(), "pin:" + one.id());
    rig.m().selectTurnRow(one.id());
    EXPECT_EQ(rig.m().turnListTag(), one.id());
    // A turn chosen elsewhere shows on its row in the list of all turns.
    rig.m().setFind("two");
    EXPECT_EQ(rig.m().turn()->prompt, "two");
    EXPECT_EQ(rig.m().turnListTag(), rig.m().turn()->id());
    rig.m().selectTurnRow(std::nullopt);
    EXPECT_FALSE(rig.m().turn());
    EXPECT_EQ(rig.m().turnListTag(), std::nullopt);
}

TEST(HistorySelections, PicturesAndTheirTurns)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z")}));
    rig.answer(
        "turns-a",
        list({R"({"prompt": "old", "answer": "", "images": ["/1.png", "/2.png"], "tools": 0, "out": 0, "in": 0})",
              R"({"prompt": "new", "answer": "", "images": ["/3.png"], "tools": 0, "out": 0, "in": 0})"}));
    rig.load();
    rig.waitTurns(2);
    QStringList paths;
    // Turns go newest first, but the pictures within a turn keep their own order: /3.png comes
    // before /1.png, and /1.png before /2.png.
    for (const auto& [path, turn] : rig.m().pictures())
        paths << path + "@" + turn.prompt;
    EXPECT_EQ(paths, (QStringList{"/3.png@new", "/1.png@old", "/2.png@old"}));
    // Set before showTurnOf so that the last check can tell whether going to a picture's turn
    // changes the tab.
    rig.m().setTab(1);
    rig.m().showTurnOf("/2.png");
    EXPECT_EQ(rig.m().turn()->prompt, "old");
    EXPECT_EQ(rig.m().turnTag(), rig.m().turn()->id());
    EXPECT_EQ(rig.m().tab(), 1);
}

TEST(HistorySelections, ClearFiltersKeepsTheSearchAndUnfilingLeavesFolders)
{
    HistoryModelRig rig;
    rig.file("home/history/folders.json", R"({"folders": [{"id": "F1", "name": "Work"}], "sessions": {"a": "F1"}})");
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z")}));
    rig.load();
    rig.m().setSearch("first");
    rig.m().setStatus("all");
    rig.m().setNotInApp(true);
    rig.m().setGroupBy("project");
    rig.m().setSortBy("alpha");
    // filtered() does not look at the search: it turns false below while "first" is still set.
    EXPECT_TRUE(rig.m().filtered());
    rig.m().clearFilters();
    EXPECT_FALSE(rig.m().filtered());
    EXPECT_EQ(rig.m().filters().search, "first");
    EXPECT_EQ(rig.m().filters().groupBy, "app");
    EXPECT_EQ(rig.m().filters().sortBy, "app");
    // The reset reaches the stored settings as well, so a model made later would not bring the
    // cleared filter back.
    EXPECT_EQ(rig.defaults.object("history.status").value_or(QVariant()).toString(), "active");

    // An id that names no session is passed over and does not stop the others from being unfiled.
    rig.m().unfile({"a", "not a session"});
    EXPECT_TRUE(rig.m().inFolder().isEmpty());
    // The quotes are part of what is looked for, so a letter a inside some other word does not
    // count.
    EXPECT_FALSE(rig.read("home/history/folders.json").contains("\"a\""));
}

TEST(HistorySelections, SessionsOpenSetting)
{
    const struct {
        // No value means that nothing is stored at all, which must read as open, unlike a stored
        // false.
        std::optional<QVariant> stored;
        bool want;
    } cases[] = {{std::nullopt, true}, {QVariant(false), false}, {QVariant(true), true}, {QVariant("no"), true}};
    for (const auto& c : cases) {
        HistoryModelRig rig;
        // Stored before the model is first asked for, so the setting is in place whenever the
        // model reads it.
        if (c.stored)
            rig.defaults.set("history.sessionsOpen", *c.stored);
        EXPECT_EQ(rig.m().sessionsOpenSetting(), c.want);
    }
}
