// The mission form driven like a person would: the gallery's tabs and cards, the form's fields
// following the kind, typing through redraws, the roster's clicks, the skills and teams menus,
// drafting from a goal, bad input that writes nothing, and two round trips through the agents
// window and the real engine with the scripted fake agent (screenshots in $ZEPHLE_LOOK_SHOTS).
#include "gui/mission_editor/mission_form.h"
#include "base/agent_window/hub_commit.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_home.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/teams_file.h"
#include "base/foundation/private_temp.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/reading_pane.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/mission_editor/agent_editor.h"
#include "gui/mission_editor/blanks_section.h"
#include "gui/mission_editor/draft_roster.h"
#include "gui/mission_editor/drafting_view.h"
#include "gui/mission_editor/schedule_section.h"
#include "gui/mission_editor/template_gallery.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "support/files.h"
#include "support/shots.h"
#include "support/test_paths.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Every file under a folder with its bytes: what "nothing was written" is checked against.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    // Paths are kept relative to the root and sorted by the map, so two snapshots compare
    // directly. Hidden files count, but an empty new folder would not show.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files.insert(p.mid(root.size()), support::readAll(p));
    }
    return files;
}

QString shot(QWidget* w, const QString& folder, const QString& name) { return testshots::save(*w, folder, name); }

QStringList texts(const QList<QAbstractButton*>& buttons)
{
    QStringList out;
    for (const QAbstractButton* b : buttons)
        out.append(b->text());
    return out;
}

// Finds a descendant by type and object name. A missing one is reported with EXPECT, because
// ASSERT needs a function returning void. The null is still returned, so callers that use it at
// once rely on the name being right.
template <class T> T* child(QWidget* in, const char* name)
{
    T* w = in->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Qt ignores a click on a disabled widget, so that is reported here and does not pass silently. A
// failed ASSERT leaves only this helper; the calling test goes on.
void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The form on its own over a copy of the basic data home, redrawn after every change of the
// window state as the agents window does (one redraw per burst, after the event).
struct FormRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> agentEngine;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.form"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    // The time is taken once for each rig and handed to the form as its present, so it does not
    // move during a test.
    QDateTime now = QDateTime::currentDateTime();
    // Declared last so that it is destroyed first, before the state, the engine and the store it
    // works on.
    std::unique_ptr<MissionForm> form;

    FormRig()
    {
        // The data home is copied before the store is made over it, and each rig has its own copy,
        // so tests may write to it freely.
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        store = rig.make();
    }
    // Opens the form for a new mission, or for a saved one when a name is given. The draft and the
    // selection are set before the form is built, as the window would have them. The name must
    // exist in the copied home, because the lookup's result is used unchecked.
    MissionForm& open(const std::optional<QString>& editing = {})
    {
        if (editing) {
            state.setDraft(MissionDraft(*store->agentNamed(*editing)));
            state.setSelection(HubState::Selection::editMission(editing));
        } else {
            state.setDraft(MissionDraft());
            state.setSelection(HubState::Selection::editMission());
        }
        if (!agentEngine)
            agentEngine = std::make_unique<AgentEngine>(*store);
        PageContext context{*store, *agentEngine, state, [] { return QStringLiteral("Pim"); }, [this] { return now; }};
        ReadingPage page;
        page.kind = ReadingPage::Kind::missionForm;
        form = std::make_unique<MissionForm>(page, ReadingInput{}, context);
        // The connection is queued, so the refresh runs from the event loop and not inside the
        // setter that changed the state. Tests must therefore call settle() before looking at
        // widgets. With the form as context object, the connection ends when the form is
        // destroyed.
        QObject::connect(
            &state, &HubState::changed, form.get(), [this] { form->refresh(); }, Qt::QueuedConnection);
        // The width matters: the gallery test counts on three columns of cards fitting here.
        form->resize(760, 1400);
        form->show();
        settle();
        return *form;
    }
    // The first pass delivers the queued refresh, and the second takes care of what that refresh
    // posted.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The keys go in at the cursor and do not replace the text, so a test that wants a fresh value
    // selects or clears the field first.
    void type(QWidget* w, const QString& text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
        settle();
    }
};

// ---------------------------------------------------------------------------------------------

