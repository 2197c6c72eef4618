// The agent editor sheet: an agent's sources opened as rows and edited back into the agent by
// clicks and typing, the controls each kind of opening shows, and Cancel telling nobody.
#include "gui/mission_editor/agent_editor.h"
#include "editor_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// An open sheet with everything it has answered. An empty list means the callback never ran, while
// an entry without a value is the answer of the remove button, so the two can be told apart.
struct Opened {
    std::unique_ptr<AgentEditor> sheet;
    QList<std::optional<MissionDraft::Satellite>> answers;
};

// Opens the sheet for the agent at this index, or for a new agent when the index has no value. The
// result lives on the heap so that the callback's pointer into it survives the return.
std::unique_ptr<Opened> open(const MissionDraft::Satellite& initial, std::optional<qsizetype> index, bool isTeam)
{
    auto o = std::make_unique<Opened>();
    AgentEditTarget t;
    t.mission = QStringLiteral("mission-news");
    t.index = index;
    t.initial = initial;
    // The callback captures this plain pointer because the unique_ptr is handed to the caller; the
    // object it points to stays where it is.
    Opened* raw = o.get();
    o->sheet = std::make_unique<AgentEditor>(t, isTeam, [raw](const std::optional<MissionDraft::Satellite>& s) {
        raw->answers.append(s);
        // With an empty optional returned, the confirm click goes on to close the sheet as
        // accepted, which the first test checks.
        return std::optional<QString>();
    });
    o->sheet->show();
    return o;
}

// Writes each row as kind:text with the text exactly as the field holds it, spaces included. A row
// without a value field, such as the calendar row, gives a dash: "mine:-".
QStringList shownRows(const AgentEditor& e)
{
    QStringList out;
    for (QWidget* r : e.sourceRows()) {
        const auto* field = r->findChild<QLineEdit*>("value");
        out.append(r->property("kind").toString() + ':' + (field ? field->text() : QStringLiteral("-")));
    }
    return out;
}

// Finds the first action with exactly this label, hidden ones included, and gives null when there
// is none. Callers trigger the result directly, so the label must be one the menu holds.
QAction* entry(QMenu* menu, const QString& label)
{
    for (QAction* a : menu->actions())
        if (a->text() == label)
            return a;
    return nullptr;
}

// Lists only visible actions, because a kind that may appear once stays in the menu but is hidden
// while its row exists.
QStringList offered(const AgentEditor& e)
{
    QStringList out;
    for (QAction* a : e.addSource()->menu()->actions())
        if (a->isVisible())
            out.append(a->text());
    return out;
}

} // namespace

