// The checklist window over the real engine on a scratch board: an idea typed and returned, the
// row menu's actions with their prompts, the bulk bar over several lines, the detail pane with
// notes and earlier wordings, the repository picker of a workspace board, and the keyboard
// (Tab, Return, Delete, Escape closing only the open prompt). Every action lands in the
// engine's store, and the window shows the board the engine shows next.
#include "base/checklist/checklist_view.h"
#include "checklist_window_rig.h"
#include "gui/checklist/bulk_bar.h"
#include "gui/checklist/checklist_board.h"
#include "gui/checklist/checklist_column.h"
#include "gui/checklist/checklist_detail.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace checklistwindowtest;

namespace {

// Builds the board most of these tests start from: ids 1 to 3 in the backlog, 4 in Now, 5 done.
// The ids matter, because later checks expect the first added idea to be stored as row 6. Each
// call builds a new array, so a test may filter its own copy.
QJsonArray windowRows()
{
    // Row 1 carries an `about` so that the Reword prompt has a description to prefill and then
    // clear. Row 5 carries a proof, two earlier wordings and a note, which the detail pane test
    // reads back one by one.
    return {ChecklistRig::row(1, "backlog", {{"text", "Track the parcel"}, {"about", "From the carrier's page"}}),
            ChecklistRig::row(2, "backlog"), ChecklistRig::row(3, "backlog"),
            ChecklistRig::row(4, "now", {{"text", "Print the label"}}),
            ChecklistRig::row(5, "done",
                              {{"text", "Weigh it"},
                               {"accepted", "2026-12-15T09:00:00Z"},
                               {"finished", "2026-12-15T10:30:00Z"},
                               {"proof", "scale photo"},
                               {"words", QJsonArray{"Weigh the box", "Weigh the parcel"}},
                               {"notes", QJsonArray{QJsonObject{{"at", "2026-12-15T09:45:00Z"},
                                                                {"by", "ann"},
                                                                {"text", "Kitchen scale is off by 20 g"}}}}})};
}

// Reads column 0 of the table's model from top to bottom, so the result reflects both the order of
// the lines and whatever filter is in force, and can be compared as one list.
QStringList visibleIds(ChecklistTable* t)
{
    QStringList out;
    for (int r = 0; r < t->model()->rowCount(); ++r)
        out << t->model()->index(r, 0).data().toString();
    return out;
}

} // namespace

// Drives the idea field first with blanks, then with text and Return, then with the Add button.
// Each step settles before the store is read, since `stored()` asks a separate engine process and
// would miss a run still under way.
TEST(ChecklistWindow, AnIdeaTypedAndReturnedLandsInTheBacklogAndTheTableShowsIt)
{
    // The rig writes the rows to the store, loads the board and waits for it in its constructor,
    // so the checks can read the table at once.
    WindowRig rig(windowRows());
    EXPECT_EQ(visibleIds(rig.table()), (QStringList{"4", "1", "2", "3", "5"})) << "list order: now, backlog, done";
    EXPECT_EQ(rig.view->counts()->text(), "5 items = 1 now + 0 detours + 3 backlog + 1 done + 0 dropped");
    EXPECT_FALSE(rig.view->repoPicker()->isVisibleTo(rig.view)) << "no workspace: no picker";
    EXPECT_TRUE(rig.table()->isColumnHidden(ChecklistTableModel::repo))
        << "no workspace: the Repo column takes no room";

    QLineEdit* idea = rig.view->ideaField();
    EXPECT_EQ(idea->placeholderText(), "Add an idea to the Backlog");
    idea->setFocus();
    QTest::keyClicks(idea, "   ");
    EXPECT_FALSE(rig.view->addButton()->isEnabled()) << "only blanks: nothing to add";
    // Return is pressed although the button is disabled, because the field handles that key by
    // itself. The count of stored rows then shows that this path refuses blanks too.
    QTest::keyClick(idea, Qt::Key_Return);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.stored().size(), 5) << "blanks add nothing";

    // Selecting the text makes the new idea replace any blanks left in the field by the attempt
    // above.
    idea->selectAll();
    QTest::keyClicks(idea, "Ask the neighbour to sign for it");
    EXPECT_TRUE(rig.view->addButton()->isEnabled());
    QTest::keyClick(idea, Qt::Key_Return);
    ASSERT_TRUE(rig.settle());
    // The fixture's highest id is 5, so the new row is looked up as 6.
    const QJsonObject added = rig.storedRow(6);
    EXPECT_EQ(added.value("text").toString(), "Ask the neighbour to sign for it");
    EXPECT_EQ(added.value("list").toString(), "backlog");
    EXPECT_EQ(idea->text(), "") << "the field empties once the idea is sent";
    // Row 6 stands after 3 and before 5: a new idea goes to the end of its list, not to the end of
    // the table.
    EXPECT_EQ(visibleIds(rig.table()), (QStringList{"4", "1", "2", "3", "6", "5"}));
    EXPECT_EQ(rig.view->counts()->text(), "6 items = 1 now + 0 detours + 4 backlog + 1 done + 0 dropped");

    // The Add button does the same.
    QTest::keyClicks(idea, "Keep the receipt");
    QTest::mouseClick(rig.view->addButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(7).value("text").toString(), "Keep the receipt");
}

