// What the lists of briefs, meetings and channel conversations show: the listed conversations
// and the archived count, the shared switch's type rule, and the texts of cards and rows.
#include "base/conversation/report_list.h"
#include "base/agents/agent_test_support.h"
#include "base/look/clock_style.h"
#include "platform/defaults.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Turn ids double as time stamps, since the date texts below are derived from them. The turns get
// no folder here; a test that reads files sets `dir` itself.
Conversation listChat(const QString& id, const QStringList& turnIds = {})
{
    Conversation c;
    c.id = id;
    for (const QString& t : turnIds) {
        ::Run r;
        r.id = t;
        r.status = QStringLiteral("done");
        c.turns.append(r);
    }
    return c;
}

QStringList ids(const QList<Conversation>& chats)
{
    QStringList out;
    for (const Conversation& c : chats)
        out.append(c.id);
    return out;
}

// The day is pinned, so the expected texts don't depend on when the tests run. The zone is the
// system's, the same one the channel line is given below.
Clock::Context clock24()
{
    return {QStringLiteral("24"), QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::systemTimeZone(),
            QDate(2026, 1, 5)};
}

} // namespace

TEST(ReportList, PickShownAndCount)
{
    const QList<Conversation> all{listChat("a"), listChat("b"), listChat("c"), listChat("d")};
    // The result follows the order of the ids asked for, not that of the list, and an id without a
    // conversation is skipped.
    EXPECT_EQ(ids(ReportList::pick(all, {"c", "gone", "a"})), (QStringList{"c", "a"}));
    const auto archived = [](const Conversation& c) { return c.id == "b" || c.id == "d"; };
    const struct {
        bool show;
        QStringList want;
    } cases[] = {{false, {"a", "c"}}, {true, {"a", "b", "c", "d"}}};
    // With the switch on, archived conversations return to their own places in the list instead of
    // being added at the end.
    for (const auto& k : cases)
        EXPECT_EQ(ids(ReportList::shown(all, k.show, archived)), k.want) << k.show;
    EXPECT_EQ(ReportList::archivedCount(all, archived), 2);
    EXPECT_EQ(ReportList::archivedCount({}, archived), 0);
    EXPECT_EQ(ReportList::toggleTitle(2), "Archived (2)");
}

TEST(ReportList, TheSwitchIsABooleanDefaultingToOff)
{
    QTemporaryDir tmp;
    // A file in a fresh temporary folder guarantees that no value is stored yet, which the check
    // for the default needs.
    platform::Defaults d(QStringLiteral("com.example.reports"), tmp.path() + "/d.json");
    EXPECT_FALSE(ReportList::showArchived(d));
    const struct {
        QVariant value;
        bool want;
    } cases[] = {{true, true}, {false, false}, {QStringLiteral("YES"), false}, {qint64(1), false}};
    // Only a stored boolean counts. QVariant's own toBool would turn both "YES" and 1 into true,
    // so reading the value without a type check would fail the last two cases.
    for (const auto& k : cases) {
        d.set(ReportList::showArchivedKey, k.value);
        EXPECT_EQ(ReportList::showArchived(d), k.want) << k.value.toString().toStdString();
    }
    ReportList::setShowArchived(d, true);
    // The setter has to store a real boolean, or the type rule above would read it back as off.
    EXPECT_EQ(d.object(ReportList::showArchivedKey), QVariant(true));
}

