// The checklist model over the real engine: each thing a person does reaches the engine as
// one exact argument list (several rows one at a time, in id order, each after the last ended),
// and the board the engine shows next is what the model holds.
#include "base/checklist/checklist_actions.h"
#include "checklist_rig.h"

namespace {

const QString checklistBoard = QStringLiteral("/work/projects/parcels");

// Builds the expected arguments of a change. Flags stand before "--" and the verb with its texts
// after it, so {"--to", "now"} with {"accept", "1"} ends in --to now -- accept 1. There is no
// --json here; the reloads carry it.
QStringList checklistCall(const QStringList& flags, const QStringList& verb)
{
    return QStringList{"checklist", "--by", "bram", "--repo", checklistBoard} + flags + QStringList{"--"} + verb;
}

// Searches the model's whole board, not the filtered rows, and gives null for an unknown id. The
// step checks dereference the result directly, so they count on the row being there, and they look
// it up anew rather than keep the pointer.
const ChecklistItem* checklistFind(const ChecklistModel& m, qint64 id)
{
    for (const ChecklistItem& i : m.everything())
        if (i.id == id)
            return &i;
    return nullptr;
}

// Runs the entry at `path` (labels, submenus first) of row `id`'s menu.
void checklistChoose(ChecklistModel& m, qint64 id, const QStringList& path)
{
    const ChecklistItem* row = checklistFind(m, id);
    // A failed ASSERT leaves only this helper; the step goes on, and its comparison of calls then
    // fails as well.
    ASSERT_NE(row, nullptr);
    QList<ChecklistMenuEntry> level = ChecklistActions::entries(m, *row);
    for (int i = 0; i < path.size(); ++i) {
        const auto e = std::find_if(level.cbegin(), level.cend(),
                                    [&](const ChecklistMenuEntry& x) { return x.label == path.at(i); });
        ASSERT_NE(e, level.cend()) << path.join(" › ").toStdString();
        if (i + 1 == path.size()) {
            ASSERT_TRUE(e->run);
            e->run();
        } else {
            // e points into the list replaced here, so it is looked up afresh on the next turn.
            level = e->children;
        }
    }
}

TEST(ChecklistEngine, EachActionReachesTheEngineAsOneArgumentListAndTheBoardFollows)
{
    ChecklistRig rig;
    ChecklistModel& m = *rig.model;
    m.load(checklistBoard);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.calls(),
              (QList<QStringList>{{"checklist", "--by", "bram", "--json", "--repo", checklistBoard, "--", "show"}}));
    EXPECT_EQ(m.name(), "parcels");