// Takes rows through their menus, one verb after another on the same board, so each step starts
// from the state the last one left. Triggering an action by code does not close its menu, hence
// the `close()` after the triggers: a menu left open would still be the active popup when the next
// one is looked for.
TEST(ChecklistWindow, TheRowMenuOffersTheVerbsOfItsListAndEachLandsInTheStore)
{
    WindowRig rig(windowRows());
    QMenu* menu = rig.menuOn(1);
    ASSERT_NE(menu, nullptr) << "a secondary click on a line opens its menu";
    EXPECT_EQ(labels(menu), (QStringList{"Accept into Now", "Accept into Detours", "Edit…", "Estimate", "Add a note…",
                                         "—", "Drop…"}));
    // `entry` goes down one submenu per step of the path, here from "Accept into Now" to its "1d",
    // and gives null when a step is not found.
    QAction* oneDay = entry(menu, {"Accept into Now", "1d"});
    ASSERT_NE(oneDay, nullptr);
    oneDay->trigger();
    menu->close();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(1).value("list").toString(), "now");
    // Estimates are stored in minutes: 8 × 60 = 480.
    EXPECT_EQ(rig.storedRow(1).value("estimate").toInt(), 480) << "1d is a working day of eight hours";

    // Row 1 is now in Now, unstarted: its menu offers Start; once started, no longer.
    menu = rig.menuOn(1);
    EXPECT_EQ(labels(menu), (QStringList{"Start", "Mark done", "Move to Detours", "Reword…", "Estimate", "Add a note…",
                                         "—", "Drop…"}));
    entry(menu, {"Start"})->trigger();
    menu->close();
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(rig.storedRow(1).contains("started"));
    // The line is looked up again by id, because accepting the row moved it from the backlog part
    // of the table to the Now part.
    EXPECT_EQ(rig.table()->model()->index(rig.table()->lineOf(1), ChecklistTableModel::state).data().toString(),
              "Doing");
    menu = rig.menuOn(1);
    EXPECT_FALSE(labels(menu).contains("Start"));

    // Reword…: the two-field prompt, prefilled from the row.
    entry(menu, {"Reword…"})->trigger();
    menu->close();
    // The trigger returns while the prompt still waits for its answer, so the test can fill it in
    // from the same thread. `prompt()` runs the event loop for up to five seconds until the dialog
    // is visible.
    QDialog* d = prompt();
    ASSERT_NE(d, nullptr);
    auto* title = d->findChild<QLineEdit*>("promptTitle");
    auto* about = d->findChild<QLineEdit*>("promptDescription");
    ASSERT_TRUE(title && about);
    EXPECT_EQ(title->text(), "Track the parcel");
    EXPECT_EQ(about->text(), "From the carrier's page");
    EXPECT_EQ(title->placeholderText(), "Title");
    EXPECT_EQ(d->focusWidget(), title) << "the title field has the keyboard";
    type(title, "  Track the parcel daily\t");
    // An empty text makes `type` select the prefilled description and press Delete; sending no
    // keys at all would leave the old description in place.
    type(about, "");
    confirm(d);
    ASSERT_TRUE(rig.settle());
    QJsonObject r1 = rig.storedRow(1);
    EXPECT_EQ(r1.value("text").toString(), "Track the parcel daily") << "trimmed of blanks and tabs";
    EXPECT_EQ(r1.value("about").toString(), "") << "a cleared description is sent, empty";
    // Rewording moves the former title into `words`, so the row now has one earlier wording.
    EXPECT_EQ(r1.value("words").toArray(), (QJsonArray{"Track the parcel"}));

    // Add a note…, then a note of blanks only, which sends nothing.
    menu = rig.menuOn(1);
    entry(menu, {"Add a note…"})->trigger();
    menu->close();
    d = prompt();
    type(d->findChild<QLineEdit*>("promptField"), "Carrier says Thursday");
    confirm(d);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.storedRow(1).value("notes").toArray().size(), 1);
    EXPECT_EQ(rig.storedRow(1).value("notes").toArray().at(0).toObject().value("text").toString(),
              "Carrier says Thursday");
    // Counts every engine run so far, reloads included, so the comparison below would also notice
    // a run that changed nothing.
    const int calls = int(rig.engine.calls().size());
    menu = rig.menuOn(1);
    entry(menu, {"Add a note…"})->trigger();
    menu->close();
    d = prompt();
    type(d->findChild<QLineEdit*>("promptField"), "   ");
    confirm(d);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.engine.calls().size(), calls) << "a note of blanks runs nothing";

    // Drop…: the reason is asked, and sent.
    menu = rig.menuOn(4);
    entry(menu, {"Drop…"})->trigger();
    menu->close();
    d = prompt();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("promptMessage")->text(), "Why drop it?");
    type(d->findChild<QLineEdit*>("promptField"), "The shop prints it");
    confirm(d);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(4).value("list").toString(), "dropped");
    EXPECT_EQ(rig.storedRow(4).value("why").toString(), "The shop prints it");
    // The dropped row is still in the table, with its title marked as struck out.
    EXPECT_TRUE(rig.table()
                    ->model()
                    ->index(rig.table()->lineOf(4), ChecklistTableModel::title)
                    .data(ChecklistTableModel::struckRole)
                    .toBool());

    // A closed row offers Reopen and a note only.
    menu = rig.menuOn(5);
    EXPECT_EQ(labels(menu), (QStringList{"Reopen", "Add a note…"}));
    entry(menu, {"Reopen"})->trigger();
    menu->close();
    ASSERT_TRUE(rig.settle());
    // Reopening sends the done row to Now, not back to the backlog.
    EXPECT_EQ(rig.storedRow(5).value("list").toString(), "now");

    // A secondary click below the last line opens nothing.
    const QPoint below(20, rig.table()->viewport()->height() - 4);
    // Guards the premise of this step: five lines must leave free space at the bottom of the
    // viewport. With a line under the point, the missing menu would prove nothing.
    ASSERT_FALSE(rig.table()->indexAt(below).isValid());
    // The event is built by hand and sent to the viewport, which is the widget that receives the
    // mouse in an item view. It needs the point in viewport and in screen coordinates.
    QContextMenuEvent e(QContextMenuEvent::Mouse, below, rig.table()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(rig.table()->viewport(), &e);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Ticks lines with Ctrl, runs one verb over them and checks both what was stored and how the
// engine was called. Then Clear and Drop… are tried on two lines.
TEST(ChecklistWindow, TheBulkBarActsOnEveryTickedLineInTurnAndGoesAwayAfter)
{
    WindowRig rig(windowRows());
    BulkBar* bar = rig.view->bulkBar();
    // The lines are ticked in the order 3, 1, 2, so the ascending order of the runs checked below
    // cannot come from the order of the clicks.
    rig.clickLine(3);
    EXPECT_EQ(rig.board().selection(), (QSet<qint64>{3}));
    EXPECT_EQ(rig.board().picked(), 3) << "one ticked line is the picked row";
    EXPECT_FALSE(bar->isVisible()) << "one ticked line: no bar";
    rig.clickLine(1, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(rig.board().picked()) << "a second ticked line picks nothing";
    rig.clickLine(2, Qt::ControlModifier);
    EXPECT_EQ(bar->findChild<QLabel*>("bulkCount")->text(), "3 selected");
    EXPECT_EQ(bar->action("Give to"), nullptr) << "no workspace: no Give to";

    // Marks where the runs of this action begin in the engine's call list.
    const int before = int(rig.engine.calls().size());
    auto* accept = qobject_cast<QAbstractButton*>(bar->action("Accept into Detours"));
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
    // The ticks go once the last row's run has ended, so an empty selection is the sign that the
    // whole series is through. `settle` then waits for any run still open, such as a reload,
    // before the store is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.board().selection().isEmpty(); }, 20000));
    ASSERT_TRUE(rig.settle());
    for (qint64 id : {1, 2, 3})
        EXPECT_EQ(rig.storedRow(id).value("list").toString(), "detours") << id;
    // One run per row, in ascending order, each after the last.
    QStringList verbs;
    const QList<QStringList> calls = rig.engine.calls();
    // Skips the `show` runs, which are reloads, and keeps what follows the `--` in each other
    // call. For example `checklist --by bram --json --repo F -- accept 1` gives `accept 1`.
    for (qsizetype i = before; i < calls.size(); ++i)
        if (!calls.at(i).contains("show"))
            verbs << calls.at(i).mid(calls.at(i).indexOf("--") + 1).join(' ');
    EXPECT_EQ(verbs, (QStringList{"accept 1", "accept 2", "accept 3"}));
    EXPECT_FALSE(bar->isVisible()) << "the ticks are cleared once the last run ends";
    // The table has a selection of its own beside the board's, and both must be empty, or lines
    // would look ticked with nothing ticked in the model.
    EXPECT_TRUE(rig.table()->selectionModel()->selectedRows().isEmpty());

    // Drop… over several lines asks once, then drops each; Clear only unticks.
    rig.clickLine(1);
    rig.clickLine(2, Qt::ControlModifier);
    // Clear has no run to wait for, so the effect is checked right after the click.
    QTest::mouseClick(qobject_cast<QAbstractButton*>(bar->action("Clear")), Qt::LeftButton);
    EXPECT_TRUE(rig.board().selection().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    rig.clickLine(1);
    rig.clickLine(2, Qt::ControlModifier);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(bar->action("Drop…")), Qt::LeftButton);
    QDialog* d = prompt();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("promptMessage")->text(), "Why drop them?");
    type(d->findChild<QLineEdit*>("promptField"), "Not this week");
    confirm(d);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.board().selection().isEmpty(); }, 20000));
    ASSERT_TRUE(rig.settle());
    // One answer serves both rows: each is stored with the same reason.
    for (qint64 id : {1, 2}) {
        EXPECT_EQ(rig.storedRow(id).value("list").toString(), "dropped") << id;
        EXPECT_EQ(rig.storedRow(id).value("why").toString(), "Not this week") << id;
    }
}

