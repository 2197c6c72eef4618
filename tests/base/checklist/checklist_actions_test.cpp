// A row's action menu: which entries each list offers, and where "Give to" is.
#include "base/checklist/checklist_actions.h"
#include "checklist_rig.h"

namespace {

// The menu as text: entries by label, "-" a divider, "(x)" a disabled entry, submenus in [].
QString checklistMenuText(const QList<ChecklistMenuEntry>& menu)
{
    // Works by recursion: each level joins its own entries with ", " and a submenu's text comes
    // back already joined. An Estimate entry with children "15m" and "30m" reads "Estimate [15m,
    // 30m]".
    QStringList parts;
    for (const ChecklistMenuEntry& e : menu) {
        // The divider test comes first, so a divider prints as "-" whatever its label or enabled
        // flag holds.
        QString t = e.divider ? QStringLiteral("-") : e.enabled ? e.label : "(" + e.label + ")";
        if (!e.children.isEmpty())
            t += " [" + checklistMenuText(e.children) + "]";
        parts << t;
    }
    return parts.join(", ");
}

// Builds a row that differs between cases only in its list, whether it was started, and its
// repository. The id and text stay fixed, and the text "Row" shows up again in the prompts the
// last test checks.
ChecklistItem checklistRowIn(const QString& list, bool started = false, std::optional<QString> repo = std::nullopt)
{
    ChecklistItem i;
    i.id = 4;
    i.text = "Row";
    i.list = list;
    if (started)
        i.started = QString("2026-12-15T09:00:00Z");
    i.repo = repo;
    return i;
}

TEST(ChecklistActions, EachListOffersItsVerbs)
{
    ChecklistRig rig(false);
    ChecklistModel& m = *rig.model;
    // The same choices, divider included, hang under both Accept entries and under Estimate, so
    // they are spelled once.
    const QString est = "[No estimate, -, 15m, 30m, 1h, 2h, 4h, 1d]";
    struct Case {
        ChecklistItem item;
        QString menu;
    } cases[] = {
        {checklistRowIn("backlog"), "Accept into Now " + est + ", Accept into Detours " + est
                                        + ", Edit\u2026, Estimate " + est + ", Add a note\u2026, -, Drop\u2026"},
        {checklistRowIn("now"),
         "Start, Mark done, Move to Detours, Reword\u2026, Estimate " + est + ", Add a note\u2026, -, Drop\u2026"},
        {checklistRowIn("now", true),
         "Mark done, Move to Detours, Reword\u2026, Estimate " + est + ", Add a note\u2026, -, Drop\u2026"},
        {checklistRowIn("detours"),
         "Start, Mark done, Move to Now, Reword\u2026, Estimate " + est + ", Add a note\u2026, -, Drop\u2026"},
        {checklistRowIn("done"), "Reopen, Add a note\u2026"},
        {checklistRowIn("dropped"), "Reopen, Add a note\u2026"},
        {checklistRowIn("someday"), "Reopen, Add a note\u2026, -, Drop\u2026"},
    };
    // No workspace is loaded here, so none of these menus has a "Give to" entry. "now" appears
    // twice because a started row loses "Start"; a failure in either prints the same list name.
    for (const Case& c : cases)
        EXPECT_EQ(checklistMenuText(ChecklistActions::entries(m, c.item)), c.menu) << c.item.list.toStdString();
}

TEST(ChecklistActions, GiveToListsTheWorkspacesRepositoriesButTheRowsOwn)
{
    ChecklistRig rig(false);
    // The script stands in for the engine and answers with two repositories, "api" and "web",
    // which the menus below draw on.
    rig.program = rig.script(R"(echo '{"name": "/ws", "workspace": "Shop", "repos": ["api", "web"], "items": []}')");
    ChecklistModel& m = *rig.model;
    m.load("/ws");
    ASSERT_TRUE(rig.settle());
    // A done row gets no "Give to" even though the repositories are known.
    EXPECT_EQ(checklistMenuText(ChecklistActions::entries(m, checklistRowIn("done", false, QString("web")))),
              "Reopen, Add a note\u2026");
    // The row's own repository stays in the submenu but disabled, hence "(web)" beside a live
    // "api".
    EXPECT_EQ(checklistMenuText(ChecklistActions::entries(m, checklistRowIn("someday", false, QString("web")))),
              "Reopen, Give to [api, (web)], Add a note\u2026, -, Drop\u2026");
    // The bulk menu belongs to no single row, so neither repository is disabled.
    EXPECT_EQ(checklistMenuText(ChecklistActions::bulk(m)),
              "Accept into Now, Accept into Detours, Give to [api, web], Drop\u2026, Clear");
}

TEST(ChecklistActions, APromptLeftEmptyOrCancelledRunsNothing)
{
    ChecklistRig rig(false);
    ChecklistModel& m = *rig.model;
    m.load("/work/none");
    ASSERT_TRUE(rig.settle());
    // Searches the top level only, not submenus. A label that matches nothing runs nothing, which
    // the check of the asked prompts would catch.
    auto choose = [&](const ChecklistItem& item, const QString& label) {
        for (const ChecklistMenuEntry& e : ChecklistActions::entries(m, item))
            if (e.label == label)
                e.run();
    };
    // Each answer is queued before its entry runs: nullopt is a cancelled prompt, an empty string
    // one confirmed with nothing typed.
    rig.answers.push_back(std::nullopt);
    choose(checklistRowIn("now"), "Drop\u2026");
    rig.answers.push_back(QString(""));
    choose(checklistRowIn("now"), "Add a note\u2026");
    // Only the first field is empty here; a filled second field must not be enough to run the
    // reword.
    rig.pairAnswers.push_back(std::pair<QString, QString>("", "about"));
    choose(checklistRowIn("now"), "Reword\u2026");
    rig.pairAnswers.push_back(std::nullopt);
    choose(checklistRowIn("backlog"), "Edit\u2026");
    ASSERT_TRUE(rig.settle());
    // Proves all four prompts were really shown, so the quiet result below comes from the answers
    // and not from entries that never ran.
    EXPECT_EQ(rig.asked,
              (QStringList{"Why drop it?||Drop", "Add a note||Add", "Reword|Row||Reword", "Edit|Row||Save"}));
    EXPECT_TRUE(rig.alerts.isEmpty());
    EXPECT_EQ(m.running(), 0);
    // Nothing but the first show reached the engine: the store was never made.
    EXPECT_FALSE(QFileInfo::exists(rig.dataHome() + "/checklist/repo%3A%2Fwork%2Fnone.json"));
}

} // namespace