TEST(TemplateGallery, TabsShowTheirCardsAndACardReplacesTheDraft)
{
    FormRig r;
    MissionForm& form = r.open();
    TemplateGallery* gallery = form.templateGallery();
    // isVisibleTo asks whether the widget would show when the form does, so the answer does not
    // depend on the form's window being on screen.
    ASSERT_TRUE(gallery->isVisibleTo(&form));
    EXPECT_EQ(texts(gallery->chips()), (QStringList{"Follow", "Watch", "Once", "You", "Roles"}));
    EXPECT_TRUE(child<QAbstractButton>(gallery, "tab-Follow")->isChecked());
    EXPECT_EQ(texts(gallery->cards()),
              (QStringList{"Follow subreddits", "Follow Hacker News", "Follow a changelog", "Research team"}));
    for (QAbstractButton* c : gallery->cards())
        EXPECT_FALSE(c->isChecked()) << "a fresh draft came from no template";
    // Columns of at least 170 points fill the width: three of them here.
    const auto cards = gallery->cards();
    // The first three cards share a row and the fourth wraps. Four columns would need 680 points
    // for the cards alone, before gaps and margins.
    EXPECT_EQ(cards.at(0)->y(), cards.at(2)->y());
    EXPECT_GT(cards.at(3)->y(), cards.at(0)->y());
    EXPECT_GE(cards.at(0)->width(), 170);

    click(child<QAbstractButton>(gallery, "tab-Watch"));
    r.settle();
    EXPECT_EQ(r.state.galleryTab(), "Watch");
    EXPECT_FALSE(child<QAbstractButton>(gallery, "tab-Follow")->isChecked());
    EXPECT_EQ(texts(gallery->cards()), (QStringList{"Heartbeat", "Watch a package", "Watch a price", "Watch a page"}));

    // Typed text goes when a card is chosen.
    auto* title = child<QLineEdit>(&form, "title");
    r.type(title, "Mine");
    EXPECT_EQ(r.state.draft().title, "Mine");
    click(child<QAbstractButton>(gallery, "card-package"));
    r.settle();
    // The template's blank stands in the title under its name in braces until its field is filled
    // in. The same title widget is read as before the click, so the redraw must update it and not
    // replace it.
    EXPECT_EQ(title->text(), "Package {tracking}");
    EXPECT_EQ(r.state.draft().templateId, "package");
    ASSERT_EQ(form.blanksSection()->fields().size(), 1);
    QLineEdit* blank = form.blanksSection()->fields().first();
    EXPECT_EQ(blank->placeholderText(), "EB123456789CN, or 9400 1112 …");
    EXPECT_TRUE(child<QAbstractButton>(gallery, "card-package")->isChecked());

    // Still chosen after a round through another tab; choosing it again starts it over.
    click(child<QAbstractButton>(gallery, "tab-Once"));
    r.settle();
    EXPECT_EQ(texts(gallery->cards()), QStringList{"One-off research"});
    click(child<QAbstractButton>(gallery, "tab-Watch"));
    r.settle();
    EXPECT_TRUE(child<QAbstractButton>(gallery, "card-package")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(gallery, "card-price")->isChecked());
    // This field was fetched before the round through the other tab, so typing into it also shows
    // that it was kept.
    r.type(blank, "EB1");
    EXPECT_EQ(r.state.draft().blanks.first().value, "EB1");
    click(child<QAbstractButton>(gallery, "card-package"));
    r.settle();
    // Choosing the chosen card again is no no-op: the template is applied afresh and what was
    // typed in its blank goes.
    EXPECT_EQ(r.state.draft().blanks.first().value, "");
    EXPECT_EQ(form.blanksSection()->fields().first()->text(), "");
    EXPECT_EQ(r.state.galleryTab(), "Watch") << "the tab stays";

    // Two blanks: two fields in the template's order, the footer naming the first.
    click(child<QAbstractButton>(gallery, "card-price"));
    r.settle();
    // Each field is named "blank-" plus the name of its blank, which lets the order be checked
    // without relying on labels.
    QStringList blanks;
    for (QLineEdit* f : form.blanksSection()->fields())
        blanks.append(f->objectName());
    EXPECT_EQ(blanks, (QStringList{"blank-product", "blank-price"}));
    EXPECT_EQ(form.blanksSection()->footer()->text(),
              "Used wherever {product} appears below. The rest is yours to change.");

    // The officer opens the team and role group with its role filled in.
    click(child<QAbstractButton>(gallery, "tab-Roles"));
    r.settle();
    click(child<QAbstractButton>(gallery, "card-officer"));
    r.settle();
    auto* role = child<QLineEdit>(&form, "role");
    EXPECT_TRUE(role->isVisibleTo(&form));
    EXPECT_EQ(role->text(), "CMO");
    EXPECT_EQ(child<QLineEdit>(&form, "team")->text(), "Hobbet");

    // A tab name that names no tab: no chip chosen, no cards.
    r.state.setGalleryTab("Elsewhere");
    r.settle();
    for (QAbstractButton* c : gallery->chips())
        EXPECT_FALSE(c->isChecked());
    EXPECT_TRUE(gallery->cards().isEmpty());
}

TEST(MissionForm, FieldsFollowTheKindAndTheNewOrEditState)
{
    FormRig r;
    MissionForm& form = r.open();
    auto* kind = child<QComboBox>(&form, "kind");
    auto* until = child<QLineEdit>(&form, "until");
    ASSERT_EQ(kind->count(), 4);
    EXPECT_EQ(kind->itemText(0), "Routine: runs on a repeat, reports each time");
    EXPECT_EQ(form.missionSection()->header()->text(), "New mission");
    EXPECT_TRUE(form.goalSection()->isVisibleTo(&form));
    EXPECT_FALSE(form.blanksSection()->isVisibleTo(&form)) << "no blanks, no section";

    // One row of the kind picker with the draft's kind, whether the "until" field shows, and the
    // two texts that change with it.
    struct Case {
        int row;
        const char* kind;
        bool until;
        const char* briefLabel;
        const char* button;
    };
    // A new form starts on row 0, so the cases begin at 1 and come back to 0 last; that way each
    // one really changes the kind.
    const Case cases[] = {
        {1, "watch", true, "What to watch", "Create and check now"},
        {2, "task", false, "What matters", "Create and run now"},
        {3, "heartbeat", false, "What matters", "Create and run now"},
        {0, "orbit", false, "What matters", "Create and run now"},
    };
    // The label has no name of its own here, so it is found through the row widget it shares with
    // the text field.
    auto* briefRow = child<QPlainTextEdit>(&form, "brief")->parentWidget();
    for (const Case& c : cases) {
        // The arrow keys move through the rows of a closed picker.
        kind->setFocus();
        // Each key press moves one row, so going from 3 to 0 takes three presses of Up. Settling
        // after each one lets the form redraw, which must not move the picker back.
        while (kind->currentIndex() != c.row) {
            QTest::keyClick(kind, kind->currentIndex() < c.row ? Qt::Key_Down : Qt::Key_Up);
            r.settle();
        }
        EXPECT_EQ(r.state.draft().kind, c.kind);
        EXPECT_EQ(until->isVisibleTo(&form), c.until) << c.kind;
        EXPECT_EQ(briefRow->findChild<QLabel*>()->text(), c.briefLabel) << c.kind;
        EXPECT_EQ(form.createButton()->text(), c.button) << c.kind;
    }

    // Editing a saved mission: no goal, no gallery, "Edit mission" and "Save".
    FormRig e;
    MissionForm& edit = e.open(QStringLiteral("mission-news"));
    EXPECT_FALSE(edit.goalSection()->isVisibleTo(&edit));
    EXPECT_FALSE(edit.templateGallery()->isVisibleTo(&edit));
    EXPECT_EQ(edit.missionSection()->header()->text(), "Edit mission");
    EXPECT_EQ(edit.createButton()->text(), "Save");
    EXPECT_EQ(child<QLineEdit>(&edit, "title")->text(), "Daily AI News");
    EXPECT_TRUE(child<QLineEdit>(&edit, "team")->isVisibleTo(&edit)) << "a team opens the team group";
    EXPECT_EQ(child<QLineEdit>(&edit, "team")->text(), "Research");
}