// Compares the pane's labels by object name, first with nothing picked, then with row 5, the
// fixture's fullest row, and last after a note is added through the pane's own menu.
TEST(ChecklistWindow, TheDetailShowsThePickedRowsFactsWordingsAndNotes)
{
    // The rig's folder is `/work/projects/parcels`, and its last part is the name in the heading
    // expected below.
    WindowRig rig(windowRows());
    ChecklistDetail* detail = rig.view->detail();
    // Searches the labels anew on each call, so no pointer is kept to a label that a reload may
    // have replaced.
    auto texts = [&](const char* name) {
        QStringList out;
        for (QLabel* l : detail->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    };
    // Nothing picked: how the board works, for one repository.
    EXPECT_EQ(texts("detailHeading"), (QStringList{"The parcels checklist"}));
    ASSERT_EQ(texts("detailText").size(), 1);
    EXPECT_TRUE(texts("detailText").first().startsWith("One board for this repo, the same for every session. "));

    rig.clickLine(5);
    EXPECT_EQ(texts("detailNumber"), (QStringList{"#5"}));
    EXPECT_EQ(texts("detailTitle"), (QStringList{"Weigh it"}));
    QStringList facts;
    for (QLabel* l : detail->findChildren<QLabel*>("factLabel"))
        facts << l->text();
    EXPECT_EQ(facts, (QStringList{"State", "Added", "Accepted", "Done", "Took", "Proof"}));
    // Row 5 was accepted at 09:00 and finished at 10:30, which makes 90 minutes.
    EXPECT_EQ(detail->findChild<QLabel*>("fact:Took")->text(), "1h30m");
    EXPECT_EQ(detail->findChild<QLabel*>("fact:State")->text(), "Done");
    EXPECT_EQ(detail->findChild<QLabel*>("fact:Proof")->text(), "scale photo");
    const QList<QLabel*> earlier = detail->findChildren<QLabel*>("earlierWording");
    ASSERT_EQ(earlier.size(), 2);
    EXPECT_EQ(earlier.at(0)->text(), "Weigh the box");
    EXPECT_TRUE(earlier.at(0)->font().strikeOut());
    EXPECT_EQ(texts("noteText"), (QStringList{"Kitchen scale is off by 20 g"}));
    ASSERT_EQ(texts("noteLine").size(), 1);
    // Just the writer at the start is compared; what follows the dot is left open.
    EXPECT_TRUE(texts("noteLine").first().startsWith("ann · "));
    EXPECT_EQ(texts("detailSection"), (QStringList{"Earlier wording", "Notes"}));

    // Its action menu is the row's, and acts through the board.
    QToolButton* actions = detail->actions();
    ASSERT_NE(actions, nullptr);
    QMenu* menu = actions->menu();
    ASSERT_NE(menu, nullptr);
    // Emitting the signal by hand runs what is connected to it without opening a popup, so the
    // entries can be read and no menu has to be closed afterwards.
    emit menu->aboutToShow();
    EXPECT_EQ(labels(menu), (QStringList{"Reopen", "Add a note…"}));
    entry(menu, {"Add a note…"})->trigger();
    QDialog* d = prompt();
    type(d->findChild<QLineEdit*>("promptField"), "Weighed again: 1.2 kg");
    confirm(d);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(5).value("notes").toArray().size(), 2);
    EXPECT_EQ(texts("noteText"), (QStringList{"Kitchen scale is off by 20 g", "Weighed again: 1.2 kg"}))
        << "the reload brings the new note into the pane";
}