    // The steps share one board and run in order: the first three create rows 1, 2 and 3, and each
    // later one starts from the lists its forerunners left. Moving or removing a step changes what
    // those after it find. An empty argv means no change may reach the engine.
    struct Step {
        const char* what;
        std::function<void()> act;
        QList<QStringList> argv; // what the engine received, its reloads left out
        std::function<void()> check;
    };
    const Step steps[] = {
        {"an idea",
         [&] {
             m.setIdea("Track the parcel");
             m.addIdea();
         },
         {checklistCall({}, {"add", "Track the parcel"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 1)->list, "backlog");
             EXPECT_EQ(m.idea(), "");
         }},
        {"an idea with blanks",
         [&] {
             m.setIdea("  Write the label\t");
             m.addIdea();
         },
         {checklistCall({}, {"add", "Write the label"})},
         [&] { EXPECT_EQ(checklistFind(m, 2)->text, "Write the label"); }},
        {"an idea that looks like a flag",
         [&] {
             // This text starts with dashes, yet it comes after "--" in the call and so stays the
             // item's text.
             m.setIdea("--to now");
             m.addIdea();
         },
         {checklistCall({}, {"add", "--to now"})},
         [&] { EXPECT_EQ(checklistFind(m, 3)->text, "--to now"); }},
        {"backlog card onto Now",
         [&] { m.drop({"1"}, "now"); },
         {checklistCall({"--to", "now"}, {"accept", "1"})},
         [&] {
             // The verb of a drop onto Now depends on where the card comes from: from backlog it
             // is accept, from detours move, and from done reopen without --to.
             EXPECT_EQ(checklistFind(m, 1)->list, "now");
             EXPECT_TRUE(checklistFind(m, 1)->accepted);
         }},
        {"Accept into Detours › 1d",
         [&] {
             // The label says 1d, the flag says 8h, and the row then holds 480, which is 8 × 60
             // minutes.
             checklistChoose(m, 2, {"Accept into Detours", "1d"});
         },
         {checklistCall({"--to", "detours", "--estimate", "8h"}, {"accept", "2"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 2)->list, "detours");
             EXPECT_EQ(checklistFind(m, 2)->estimate, 480);
         }},
        {"Start",
         [&] { checklistChoose(m, 1, {"Start"}); },
         {checklistCall({}, {"start", "1"})},
         [&] { EXPECT_TRUE(checklistFind(m, 1)->started); }},
        {"detours card onto Now",
         [&] { m.drop({"2"}, "now"); },
         {checklistCall({"--to", "now"}, {"move", "2"})},
         [&] { EXPECT_EQ(checklistFind(m, 2)->list, "now"); }},
        {"a card and a stray text onto Done",
         [&] {
             // The text "x" is no row id and is skipped without spoiling the drop, so card 1 alone
             // is sent.
             m.drop({"1", "x"}, "done");
         },
         {checklistCall({}, {"done", "1"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 1)->list, "done");
             EXPECT_TRUE(checklistFind(m, 1)->finished);
         }},
        {"done card onto Now",
         [&] { m.drop({"1"}, "now"); },
         {checklistCall({}, {"reopen", "1"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 1)->list, "now");
             EXPECT_FALSE(checklistFind(m, 1)->finished);
         }},
        {"Estimate › No estimate",
         [&] {
             checklistChoose(m, 2, {"Estimate", "No estimate"});
         },
         {checklistCall({}, {"estimate", "2"})},
         [&] { EXPECT_FALSE(checklistFind(m, 2)->estimate); }},
        {"Add a note…",
         [&] {
             // The answer has to be queued before the menu entry runs, because the rig takes the
             // front of the queue at the moment the prompt is asked.
             rig.answers.push_back("Ring after nine");
             checklistChoose(m, 3, {"Add a note\u2026"});
         },
         {checklistCall({}, {"note", "3", "Ring after nine"})},
         [&] {
             ASSERT_EQ(checklistFind(m, 3)->notes.size(), 1);
             EXPECT_EQ(checklistFind(m, 3)->notes.at(0).text, "Ring after nine");
             EXPECT_EQ(checklistFind(m, 3)->notes.at(0).by, "bram");
         }},
        {"Reword… with the description cleared",
         [&] {
             // An emptied description is still sent, as --about with an empty argument, rather
             // than left out.
             rig.pairAnswers.push_back(std::pair<QString, QString>("Write both labels", ""));
             checklistChoose(m, 2, {"Reword\u2026"});
         },
         {checklistCall({"--about", ""}, {"reword", "2", "Write both labels"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 2)->text, "Write both labels");
             // Rewording keeps the former text in words; the Edit step below leaves words empty.
             EXPECT_EQ(checklistFind(m, 2)->words, QStringList{"Write the label"});
         }},
        {"Edit…",
         [&] {
             rig.pairAnswers.push_back(std::pair<QString, QString>("Flags", "-x is fine"));
             checklistChoose(m, 3, {"Edit\u2026"});
         },
         {checklistCall({"--about", "-x is fine"}, {"edit", "3", "Flags"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 3)->about, "-x is fine");
             EXPECT_TRUE(checklistFind(m, 3)->words.isEmpty());
         }},
        {"a card onto Dropped, with its reason",
         [&] {
             rig.answers.push_back("Not needed");
             m.drop({"3"}, "dropped");
         },
         {checklistCall({"--why", "Not needed"}, {"drop", "3"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 3)->list, "dropped");
             EXPECT_EQ(checklistFind(m, 3)->why, "Not needed");
         }},
        {"a card onto Dropped, the prompt cancelled",
         [&] {
             rig.answers.push_back(std::nullopt);
             m.drop({"2"}, "dropped");
         },
         {},
         [&] { EXPECT_EQ(checklistFind(m, 2)->list, "now"); }},
        {"a now card onto Backlog is refused",
         [&] { m.drop({"2"}, "backlog"); },
         {},
         [&] {
             // The alert is taken out here because the test ends by requiring that none is left.
             ASSERT_FALSE(rig.alerts.isEmpty());
             EXPECT_EQ(rig.alerts.takeLast(),
                       (std::pair<QString, QString>("Can't move #2 there",
                                                    "Accepted items stay accepted. Drop it instead, with a reason.")));
         }},
        {"two rows dropped at once, ticked out of order",
         [&] {
             // Ids are given as 2, 1 and must go out as 1, 2. The function builds the verb for
             // each id, and the --why flags are repeated in both calls, so one reason serves both
             // rows.
             m.setSelection({2, 1});
             m.actMany({2, 1}, [](const QString& id) { return QStringList{"drop", id}; }, {"--why", "Later"});
         },
         {checklistCall({"--why", "Later"}, {"drop", "1"}), checklistCall({"--why", "Later"}, {"drop", "2"})},
         [&] {
             EXPECT_EQ(checklistFind(m, 1)->list, "dropped");
             EXPECT_EQ(checklistFind(m, 2)->list, "dropped");
             EXPECT_TRUE(m.selection().isEmpty());
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const qsizetype before = rig.calls().size();
        s.act();
        ASSERT_TRUE(rig.settle());
        const QList<QStringList> all = rig.calls().mid(before);
        QList<QStringList> changes;
        // A reload is told by its last argument. An item whose text was just "show" would be left
        // out too, so no step uses that text.
        for (const QStringList& c : all)
            if (!c.endsWith("show"))
                changes << c;
        EXPECT_EQ(changes, s.argv);
        if (!s.argv.isEmpty()) {
            // The board is read again after the change, and what it holds is the engine's.
            ASSERT_FALSE(all.isEmpty());
            EXPECT_EQ(all.last(),
                      (QStringList{"checklist", "--by", "bram", "--json", "--repo", checklistBoard, "--", "show"}));
            // Several rows: each run started after the one before ended, the reload after the last.
            EXPECT_EQ(all.mid(0, s.argv.size()), s.argv);
        }
        s.check();
        EXPECT_TRUE(m.problem().isEmpty()) << m.problem().toStdString();
    }
    EXPECT_TRUE(rig.alerts.isEmpty());
}

TEST(ChecklistEngine, RefusalsAreShownAsTheEngineSaidThem)
{
    // Without recording the rig runs the engine directly, so calls() has no log to read and this
    // test judges by alerts and rows only.
    ChecklistRig rig(false);
    rig.store("repo:" + checklistBoard,
              {ChecklistRig::row(3, "now"), ChecklistRig::row(5, "backlog"), ChecklistRig::row(9, "detours")});
    ChecklistModel& m = *rig.model;
    m.load(checklistBoard);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(m.everything().size(), 3);

    // The model passes an id that is not on its board on to the engine, whose own words then make
    // the alert, final newline included.
    m.act({"done", "42"});
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.alerts.size(), 1);
    EXPECT_EQ(rig.alerts.takeFirst(), (std::pair<QString, QString>("Not done", "No item #42.\n"))) << "as printed";

    // One of three fails; the others are done, one alert tells of it.
    m.setSelection({3, 5, 9});
    // Sorted, the runs are 3, 5, 9, so the failure falls in the middle and 9 shows that the rest
    // still run.
    m.actMany({9, 3, 5}, [](const QString& id) { return QStringList{"done", id}; });
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.alerts.size(), 1);
    EXPECT_EQ(rig.alerts.at(0).first, "1 not done");
    EXPECT_EQ(rig.alerts.at(0).second, "#5: Only items in now or detours can be done; #5 is in backlog.");
    EXPECT_EQ(checklistFind(m, 3)->list, "done");
    EXPECT_EQ(checklistFind(m, 9)->list, "done");
    EXPECT_EQ(checklistFind(m, 5)->list, "backlog");
    // Row 5 failed, yet its tick goes with the others.
    EXPECT_TRUE(m.selection().isEmpty());
    EXPECT_FALSE(m.picked());
}