TEST(MissionForm, TypingSurvivesTheRedrawsItCauses)
{
    FormRig r;
    MissionForm& form = r.open();
    auto* title = child<QLineEdit>(&form, "title");
    r.type(title, "Hacker News");
    // Position 6 is right after "Hacker", and two typed characters move it to 8. A redraw that set
    // the text again would send the cursor to the end, so typing in the middle is what reveals it.
    title->setCursorPosition(6);
    r.type(title, "!!");
    EXPECT_EQ(title->text(), "Hacker!! News");
    EXPECT_EQ(title->cursorPosition(), 8);
    EXPECT_EQ(r.state.draft().title, "Hacker!! News");

    auto* brief = child<QPlainTextEdit>(&form, "brief");
    r.type(brief, "Two");
    // textCursor() returns a copy, so moving it has no effect until it is set back on the field.
    QTextCursor c = brief->textCursor();
    c.setPosition(0);
    brief->setTextCursor(c);
    r.type(brief, "One ");
    EXPECT_EQ(brief->toPlainText(), "One Two");
    EXPECT_EQ(brief->textCursor().position(), 4);
    EXPECT_EQ(r.state.draft().brief, "One Two");

    // The team group opens by hand and keeps what is typed.
    auto* toggle = child<QToolButton>(&form, "optional");
    EXPECT_FALSE(child<QLineEdit>(&form, "role")->isVisibleTo(&form));
    click(toggle);
    r.settle();
    auto* role = child<QLineEdit>(&form, "role");
    ASSERT_TRUE(role->isVisibleTo(&form));
    r.type(role, "CMO");
    EXPECT_EQ(r.state.draft().role, "CMO");
    click(toggle);
    r.settle();
    EXPECT_FALSE(role->isVisibleTo(&form)) << "closed by hand, also with a role typed";
    // Closing the group only hides its fields; the role stays in the draft and would still be
    // saved.
    EXPECT_EQ(r.state.draft().role, "CMO");
}

TEST(DraftRoster, ChipsAskForTheEditorAndFollowTheDraft)
{
    FormRig r;
    MissionForm& form = r.open();
    DraftRoster* roster = form.roster();
    EXPECT_EQ(texts(roster->chips()), (QStringList{"agent", "Add"}));
    EXPECT_EQ(roster->chips().first()->toolTip(), "tap to set what it reads");

    click(child<QAbstractButton>(roster, "roster-add"));
    r.settle();
    ASSERT_TRUE(r.state.agentEdit());
    // No index means a new agent, and no mission means that the edit belongs to the unsaved draft
    // and not to a mission on disk.
    EXPECT_EQ(r.state.agentEdit()->index, std::nullopt);
    EXPECT_EQ(r.state.agentEdit()->mission, std::nullopt);

    // What the editor hands back lands in the draft (the window's write-back), and the
    // roster becomes a team.
    MissionDraft::Satellite walmart;
    walmart.name = QStringLiteral("walmart");
    walmart.web = QStringLiteral("price site:walmart.com");
    // There is no agents window in this rig, so the test does its part: commit() returns a changed
    // draft, and the test closes the edit and puts that draft into the state.
    const HubCommit::Result added
        = HubCommit::commit(*r.state.agentEdit(), walmart, r.store->allMissions(), r.state.draft());
    ASSERT_TRUE(added.draft);
    r.state.setAgentEdit(std::nullopt);
    r.state.setDraft(*added.draft);
    r.settle();
    // With a second agent the roster becomes a team and gains a lead chip in front. The first
    // agent has no name and is still shown as "agent".
    EXPECT_EQ(texts(roster->chips()), (QStringList{"lead", "agent", "walmart", "Add"}));
    EXPECT_EQ(roster->chips().at(2)->toolTip(), "price site:walmart.com");

    // The number in the chip's name is the agent's index in the draft. Walmart is agent 1 but the
    // chip at position 2, because the lead comes first.
    click(child<QAbstractButton>(roster, "roster-agent-1"));
    r.settle();
    ASSERT_TRUE(r.state.agentEdit());
    EXPECT_EQ(r.state.agentEdit()->index, 1);
    EXPECT_EQ(r.state.agentEdit()->initial, r.state.draft().satellites.at(1));
    click(child<QAbstractButton>(roster, "roster-lead"));
    r.settle();
    // The edit opened by the previous click is still in the state, so an unchanged index shows
    // that the lead chip asked for nothing.
    EXPECT_EQ(r.state.agentEdit()->index, 1) << "the lead chip does nothing";

    r.state.setDraft(MissionDraft());
    r.settle();
    EXPECT_EQ(texts(roster->chips()), (QStringList{"agent", "Add"}));
}