// Sets up a folder with two repositories and registers it as a workspace before the window loads
// it, then filters with the picker and moves a row from one repository to the other.
TEST(ChecklistWindow, AWorkspaceBoardFiltersByRepositoryAndGivesRowsToOne)
{
    // Declared before the rig so that it is destroyed after it: the folder stays on disk for as
    // long as the window uses it.
    QTemporaryDir space;
    for (const char* repo : {"api", "web"})
        QDir().mkpath(space.filePath(QString("%1/.git").arg(repo)));
    WindowRig rig({ChecklistRig::row(1, "backlog", {{"repo", "api"}}), ChecklistRig::row(2, "now", {{"repo", "web"}}),
                   ChecklistRig::row(3, "backlog")},
                  QString(), [&](WindowRig& r) {
                      // This runs at the very start of the rig's constructor, before the model
                      // exists and before the folder is loaded, so the board finds the workspace
                      // at its first load.
                      r.folder = QDir::cleanPath(space.path());
                      QDir().mkpath(r.engine.dataHome());
                      // The file closes when the lambda ends, which puts its content on disk
                      // before the engine reads it.
                      QFile f(r.engine.dataHome() + "/workspaces.json");
                      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                      f.write(QJsonDocument(QJsonObject{{"parcels", QJsonObject{{"folder", r.folder}}}}).toJson());
                  });
    ASSERT_TRUE(rig.board().workspace()) << rig.board().problem().toStdString();
    QComboBox* picker = rig.view->repoPicker();
    EXPECT_TRUE(picker->isVisibleTo(rig.view));
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries << picker->itemText(i);
    // The positions count here: index 0 lifts the filter, index 1 is an entry without text, and
    // "No repo yet" is index 4, as used below.
    EXPECT_EQ(entries, (QStringList{"Every repo", "", "api", "web", "No repo yet"}));
    EXPECT_FALSE(rig.table()->isColumnHidden(ChecklistTableModel::repo));
    EXPECT_EQ(rig.table()->model()->index(rig.table()->lineOf(3), ChecklistTableModel::repo).data().toString(), "–");

    // "No repo yet" keeps the rows without a repository, and the counts count those only.
    picker->setCurrentIndex(4);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so the test emits it to stand for that choice.
    emit picker->activated(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleIds(rig.table()), (QStringList{"3"}));
    EXPECT_EQ(rig.view->counts()->text(), "1 items = 0 now + 0 detours + 1 backlog + 0 done + 0 dropped");
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleIds(rig.table()).size(), 3);

    // Give to: every repository, the row's own disabled.
    QMenu* menu = rig.menuOn(1);
    QAction* give = entry(menu, {"Give to"});
    ASSERT_NE(give, nullptr);
    ASSERT_NE(give->menu(), nullptr);
    EXPECT_EQ(labels(give->menu()), (QStringList{"api", "web"}));
    // Row 1 belongs to api, so api is listed but cannot be chosen.
    EXPECT_FALSE(entry(menu, {"Give to", "api"})->isEnabled());
    entry(menu, {"Give to", "web"})->trigger();
    menu->close();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(1).value("repo").toString(), "web");
}