TEST(ChecklistEngine, AnEmptyFolderIsRefusedAndSaidNotShownAsAnEmptyBoard)
{
    ChecklistRig rig(false);
    rig.store("repo:" + checklistBoard, {ChecklistRig::row(1, "now")});
    ChecklistModel& m = *rig.model;
    m.load(checklistBoard);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(m.everything().size(), 1);
    // An empty text is a given folder, unlike nullopt: it replaces the scope, giving the key
    // "repo:" with nothing after it, and the refusal ends up in problem().
    m.load(QString(""));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(m.scopeKey(), "repo:");
    EXPECT_EQ(m.problem(), "No repository or mission given.");
    EXPECT_EQ(m.everything().size(), 1) << "the rows of the last good load stay";
    // %3A is the percent-encoded colon, so this is the file that a board stored under the bare key
    // "repo:" would have; the refused load must not create it.
    EXPECT_FALSE(QFileInfo::exists(rig.dataHome() + "/checklist/repo%3A.json"));
}

TEST(ChecklistEngine, TheBulkBarRunsOneVerbPerTickedRowInIdOrder)
{
    ChecklistRig rig;
    rig.store("repo:" + checklistBoard,
              {ChecklistRig::row(3, "backlog"), ChecklistRig::row(7, "backlog"), ChecklistRig::row(9, "backlog")});
    ChecklistModel& m = *rig.model;
    m.load(checklistBoard);
    ASSERT_TRUE(rig.settle());
    m.setSelection({7, 3});
    EXPECT_EQ(ChecklistActions::bulkCount(m), "2 selected");
    // The bar is built anew at each press, so its entries match the ticks of that moment. A label
    // that is not there runs nothing and fails nothing, so the comparison of labels below is what
    // guards the spelling.
    auto press = [&](const QString& label) {
        for (const ChecklistMenuEntry& e : ChecklistActions::bulk(m))
            if (e.label == label)
                e.run();
    };
    QStringList labels;
    for (const ChecklistMenuEntry& e : ChecklistActions::bulk(m))
        labels << e.label;
    EXPECT_EQ(labels, (QStringList{"Accept into Now", "Accept into Detours", "Drop\u2026", "Clear"}))
        << "no Give to without a workspace";

    qsizetype before = rig.calls().size();
    press("Accept into Now");
    ASSERT_TRUE(rig.settle());
    // Two accepts share one reload at the end; a show between them would fail this.
    EXPECT_EQ(rig.calls().mid(before),
              (QList<QStringList>{checklistCall({"--to", "now"}, {"accept", "3"}),
                                  checklistCall({"--to", "now"}, {"accept", "7"}),
                                  {"checklist", "--by", "bram", "--json", "--repo", checklistBoard, "--", "show"}}));
    EXPECT_EQ(checklistFind(m, 3)->list, "now");
    EXPECT_EQ(checklistFind(m, 7)->list, "now");
    EXPECT_TRUE(m.selection().isEmpty()) << "the bar goes with the ticks";

    // A cancelled reason sends nothing and keeps the ticks; "Clear" runs nothing.
    m.setSelection({3, 9});
    rig.answers.push_back(std::nullopt);
    before = rig.calls().size();
    press("Drop\u2026");
    ASSERT_TRUE(rig.settle());
    // The rig joins title, initial text and button with bars, so the empty middle is a prompt that
    // starts blank.
    EXPECT_EQ(rig.asked.last(), "Why drop them?||Drop");
    EXPECT_EQ(m.selection().size(), 2);
    press("Clear");
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(m.selection().isEmpty());
    // The count was read ahead of the cancelled drop, so this covers both presses, and a reload
    // would count as well.
    EXPECT_EQ(rig.calls().size(), before);
}

} // namespace