TEST(ReportList, CardAndRowTexts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(Clock::abbreviatedDate(QDate(2026, 1, 3), us), "Jan 3, 2026");

    const Conversation one = listChat("x", {"20260103-080500"});
    const Conversation three = listChat("y", {"20260102-090000", "20260102-091000", "20260103-100000"});
    // Ids that don't parse as time stamps: the turns still count as messages but give no date.
    const Conversation undated = listChat("z", {"garbage", "garbage-2"});
    EXPECT_EQ(ReportList::cardDate(one, clock24()), QString::fromUtf8("Jan 3, 2026 · 08:05"));
    EXPECT_EQ(ReportList::cardDate(three, clock24()), QString::fromUtf8("Jan 2, 2026 · 09:00")); // the first turn
    EXPECT_EQ(ReportList::cardDate(undated, clock24()), "");
    EXPECT_EQ(ReportList::cardDate(listChat("empty"), clock24()), "");

    // The count appears from two turns on, and its text carries its own leading separator so that
    // it can be appended to a date.
    EXPECT_EQ(ReportList::messages(one), "");
    EXPECT_EQ(ReportList::messages(three), QString::fromUtf8(" · 3 messages"));

    // The channel line is dated by the last turn, unlike the card: `three` shows Jan 3 at 10:00
    // here and Jan 2 at 09:00 on its card. The expected time is formatted through the same locale,
    // because its exact spacing can vary between Qt versions.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const struct {
        Conversation c;
        QString want;
    } metas[] = {
        {one, "Jan 3, 2026, " + us.toString(QTime(8, 5), QLocale::ShortFormat)},
        {three, "Jan 3, 2026, " + us.toString(QTime(10, 0), QLocale::ShortFormat) + QString::fromUtf8(" · 3 messages")},
        {listChat("z1", {"garbage"}), ""},
        {undated, QString::fromUtf8(" · 2 messages")}, // no date: the line begins with the dot
        {listChat("none"), ""},
    };
    for (const auto& m : metas)
        EXPECT_EQ(ReportList::channelMeta(m.c, us, zone), m.want) << m.c.id.toStdString();
}

TEST(ReportList, TextsReadFromTheRunFolders)
{
    agenttest::Rig rig;
    Conversation meeting = listChat("m", {"20260103-100000", "20260103-101000"});
    // The first turn carries the agenda, the attendees and the report; the second has only a
    // result. This shows which turn each text is taken from.
    meeting.turns[0].dir = rig.run("chat", "20260103-100000",
                                   {{"agenda", "  Budget \n"},
                                    {"attendees", "lead-a, , lead-a/scout\n"},
                                    {"result.md", "Notes [[END_CALL]]\n\n\n\nEnd  \n\n"},
                                    {"input.md", "first"}});
    meeting.turns[0].question = "first";
    meeting.turns[1].dir = rig.run("chat", "20260103-101000", {{"result.md", "Line one\nLine two\n\n\n"}});
    EXPECT_EQ(ReportList::agendaLine(meeting), "About: Budget");
    // Entries are trimmed and the blank one between the two commas is dropped.
    EXPECT_EQ(ReportList::attendeesLine(meeting), "In the room: lead-a, lead-a/scout");
    // The report comes from the first turn. The end marker is removed but the space before it
    // stays, and the white space after "End" shrinks to one line break.
    EXPECT_EQ(ReportList::report(meeting), "Notes \n\n\nEnd\n"); // one pass: four line breaks leave three
    EXPECT_EQ(ReportList::question(meeting), "first");
    // The preview comes from the last turn and turns line breaks into spaces; the three at the end
    // leave just one space.
    EXPECT_EQ(ReportList::preview(meeting), "Line one Line two ");

    Conversation bare = listChat("b", {"20260103-110000"});
    bare.turns[0].dir = rig.run("chat", "20260103-110000", {{"agenda", ""}, {"result.md", "caf\xe9"}});
    EXPECT_EQ(ReportList::agendaLine(bare), "About: "); // an empty agenda file still shows the row
    // No attendees file was written for this run, so there is no line at all, in contrast to the
    // empty agenda file.
    EXPECT_EQ(ReportList::attendeesLine(bare), std::nullopt);
    EXPECT_EQ(ReportList::report(bare), std::nullopt); // not UTF-8
    EXPECT_EQ(ReportList::preview(bare), std::nullopt);
    // Without turns the question is an empty string, while the report is absent.
    EXPECT_EQ(ReportList::question(listChat("none")), "");
    EXPECT_EQ(ReportList::report(listChat("none")), std::nullopt);

    // Turns of all the given conversations are put in one list: two from `meeting` and one from
    // `bare`.
    EXPECT_EQ(ReportList::turns({meeting, bare}).size(), 3);
}