// Sends keys to whichever widget has the focus, so the Tab order itself is under test, then goes
// through Return, Delete and Escape. The ticks carry over from the cancelled prompt to the last
// step.
TEST(ChecklistWindow, TheKeyboardWalksTheWindowAndEscapeClosesOnlyThePrompt)
{
    WindowRig rig(windowRows());
    // `QApplication::focusWidget()` reports a widget of the active window, so the window has to be
    // active before the focus is compared.
    QApplication::setActiveWindow(rig.window.get());
    QLineEdit* idea = rig.view->ideaField();
    idea->setFocus();
    // Text is typed before Tab because Add is disabled while the field is blank, and Tab passes
    // over a disabled button.
    QTest::keyClicks(idea, "Buy tape");
    // Tab: the idea field, Add, then the rows (the picker is hidden on this board).
    QTest::keyClick(idea, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rig.view->addButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rig.table());
    // Two steps back, from the rows to Add and from Add to the idea field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), idea);
    QTest::keyClick(idea, Qt::Key_Return);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(6).value("text").toString(), "Buy tape") << "Return in the idea field adds it";

    // Delete on a line asks why it goes; Escape closes that prompt and nothing else.
    rig.clickLine(4);
    rig.table()->setFocus();
    const int calls = int(rig.engine.calls().size());
    QTest::keyClick(rig.table(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.engine.calls().size(), calls) << "Return on a line only selects it";
    QTest::keyClick(rig.table(), Qt::Key_Delete);
    QDialog* d = prompt();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("promptMessage")->text(), "Why drop it?");
    QLineEdit* why = d->findChild<QLineEdit*>("promptField");
    // The focus may arrive some events after the dialog shows, so it is waited for; keys sent
    // earlier could test the wrong state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == why; }, 2000))
        << "the prompt's field has the keyboard";
    QTest::keyClicks(why, "half typed");
    QTest::keyClick(why, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.window->isVisible()) << "Escape closed the prompt, not the window";
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.engine.calls().size(), calls) << "a cancelled prompt runs nothing";
    EXPECT_EQ(rig.storedRow(4).value("list").toString(), "now");
    EXPECT_EQ(rig.board().selection(), (QSet<qint64>{4})) << "the line stays ticked";

    // Delete over two lines asks for them both, and the answer drops both.
    rig.clickLine(2, Qt::ControlModifier);
    rig.table()->setFocus();
    QTest::keyClick(rig.table(), Qt::Key_Delete);
    d = prompt();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("promptMessage")->text(), "Why drop them?");
    QTest::keyClicks(d->findChild<QLineEdit*>("promptField"), "Out of scope");
    // Return in the field confirms the prompt here, where `confirm` clicks its button.
    QTest::keyClick(d->findChild<QLineEdit*>("promptField"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.board().selection().isEmpty(); }, 20000));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(2).value("list").toString(), "dropped");
    EXPECT_EQ(rig.storedRow(4).value("list").toString(), "dropped");
}