TEST(AgentEditor, RowsFromAnAgentAndBackByClicks)
{
    MissionDraft::Satellite s;
    s.name = QStringLiteral("scout");
    // The value is split at commas and the empty piece dropped, so this gives two web rows.
    s.web = QStringLiteral("https://a.com, , EB999");
    // The "r/" prefix is removed when the rows are made, so the first one shows "ClaudeAI".
    s.reddit = QStringLiteral("r/ClaudeAI, LocalLLaMA");
    // A value of spaces alone makes no row, which is why the Hacker News search is still offered
    // below.
    s.hn = QStringLiteral("   ");
    s.mine = true;
    s.model = QStringLiteral("sonnet");
    auto o = open(s, 1, true);
    AgentEditor& e = *o->sheet;
    EXPECT_EQ(shownRows(e),
              (QStringList{"web:https://a.com", "web:EB999", "reddit:ClaudeAI", "reddit:LocalLLaMA", "mine:-"}));
    EXPECT_TRUE(e.emptyNote()->isHidden());
    // The calendar entry is missing here because the agent already has that row; it comes back
    // once the row is removed.
    EXPECT_EQ(offered(e),
              (QStringList{"Web search or page", "Subreddit", "Hacker News search", "USPS tracking number"}));
    EXPECT_EQ(e.sourceRows().first()->findChild<QToolButton*>("kind")->toolTip(),
              "Web search or page. Click to change the kind");
    EXPECT_EQ(e.modelPicker()->currentData().toString(), "sonnet");

    // The tracking number typed as a web page becomes a tracking row, keeping its text.
    QToolButton* kind = e.sourceRows().at(1)->findChild<QToolButton*>("kind");
    // Rows are fetched again through sourceRows() after each change and its events, and not kept
    // from before it.
    entry(kind->menu(), "USPS tracking number")->trigger();
    QCoreApplication::processEvents();
    // Another subreddit typed into the first one's field, with a comma.
    auto* first = e.sourceRows().at(2)->findChild<QLineEdit*>("value");
    // The cursor goes to the end without selecting, so the typed text is added to "ClaudeAI" and
    // does not replace it.
    first->end(false);
    QTest::keyClicks(first, ", rust");
    // The calendar row removed, so it is offered again; an hn row added and filled.
    QTest::mouseClick(e.sourceRows().at(4)->findChild<QToolButton*>("remove"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(offered(e).contains("My calendar and inbox"));
    entry(e.addSource()->menu(), "Hacker News search")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(offered(e).contains("Hacker News search"));
    auto* hn = e.sourceRows().last()->findChild<QLineEdit*>("value");
    EXPECT_EQ(hn->placeholderText(), "AI agents");
    QTest::keyClicks(hn, " agents ");
    // Nothing is tidied while typing: the comma leaves one row holding two names, and the spaces
    // around "agents" remain. Splitting, joining and trimming show only in the confirmed agent
    // below.
    EXPECT_EQ(shownRows(e), (QStringList{"web:https://a.com", "track:EB999", "reddit:ClaudeAI, rust",
                                         "reddit:LocalLLaMA", "hn: agents "}));

    QTest::mouseClick(e.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(o->answers.size(), 1);
    ASSERT_TRUE(o->answers.first().has_value());
    const MissionDraft::Satellite& out = *o->answers.first();
    EXPECT_EQ(out.web, "https://a.com");
    EXPECT_EQ(out.track, "EB999");
    EXPECT_EQ(out.reddit, "ClaudeAI, rust, LocalLLaMA");
    EXPECT_EQ(out.hn, "agents");
    // The calendar row was removed above, so its flag is off. The name, model and id below were
    // not touched and must pass through unchanged.
    EXPECT_FALSE(out.mine);
    EXPECT_EQ(out.name, "scout");
    EXPECT_EQ(out.model, "sonnet");
    EXPECT_EQ(out.id, s.id);
    EXPECT_EQ(e.result(), QDialog::Accepted);
}

TEST(AgentEditor, WhatEachOpeningShows)
{
    // One way of opening the sheet and what it should show: whether there is a name field and a
    // remove button, and the wording of the title and the confirm button.
    struct Case {
        const char* what;
        std::optional<qsizetype> index;
        bool isTeam;
        const char* title;
        bool name, remove;
        const char* confirm;
    };
    const Case cases[] = {
        {"the only agent of a one-agent mission", 0, false, "Edit agent", false, false, "Save"},
        {"an agent of a team", 1, true, "Edit agent", true, true, "Save"},
        {"a new agent", std::nullopt, true, "New agent", true, false, "Add"},
        {"a new agent of a one-agent mission", std::nullopt, false, "New agent", true, false, "Add"},
    };
    for (const Case& c : cases) {
        auto o = open(MissionDraft::Satellite(), c.index, c.isTeam);
        AgentEditor& e = *o->sheet;
        EXPECT_EQ(e.findChild<QLabel*>("title")->text(), c.title) << c.what;
        // The two are hidden differently: without a name field the accessor gives null, while the
        // remove button exists and is only hidden.
        EXPECT_EQ(e.nameField() != nullptr, c.name) << c.what;
        EXPECT_EQ(!e.removeButton()->isHidden(), c.remove) << c.what;
        EXPECT_EQ(e.confirmButton()->text(), c.confirm) << c.what;
        EXPECT_FALSE(e.emptyNote()->isHidden()) << c.what << ": an agent that reads nothing says so";
        EXPECT_EQ(e.emptyNote()->text(), "Nothing yet: it searches the web for the mission's goal.");
    }
}

TEST(AgentEditor, ANewAgentNeedsANameAndCancelTellsNobody)
{
    auto o = open(MissionDraft::Satellite(), std::nullopt, true);
    AgentEditor& e = *o->sheet;
    EXPECT_FALSE(e.confirmButton()->isEnabled());
    QTest::keyClicks(e.nameField(), "  ");
    EXPECT_FALSE(e.confirmButton()->isEnabled()) << "spaces are no name";
    // This is typed after the two spaces, so the field holds "  critic" and leading spaces do not
    // keep the button disabled.
    QTest::keyClicks(e.nameField(), "critic");
    EXPECT_TRUE(e.confirmButton()->isEnabled());
    QTest::mouseClick(e.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(o->answers.isEmpty());
    EXPECT_EQ(e.result(), QDialog::Rejected);

    // Removing needs a saved agent of a team, the one opening that shows the remove button, so a
    // second sheet is opened at index 1.
    auto removing = open(MissionDraft::Satellite(), 1, true);
    QTest::mouseClick(removing->sheet->removeButton(), Qt::LeftButton);
    ASSERT_EQ(removing->answers.size(), 1);
    EXPECT_EQ(removing->answers.first(), std::nullopt) << "remove asks with no agent";
}

TEST(AgentEditor, Screenshot)
{
    MissionDraft::Satellite s;
    s.name = QStringLiteral("scout");
    s.web = QStringLiteral("M5 MacBook Air price");
    s.reddit = QStringLiteral("ClaudeAI");
    s.track = QStringLiteral("EB123456789CN");
    s.mine = true;
    auto o = open(s, 0, true);
    // The rig is here for its temporary folder, the place the screenshot goes by default; its
    // window state is not connected to the sheet.
    editortest::StateRig rig;
    rig.shot(o->sheet.get(), "agent_editor");
}
