// What the checklist's views say: state tags, the counts line, table cells, card footers, the
// detail pane's facts and its explanation.
#include "base/checklist/checklist_texts.h"
#include "base/checklist/checklist_times.h"
#include "checklist_rig.h"

namespace {

// Builds checklist rows from JSON and compares the texts made from them with the exact wording
// expected. A row starts as the rig's item 4 in the list "now"; the members a test passes replace
// those of the same key, and the result goes through ChecklistItem::fromJson, so they must form a
// row it accepts. The last test reads a loaded model instead, which has to settle before its rows
// are counted.
ChecklistItem checklistTextRow(const QJsonObject& more)
{
    QJsonObject o = ChecklistRig::row(4, "now");
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return *ChecklistItem::fromJson(o);
}

using ChecklistTexts::Tone;

TEST(ChecklistTexts, StateTags)
{
    // A start time turns a "now" row from To do into Doing. A list without a tag of its own shows
    // its name with each word capitalised and the rest lowered: "some DAY" becomes "Some Day".
    struct Case {
        QJsonObject row;
        ChecklistTexts::Tag tag;
    } cases[] = {
        {{{"list", "now"}}, {"To do", Tone::toDo}},
        {{{"list", "now"}, {"started", "2026-12-15T09:00:00Z"}}, {"Doing", Tone::doing}},
        {{{"list", "detours"}}, {"Detour", Tone::detour}},
        {{{"list", "done"}}, {"Done", Tone::done}},
        {{{"list", "dropped"}}, {"Dropped", Tone::other}},
        {{{"list", "backlog"}}, {"Backlog", Tone::other}},
        {{{"list", "some DAY"}}, {"Some Day", Tone::other}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChecklistTexts::stateTag(checklistTextRow(c.row)), c.tag) << c.tag.text.toStdString();
}

TEST(ChecklistTexts, CellsAndFooters)
{
    // From 09:00 to 11:00 is 120 minutes, shown as 2h, and the estimate of 90 as 1h30m.
    const ChecklistItem done = checklistTextRow({{"list", "done"},
                                                 {"estimate", 90},
                                                 {"started", "2026-12-15T09:00:00Z"},
                                                 {"finished", "2026-12-15T11:00:00Z"},
                                                 {"proof", "PR 7"},
                                                 {"why", "unused"}});
    const auto cells = ChecklistTexts::tableCells(done);
    EXPECT_EQ(cells.id, "4");
    // A row without a repository shows an en dash, not an empty cell.
    EXPECT_EQ(cells.repo, "\u2013");
    EXPECT_EQ(cells.estimate, "1h30m");
    EXPECT_EQ(cells.took, "2h");
    EXPECT_EQ(cells.proof, "PR 7") << "the proof before the reason";
    EXPECT_FALSE(cells.struck);
    EXPECT_EQ(ChecklistTexts::cardFooter(done), (QStringList{"#4", "est 1h30m", "took 2h"}));

    // Without times the duration of a done row is unknown and stays visible as "?", while a
    // missing estimate simply drops out of the footer.
    const ChecklistItem doneUntimed = checklistTextRow({{"list", "done"}});
    EXPECT_EQ(ChecklistTexts::tableCells(doneUntimed).took, "?");
    EXPECT_EQ(ChecklistTexts::cardFooter(doneUntimed), (QStringList{"#4", "took ?"}));
    const ChecklistItem now
        = checklistTextRow({{"started", "2026-12-15T09:00:00Z"}, {"finished", "2026-12-15T11:00:00Z"}});
    EXPECT_EQ(ChecklistTexts::tableCells(now).took, "") << "only a done row says what it took";
    // With no proof stored, the reason for dropping the row takes the proof column.
    const ChecklistItem dropped = checklistTextRow({{"list", "dropped"}, {"why", "Later"}, {"repo", "web"}});
    EXPECT_TRUE(ChecklistTexts::tableCells(dropped).struck);
    EXPECT_EQ(ChecklistTexts::tableCells(dropped).proof, "Later");
    EXPECT_EQ(ChecklistTexts::tableCells(dropped).repo, "web");
}

TEST(ChecklistTexts, TheDetailsFacts)
{
    // Locale and zone are fixed so that the result doesn't hang on the machine's settings.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc(0);
    // The expected moments come from the same formatter, so this test covers labels, order and
    // joining, not the date format.
    auto when = [&](const char* s) { return ChecklistTimes::when(s, en, utc); };
    const ChecklistItem dropped = checklistTextRow({{"list", "dropped"},
                                                    {"accepted", "2026-12-15T09:10:00Z"},
                                                    {"quote", "yes, do it"},
                                                    {"finished", "2026-12-15T10:00:00Z"},
                                                    {"why", "Not needed"}});
    using F = ChecklistTexts::Fact;
    // The finish time of a dropped row is labelled "Dropped", and no Took fact follows it. The
    // 09:30 in Added comes from the rig's base row.
    EXPECT_EQ(ChecklistTexts::facts(dropped, en, utc),
              (QList<F>{{"State", "Dropped"},
                        {"Added", when("2026-12-15T09:30:00Z") + " by bram"},
                        {"Accepted", when("2026-12-15T09:10:00Z") + " \u00B7 \u201Cyes, do it\u201D"},
                        {"Dropped", when("2026-12-15T10:00:00Z")},
                        {"Why", "Not needed"}}));
    const ChecklistItem done = checklistTextRow({{"list", "done"}, {"added", "yesterday"}, {"estimate", 30}});
    EXPECT_EQ(ChecklistTexts::facts(done, en, utc),
              (QList<F>{{"State", "Done"}, {"Added", "yesterday by bram"}, {"Estimate", "30m"}, {"Took", "?"}}))
        << "a time that does not read is shown as stored; no finish, no Done row";

    // The flag adds a third paragraph to the explanation.
    EXPECT_EQ(ChecklistTexts::explanation("parcels", false).size(), 2);
    EXPECT_TRUE(ChecklistTexts::explanation("parcels", false)
                    .at(1)
                    .startsWith("One board for this repo, the same for every session. Ideas go in the Backlog"));
    EXPECT_EQ(ChecklistTexts::explanation("Shop", true).size(), 3);
    EXPECT_EQ(ChecklistTexts::explanation("Shop", true).at(0), "The Shop checklist");
}

TEST(ChecklistTexts, TheCountsLineCountsTheVisibleRows)
{
    ChecklistRig rig(false);
    ChecklistModel& m = *rig.model;
    m.load("/work/empty");
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(ChecklistTexts::countsLine(m), "0 items = 0 now + 0 detours + 0 backlog + 0 done + 0 dropped");

    QJsonObject web{{"repo", "web"}};
    // The "someday" row counts towards the total but has no term of its own, so the terms add up
    // to 3 beside a total of 4.
    rig.store("repo:/work/board", {ChecklistRig::row(1, "now", web), ChecklistRig::row(2, "someday", web),
                                   ChecklistRig::row(3, "done"), ChecklistRig::row(4, "done", web)});
    m.load("/work/board");
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(ChecklistTexts::countsLine(m), "4 items = 1 now + 0 detours + 0 backlog + 2 done + 0 dropped");
    // The filter works on the rows already loaded, with no new settling: row 3 has no repository
    // and falls out, taking one from the total and one from done.
    m.setFilter(QString("web"));
    EXPECT_EQ(ChecklistTexts::countsLine(m), "3 items = 1 now + 0 detours + 0 backlog + 1 done + 0 dropped");
}

} // namespace