// Makes the window out of date on purpose: the store changes without a reload, so the window
// offers a verb for a row the engine no longer has.
TEST(ChecklistWindow, ARefusalComesBackAsNotDoneAndTheBoardReloads)
{
    WindowRig rig(windowRows());
    // Row 4 leaves the store behind the window's back; the window still shows it in Now.
    QJsonArray rest;
    for (const QJsonValue& v : windowRows())
        if (v.toObject().value("id").toInteger() != 4)
            rest.append(v);
    // Writes under the same key as the rig did, `repo:` and the folder, so these four rows take
    // the place of the five the window loaded.
    rig.engine.store("repo:" + rig.folder, rest);
    QMenu* menu = rig.menuOn(4);
    entry(menu, {"Mark done"})->trigger();
    menu->close();
    QMessageBox* box = alert();
    ASSERT_NE(box, nullptr) << "the engine's refusal is shown";
    EXPECT_EQ(box->text(), "Not done");
    // The text comes with the refusal, so the test asks just that there is one.
    EXPECT_FALSE(box->informativeText().isEmpty());
    box->accept();
    ASSERT_TRUE(rig.settle());
    // `lineOf` gives -1 for a row that is not in the table.
    EXPECT_EQ(rig.table()->lineOf(4), -1) << "the board reloaded after the refusal";
    EXPECT_EQ(visibleIds(rig.table()).size(), 4);
}