TEST(DraftRoster, NotesWidenTheChipsAndShowWhatEachReads)
{
    // The roster reads this setting from the desktop's standard defaults and not from the rig's
    // own, so it outlives each form and must be removed at the end.
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    // No value means the key is absent, which must look the same as an explicit false.
    struct Case {
        std::optional<bool> notes;
        int width;
    };
    for (const Case c : {Case{std::nullopt, 60}, Case{false, 60}, Case{true, 96}}) {
        if (c.notes)
            defaults.set("roster.notes", *c.notes);
        else
            defaults.remove("roster.notes");
        // The form is built only after the setting is in place, with a new rig for each case.
        FormRig r;
        MissionForm& form = r.open();
        QAbstractButton* agent = form.roster()->chips().first();
        EXPECT_EQ(agent->width(), c.width);
        EXPECT_EQ(agent->toolTip(), "tap to set what it reads") << "the note is always the tooltip";
        EXPECT_EQ(form.roster()->chips().last()->width(), 60) << "the add chip";
        if (c.notes && *c.notes)
            shot(form.roster(), r.settings.path(), "draft_roster_notes");
    }
    defaults.remove("roster.notes");
}

TEST(MissionForm, SkillsAndTeamsMenus)
{
    FormRig r;
    // Written before the form opens, so that the teams menu has an existing team with a stored
    // objective to offer.
    agenttest::write(r.rig.dir.path() + "/home/teams.json", R"({"Research": {"objective": "Know first"}})");
    MissionForm& form = r.open();
    // The skills and teams controls sit in the optional group, which is closed on a new form
    // without a team or role.
    click(child<QToolButton>(&form, "optional"));
    r.settle();
    EXPECT_TRUE(child<QLabel>(&form, "noSkills")->isVisibleTo(&form));
    EXPECT_EQ(child<QLabel>(&form, "noSkills")->text(), "No Claude plugins found on this computer.");

    r.store->setPlugins({{"sales", "Sales", "", {"a", "b", "c"}}, {"crm", "CRM", "", {"x"}}});
    // The plugins belong to the store, and only changes of the window state trigger a redraw in
    // this rig, so the refresh is called by hand.
    form.refresh();
    auto* skills = child<QToolButton>(&form, "skills");
    EXPECT_FALSE(child<QLabel>(&form, "noSkills")->isVisibleTo(&form));
    ASSERT_TRUE(skills->isVisibleTo(&form));
    EXPECT_EQ(skills->text(), "None");
    // The same actions are triggered again after redraws further down, so the menu has to keep
    // them and not rebuild them.
    const QList<QAction*> items = skills->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), "Sales · 3 skills");
    EXPECT_EQ(items.at(1)->text(), "CRM · 1 skills");
    items.at(0)->trigger();
    items.at(1)->trigger();
    r.settle();
    EXPECT_EQ(r.state.draft().plugins, (QSet<QString>{"sales", "crm"}));
    // The menu shows names while the button shows keys, sorted: "crm" comes first although "sales"
    // was chosen before it.
    EXPECT_EQ(skills->text(), "crm, sales");
    // A second trigger takes the plugin out again, so the entries work as switches.
    items.at(1)->trigger();
    r.settle();
    EXPECT_EQ(r.state.draft().plugins, QSet<QString>{"sales"});

    // The existing team fills in its stored objective over what was typed.
    auto* teams = child<QToolButton>(&form, "teams");
    ASSERT_TRUE(teams->isVisibleTo(&form));
    r.type(child<QLineEdit>(&form, "objective"), "typed");
    const QList<QAction*> names = teams->menu()->actions();
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.first()->text(), "Research");
    names.first()->trigger();
    r.settle();
    EXPECT_EQ(child<QLineEdit>(&form, "team")->text(), "Research");
    EXPECT_EQ(child<QLineEdit>(&form, "objective")->text(), "Know first");
}

TEST(DraftingView, ABlankGoalStartsNothingAndAFailureShowsInRed)
{
    FormRig r; // no engine root: the store cannot start the engine
    MissionForm& form = r.open();
    DraftingView* goal = form.goalSection();
    EXPECT_FALSE(goal->draftButton()->isEnabled());
    r.type(goal->goalField(), "   ");
    // The spaces are stored as typed; only the decision whether to draft ignores them.
    EXPECT_EQ(r.state.goal(), "   ");
    EXPECT_FALSE(goal->draftButton()->isEnabled());
    // Return is a second way to start drafting, so it must turn down a blank goal just as the
    // disabled button does.
    QTest::keyClick(goal->goalField(), Qt::Key_Return);
    r.settle();
    EXPECT_FALSE(r.state.drafting());
    EXPECT_EQ(r.state.draftError(), std::nullopt) << "nothing was tried";
    EXPECT_FALSE(goal->errorLabel()->isVisibleTo(&form));

    r.type(child<QLineEdit>(&form, "title"), "Kept");
    // type() adds to what is there, so the spaces from before are cleared first.
    goal->goalField()->clear();
    r.type(goal->goalField(), "Watch the price of a bike");
    ASSERT_TRUE(goal->draftButton()->isEnabled());
    click(goal->draftButton());
    r.settle();
    // The start fails at once here, so drafting has already ended after one settle() and the error
    // is set.
    EXPECT_FALSE(r.state.drafting());
    EXPECT_EQ(r.state.draftError(), "Couldn't draft that. Try saying it another way, or start from a shape below.");
    EXPECT_TRUE(goal->errorLabel()->isVisibleTo(&form));
    EXPECT_EQ(goal->errorLabel()->text(), *r.state.draftError());
    EXPECT_EQ(r.state.draft().title, "Kept") << "the draft stays as it was";
    EXPECT_EQ(r.state.goal(), "Watch the price of a bike");

    // While a draft is under way the button gives way to the spinner and nothing starts.
    r.state.setDrafting(true);
    r.settle();
    EXPECT_FALSE(goal->draftButton()->isVisibleTo(&form));
    EXPECT_TRUE(goal->spinner()->isVisibleTo(&form));
    // The earlier error is cleared first. An attempt started by Return would fail and set it
    // again, so its absence shows that nothing was tried.
    r.state.setDraftError(std::nullopt);
    QTest::keyClick(goal->goalField(), Qt::Key_Return);
    r.settle();
    EXPECT_EQ(r.state.draftError(), std::nullopt);
    EXPECT_TRUE(r.state.drafting());
}