// Repeats the menu checks on cards instead of lines: an estimate, then an accept that must move
// the card from one column to another.
TEST(ChecklistWindow, ACardsSecondaryClickOffersItsRowsVerbsAndTheBoardFollowsTheStore)
{
    // The rig saves the mode in its scratch settings before it creates the view, which is how the
    // window can open on the board.
    WindowRig rig(windowRows(), QStringLiteral("board"));
    ChecklistBoard* board = rig.view->boardView();
    ASSERT_TRUE(board->isVisible()) << "the window opens on the stored mode";
    ChecklistColumn* backlog = board->column("backlog");
    ASSERT_NE(backlog, nullptr);
    EXPECT_EQ(backlog->count()->text(), "3");
    // `cardRect` is in the coordinates of the column's viewport, so its centre serves as the
    // event's position and is mapped to the screen for the global one.
    const QPoint at = backlog->cardRect(2).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, backlog->cards()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(backlog->cards()->viewport(), &e);
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(labels(menu), (QStringList{"Accept into Now", "Accept into Detours", "Edit…", "Estimate", "Add a note…",
                                         "—", "Drop…"}));
    entry(menu, {"Estimate", "30m"})->trigger();
    menu->close();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(2).value("estimate").toInt(), 30);
    menu = rig.menuOnCard(backlog, 2);
    entry(menu, {"Accept into Detours", "No estimate"})->trigger();
    menu->close();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.storedRow(2).value("list").toString(), "detours");
    // Three cards less the accepted one leaves two; the next check finds that card in the Detours
    // column.
    EXPECT_EQ(backlog->count()->text(), "2") << "the board shows the engine's next answer";
    EXPECT_TRUE(board->column("detours")->cardRect(2).isValid());
    // A secondary click between the cards opens nothing.
    const QPoint empty(10, backlog->cards()->viewport()->height() - 4);
    // Makes sure that no card lies under the point, as otherwise a menu would be right to open.
    ASSERT_FALSE(backlog->cards()->indexAt(empty).isValid());
    QContextMenuEvent none(QContextMenuEvent::Mouse, empty, backlog->cards()->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(backlog->cards()->viewport(), &none);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