TEST(MissionForm, BadInputGivesTheFormsMessageAndWritesNothing)
{
    // One mistake, made by a function that changes an otherwise valid draft, and the exact message
    // the form should give for it.
    struct Case {
        const char* name;
        std::function<void(MissionDraft&)> set;
        QString message;
    };
    const QDateTime now = QDateTime::currentDateTime();
    const Case cases[] = {
        {"empty title", [](MissionDraft& d) { d.title = "  "; }, "Give the mission a title."},
        {"start in the past",
         [now](MissionDraft& d) {
             d.schedule = 5;
             d.startNow = false;
             d.startAt = now.addDays(-1);
         },
         "The start time has passed. Pick a later time, or start now."},
        {"ends before it starts",
         [now](MissionDraft& d) {
             // The start is five days ahead and the end only two, so the start is valid by itself
             // and only the order of the two is wrong.
             d.schedule = 3;
             d.startNow = false;
             d.startAt = now.addDays(5);
             d.ends = true;
             d.endAt = now.addDays(2);
         },
         "The repeat ends before it starts. Pick a later end date."},
        {"a title another mission has", [](MissionDraft& d) { d.title = "daily ai news"; },
         "You already have a mission called “daily ai news”. Give this one another title."},
        {"two agents of one name",
         [](MissionDraft& d) {
             // The names differ only in case and still count as the same. The message quotes the
             // later one.
             MissionDraft::Satellite a, b;
             a.name = "deals";
             b.name = "Deals";
             d.satellites = {a, b};
         },
         "Two agents are called “Deals”. Give each agent its own name."},
    };
    for (const Case& c : cases) {
        // Every case gets a new home and a new form, so a file written by one cannot hide in the
        // snapshot of the next.
        FormRig r;
        MissionForm& form = r.open();
        const QString dataHome = r.rig.dir.path() + "/home";
        const auto before = snapshot(dataHome);
        MissionDraft d = r.state.draft();
        d.title = QStringLiteral("Bike price");
        d.circle = QStringLiteral("Tech"); // a team whose objective would land in teams.json
        d.objective = QStringLiteral("Ship");
        // The mistake goes in last, since it may have to replace the valid title set just above.
        c.set(d);
        r.state.setDraft(d);
        r.settle();
        EXPECT_FALSE(form.createButton()->isEnabled()) << c.name;
        EXPECT_TRUE(form.shownProblems().contains(c.message))
            << c.name << ": " << qPrintable(form.shownProblems().join('|'));
        // The form splits its messages over two labels: the missing title is something still
        // needed, while the other four cases are errors. Only the first message starts with
        // "Give".
        auto* shown = form.findChild<QLabel*>(c.message.startsWith("Give") ? "needs" : "errors");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisibleTo(&form)) << c.name;
        EXPECT_TRUE(shown->text().contains(c.message)) << c.name;

        // Return in the title and a direct save both write nothing at all.
        if (c.message.startsWith("Two"))
            shot(&form, r.settings.path(), "mission_form_bad_input");
        QTest::keyClick(child<QLineEdit>(&form, "title"), Qt::Key_Return);
        // save() is called directly because the create button is disabled; the check has to hold
        // inside save() too, not just in the button.
        form.save();
        r.settle();
        EXPECT_EQ(snapshot(dataHome), before) << c.name;
        // The rig's launcher records what it is asked to start, so an empty list means the engine
        // was not called. The selection below shows that the form stayed open.
        EXPECT_TRUE(r.rig.launcher.calls.isEmpty()) << c.name;
        EXPECT_EQ(r.state.selection(), HubState::Selection::editMission()) << c.name;
    }
}

TEST(MissionForm, CreateWritesTheMissionAndItsTeamAndTurnsToIt)
{
    FormRig r;
    MissionForm& form = r.open();
    r.type(child<QLineEdit>(&form, "title"), "Hacker News: AI agents");
    click(child<QToolButton>(&form, "optional"));
    r.settle();
    // The spaces around the team and the objective are typed on purpose; both are stored trimmed,
    // as "Tech" and "Ship it".
    r.type(child<QLineEdit>(&form, "team"), "  Tech ");
    r.type(child<QLineEdit>(&form, "objective"), " Ship it ");
    ASSERT_TRUE(form.createButton()->isEnabled()) << qPrintable(form.shownProblems().join('|'));
    EXPECT_TRUE(form.shownProblems().isEmpty());
    shot(&form, r.settings.path(), "mission_form_team");
    click(form.createButton());
    r.settle();

    // The folder name comes from the title: lower case, with the colon and spaces turned into
    // single hyphens, after "mission-".
    const QString dir = r.rig.home() + "/mission-hacker-news-ai-agents";
    const auto saved = Mission::decode(support::readAll(dir + "/mission.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, "Hacker News: AI agents");
    EXPECT_EQ(saved->circle, "Tech");
    EXPECT_EQ(TeamsFile::objective(r.rig.dir.path() + "/home/teams.json", "Tech"), "Ship it");
    ASSERT_FALSE(r.rig.launcher.calls.isEmpty());
    // The rig only records the call, so mission.json comes from the form itself, and preparing the
    // folder is what it asks of the engine.
    EXPECT_EQ(r.rig.launcher.calls.first().args, (QStringList{"mission-init", "mission-hacker-news-ai-agents"}));
    EXPECT_EQ(r.state.selection(), HubState::Selection::mission("mission-hacker-news-ai-agents"));
}

TEST(MissionForm, SavingAnEditResumesItAndNeverPulls)
{
    FormRig r;
    const QString dir = r.rig.home() + "/mission-news";
    // The "done" file marks the mission as paused. It is written before the form opens, so the
    // form starts from a paused mission.
    agenttest::write(dir + "/done", "paused\n");
    MissionForm& form = r.open(QStringLiteral("mission-news"));
    auto* title = child<QLineEdit>(&form, "title");
    // Everything is selected so that the typing replaces the stored title.
    title->selectAll();
    r.type(title, "Morning AI News");
    ASSERT_EQ(form.createButton()->text(), "Save");
    QTest::keyClick(title, Qt::Key_Return); // Return answers the default button
    r.settle();

    EXPECT_FALSE(QFileInfo::exists(dir + "/done")) << "saving from the form resumes it";
    const auto saved = Mission::decode(support::readAll(dir + "/mission.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, "Morning AI News");
    ASSERT_TRUE(saved->schedule);
    // The test never touches the schedule, so the weekdays and the time must come through the form
    // and back to disk unchanged.
    EXPECT_EQ(saved->schedule->weekdays, (QList<qint64>{2, 3, 4, 5, 6})) << "the stored schedule is kept";
    EXPECT_EQ(saved->schedule->dailyAt, "07:30");
    EXPECT_EQ(r.state.selection(), HubState::Selection::mission("mission-news"));
    ASSERT_EQ(r.rig.launcher.calls.size(), 1);
    EXPECT_EQ(r.rig.launcher.calls.first().args, (QStringList{"mission-init", "mission-news"}));
    // The engine's preparation ends: still no pull for an edit.
    r.rig.launcher.calls.first().started(std::nullopt);
    r.settle();
    EXPECT_EQ(r.rig.launcher.calls.size(), 1);
}

TEST(MissionForm, CancelLeavesNothingBehind)
{
    FormRig r;
    MissionForm& form = r.open();
    // Taken after the form has opened, so the comparison covers the typing and the cancel.
    const auto before = snapshot(r.rig.dir.path() + "/home");
    r.type(child<QLineEdit>(&form, "title"), "Never mind");
    click(form.cancelButton());
    r.settle();
    // Cancelling a new mission leaves nothing selected, while cancelling an edit goes back to the
    // mission, as checked below.
    EXPECT_EQ(r.state.selection(), std::nullopt);
    EXPECT_EQ(snapshot(r.rig.dir.path() + "/home"), before);

    FormRig e;
    MissionForm& edit = e.open(QStringLiteral("mission-news"));
    const QByteArray stored = support::readAll(e.rig.home() + "/mission-news/mission.json");
    // The text is added to the stored title, so the draft really differs from the file that must
    // stay the same.
    e.type(child<QLineEdit>(&edit, "title"), " changed");
    click(edit.cancelButton());
    e.settle();
    EXPECT_EQ(e.state.selection(), HubState::Selection::mission("mission-news"));
    EXPECT_EQ(support::readAll(e.rig.home() + "/mission-news/mission.json"), stored);
}

// ---------------------------------------------------------------------------------------------
// Through the agents window and the real engine

// The basic data home under the real engine, with the fake agent as `claude`, and the agents
// window over it.
struct EngineWindow : agenttest::EngineHome {
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.engine-window"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<HubWindow> window;

    // The window works on the state and on the base class's store and engine, so it is taken down
    // before any of them.
    ~EngineWindow() { window.reset(); }
    // Shows the agents window with fixed answers for what the application would supply. The
    // reference holds until open() is called again, which replaces the window.
    HubWindow& open()
    {
        HubWindow::Env e;
        e.missionsOn = [] { return true; };
        e.persona = [] { return QStringLiteral("Pim"); };
        e.look = [] { return qint64(0); };
        e.chatArchived = [](const Conversation&) { return false; };
        e.appActive = [] { return false; };
        e.engine = agentEngine.get();
        window = std::make_unique<HubWindow>(*store, state, e);
        window->resize(1100, 900);
        window->show();
        return *window;
    }
    // The new-mission row of the sidebar, as a click on it chooses it.
    MissionForm* newMission()
    {
        // The sidebar's signal is emitted directly, so no row has to be found and clicked. The
        // form is then whatever the reading pane holds, and the cast gives null if that is another
        // page, which is why callers assert on it.
        emit window->sidebar()->chosen(HubState::Selection::editMission());
        settle();
        return qobject_cast<MissionForm*>(window->reading()->content());
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Real processes are at work, so the condition is polled for up to 20 seconds.
    bool wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    // Compares whole row ids, which for a mission carry the prefix "mission:" before the folder
    // name.
    bool listed(const QString& id) const
    {
        for (const SidebarRow& r : window->sidebar()->rows())
            if (r.id == id)
                return true;
        return false;
    }
};

TEST(MissionFormRoundTrip, ATemplateMissionIsCreatedAndPulledThroughTheEngine)
{
    EngineWindow w;
    HubWindow& win = w.open();
    MissionForm* form = w.newMission();
    ASSERT_NE(form, nullptr);

    click(child<QAbstractButton>(form, "tab-Watch"));
    w.settle();
    click(child<QAbstractButton>(form, "card-package"));
    w.settle();
    // The form is fetched from the pane again, since a template changes the whole draft and the
    // pane could have built another page.
    form = qobject_cast<MissionForm*>(win.reading()->content());
    ASSERT_NE(form, nullptr) << "the form stays while its draft changes";
    EXPECT_FALSE(form->createButton()->isEnabled());
    EXPECT_EQ(form->createButton()->toolTip(), "Fill in the fields under Fill in first");
    ASSERT_EQ(form->blanksSection()->fields().size(), 1);
    w.settle();
    QLineEdit* blank = form->blanksSection()->fields().first();
    blank->setFocus();
    // Typed in lower case with spaces on purpose: the field and the title keep that spelling,
    // while the tracking source is normalised below.
    QTest::keyClicks(blank, "eb 1234 5678 9cn");
    w.settle();
    EXPECT_EQ(blank->text(), "eb 1234 5678 9cn");

    // The schedule: every hour instead of the template's every 30 minutes, with the arrow keys
    // on the closed "Repeat" picker.
    ASSERT_EQ(w.state.draft().schedule, 2);
    auto* repeat = child<QComboBox>(form->scheduleSection(), "repeat");
    ASSERT_NE(repeat, nullptr);
    ASSERT_EQ(repeat->currentText(), "Every 30 minutes");
    repeat->setFocus();
    QTest::keyClick(repeat, Qt::Key_Down);
    w.settle();
    EXPECT_EQ(repeat->currentText(), "Every hour");
    EXPECT_EQ(w.state.draft().schedule, 3);

    ASSERT_TRUE(form->createButton()->isEnabled()) << qPrintable(form->shownProblems().join('|'));
    EXPECT_EQ(form->createButton()->text(), "Create and check now");
    shot(&win, w.settings.path(), "mission_form_package");
    click(form->createButton());
    w.settle();

    // The blank is filled into the title first, and the folder name is made from the result, so
    // the typed number appears in it with hyphens.
    const QString name = QStringLiteral("mission-package-eb-1234-5678-9cn");
    EXPECT_EQ(w.state.selection(), HubState::Selection::mission(name));
    const auto saved = Mission::decode(support::readAll(w.rig.home() + u'/' + name + "/mission.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, "Package eb 1234 5678 9cn");
    EXPECT_EQ(saved->kind, "watch");
    // The same input gives a different form here: spaces removed and letters in upper case, "eb
    // 1234 5678 9cn" becoming "EB123456789CN".
    EXPECT_EQ(saved->sources.track, QStringList{"EB123456789CN"});
    ASSERT_TRUE(saved->schedule);
    EXPECT_EQ(saved->schedule->everyHours, 1);

    // The engine prepares the folder, the store lists it, and the pull runs the fake agent.
    ASSERT_TRUE(w.wait([&] {
        // Settling inside the wait lets the sidebar redraw, since the row appears only once the
        // window has taken in the store's change.
        w.settle();
        return w.listed(QStringLiteral("mission:") + name);
    })) << qPrintable(w.rig.logs.join('\n'));
    ASSERT_TRUE(w.wait([&] {
        // The run's state is on disk, written by another process, so it is read again on every
        // poll. An empty list just means that the pull has not begun.
        w.store->refresh();
        const QList<::Run> runs = w.store->runs().value(name);
        return !runs.isEmpty() && runs.first().status == u"done";
    })) << qPrintable(w.rig.logs.join('\n'));
    EXPECT_EQ(support::readAll(w.store->runs().value(name).first().dir + "/result.md").trimmed(),
              "Nothing moved today.");
    w.settle();
    shot(&win, w.settings.path(), "mission_form_created");
}

TEST(MissionFormRoundTrip, TheRosterOpensTheAgentEditorAndItsAnswerLandsInTheDraft)
{
    EngineWindow w;
    HubWindow& win = w.open();
    MissionForm* form = w.newMission();
    ASSERT_NE(form, nullptr);
    click(child<QAbstractButton>(form->roster(), "roster-add"));
    w.settle();
    // The window's sheet is generic, so the cast also checks that the roster opened the agent
    // editor and no other one.
    auto* editor = qobject_cast<AgentEditor*>(win.editSheet());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->nameField(), nullptr);
    editor->nameField()->setFocus();
    QTest::keyClicks(editor->nameField(), "walmart");
    click(editor->confirmButton());
    w.settle();
    // Confirming ends the edit in the state and puts the agent into the draft, this time through
    // the real window and not by hand as in the roster test.
    EXPECT_EQ(w.state.agentEdit(), std::nullopt);
    EXPECT_EQ(texts(form->roster()->chips()), (QStringList{"lead", "agent", "walmart", "Add"}));
    shot(&win, w.settings.path(), "mission_form_team_roster");

    // Removing one of the two leaves a one-agent mission again.
    click(child<QAbstractButton>(form->roster(), "roster-agent-1"));
    w.settle();
    // A new edit opens a new sheet, so the pointer from the first one must not be used again.
    editor = qobject_cast<AgentEditor*>(win.editSheet());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->removeButton(), nullptr);
    click(editor->removeButton());
    w.settle();
    EXPECT_EQ(texts(form->roster()->chips()), (QStringList{"agent", "Add"}));
}

TEST(MissionFormRoundTrip, ADraftThatNeverAnswersGivesTheButtonBack)
{
    EngineWindow w;
    w.script("hang\n");
    // The fake agent creates this file when it is started, which shows the test that the request
    // got through. The variable has to be set before the engine starts, to be part of its
    // environment.
    const QString started = w.rig.dir.path() + "/claude-args";
    w.env.insert("FAKE_CLAUDE_ARGS", started);
    w.open();
    MissionForm* form = w.newMission();
    ASSERT_NE(form, nullptr);
    DraftingView* goal = form->goalSection();
    goal->goalField()->setFocus();
    QTest::keyClicks(goal->goalField(), "Tell me when it snows");
    w.settle();
    click(goal->draftButton());
    w.settle();
    ASSERT_TRUE(w.state.drafting());
    EXPECT_FALSE(goal->draftButton()->isVisibleTo(form));
    // The clock is moved only after the agent is known to be running, so that the time limit stops
    // a process that is really under way.
    ASSERT_TRUE(w.wait([&] { return QFileInfo::exists(started); })) << "the agent was asked";

    // Five minutes pass on the store's clock: the engine is stopped and the form can draft again.
    w.rig.scheduler.advance(300'000);
    // The limit of 300 seconds passes at once on the manual clock, but stopping the process takes
    // real time, hence another wait.
    ASSERT_TRUE(w.wait([&] { return !w.state.drafting(); })) << qPrintable(w.rig.logs.join('\n'));
    w.settle();
    EXPECT_TRUE(w.rig.logs.contains("helper draft-mission stopped after 300 s")) << qPrintable(w.rig.logs.join('\n'));
    // A timeout gives the same message as an engine that cannot start; the difference shows only
    // in the log.
    EXPECT_EQ(w.state.draftError(), "Couldn't draft that. Try saying it another way, or start from a shape below.");
    EXPECT_TRUE(goal->draftButton()->isVisibleTo(form));
    EXPECT_TRUE(goal->draftButton()->isEnabled());
    EXPECT_TRUE(goal->errorLabel()->isVisibleTo(form));
}

TEST(MissionFormRoundTrip, AGoalIsDraftedThroughTheEngineAndItsBlankListed)
{
    EngineWindow w;
    // The answer leaves three gaps as underscores, in the title, the "until" text and the agent's
    // web search, to show that they become one blank together.
    w.script("text {\"title\": \"Bike under ____\", \"brief\": \"Watch the price of the bike.\", \"kind\": \"watch\", "
             "\"until\": \"it is under ____\", \"schedule\": \"daily18\", \"agents\": [{\"name\": \"shops\", "
             "\"reddit\": [], \"hn\": \"\", \"web\": [\"bike price ____\"]}]}\nresult\n");
    HubWindow& win = w.open();
    MissionForm* form = w.newMission();
    ASSERT_NE(form, nullptr);
    DraftingView* goal = form->goalSection();
    goal->goalField()->setFocus();
    QTest::keyClicks(goal->goalField(), "Tell me when my bike is cheap");
    w.settle();
    QTest::keyClick(goal->goalField(), Qt::Key_Return);
    w.settle();
    // The engine runs as a separate process, so drafting is still on after settle(), unlike in the
    // test without an engine.
    EXPECT_TRUE(w.state.drafting());
    EXPECT_TRUE(goal->spinner()->isVisibleTo(form));
    ASSERT_TRUE(w.wait([&] { return !w.state.drafting(); })) << qPrintable(w.rig.logs.join('\n'));
    w.settle();

    EXPECT_EQ(w.state.draftError(), std::nullopt);
    EXPECT_EQ(w.state.goal(), "Tell me when my bike is cheap");
    // A reference into the state's draft, used only for the checks before the blank is filled in.
    // The last line asks the state again.
    const MissionDraft& d = w.state.draft();
    EXPECT_EQ(d.title, "Bike under {detail}");
    EXPECT_EQ(d.until, "it is under {detail}");
    EXPECT_EQ(d.kind, "watch");
    // The answer's "daily18" becomes a time of day, 18:00.
    EXPECT_EQ(d.time.time(), QTime(18, 0));
    ASSERT_EQ(d.satellites.size(), 1);
    EXPECT_EQ(d.satellites.first().name, "") << "a lone agent stands for the mission";
    EXPECT_EQ(d.satellites.first().web, "bike price {detail}");

    // The blanks section lists what is left, and creating waits for it.
    BlanksSection* blanks = form->blanksSection();
    ASSERT_TRUE(blanks->isVisibleTo(form));
    EXPECT_EQ(blanks->header()->text(), "Fill in");
    // Three uses of {detail} share one field, so the user fills it in once.
    ASSERT_EQ(blanks->fields().size(), 1);
    EXPECT_EQ(blanks->fields().first()->placeholderText(), "what only you know (a product, a number, a link)");
    EXPECT_EQ(blanks->footer()->text(), "Used wherever {detail} appears below. The rest is yours to change.");
    EXPECT_FALSE(form->createButton()->isEnabled());
    EXPECT_TRUE(form->shownProblems().contains("Fill in the fields under Fill in first"));
    EXPECT_EQ(child<QLineEdit>(form, "until")->text(), "it is under {detail}");
    for (QAbstractButton* c : form->templateGallery()->cards())
        EXPECT_FALSE(c->isChecked()) << "a drafted goal is no template";
    shot(&win, w.settings.path(), "mission_form_drafted");

    blanks->fields().first()->setFocus();
    QTest::keyClicks(blanks->fields().first(), "$400");
    w.settle();
    EXPECT_TRUE(form->createButton()->isEnabled()) << qPrintable(form->shownProblems().join('|'));
    // The braces are replaced only when mission() builds the mission from the draft. One value
    // typed in the field turns "Bike under {detail}" into "Bike under $400".
    EXPECT_EQ(w.state.draft().mission().title, "Bike under $400");
}

} // namespace
