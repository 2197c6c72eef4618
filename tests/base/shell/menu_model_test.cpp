/*
 * Checks the tray menu and the main menu that MenuModel builds from a MenuContext: which rows
 * appear, what they say and what choosing them does. A test sets up a MenuTestEnv, takes a context
 * with services (full) or without them (bare), builds a menu and reads it through MenuTree. Chosen
 * rows leave their traces in the environment's list of calls or, where the operation is missing,
 * in the log and a notice. The environment must outlive the contexts and rows made from it, since
 * their callbacks point back into it.
 */
#include "base/shell/menu_model.h"
#include "base/shell/menu_test_env.h"
#include "base/shell/notice.h"

#include <gtest/gtest.h>

namespace {

using F = Feature;

// Ids keep the agent's raw name, space included, in the order of MenuTestEnv's agents, so a change
// to that list must be made here too.
const QStringList agentRows{"agent:chat", "agent:daily news", "agent:scout"};
// The end of the tray menu while the floating icon is off. With the icon on the dock row is gone,
// so that case spells out its own ending.
const QStringList trayTail{"overlay.icon", "overlay.dock", "settings", "feedback", "quit"};

// Adds no separators of its own, so a case has to write out the "-" between the parts it joins.
QStringList join(std::initializer_list<QStringList> parts)
{
    QStringList out;
    for (const QStringList& p : parts)
        out << p;
    return out;
}

// Turns a row list into a std::string that can be streamed into a failure message.
std::string str(const QStringList& l) { return l.join(", ").toStdString(); }

// One edition and state with the rows expected in both menus. Ids are compared at the top level,
// so what a submenu holds is not part of a case.
struct MenuCase {
    const char* name;
    Flavor::Value edition;
    // May be empty, which leaves the edition at its defaults. The test checks for that first,
    // because calling an empty std::function throws.
    std::function<void(MenuTestEnv&)> setup;
    QStringList tray; // the menu-bar menu's rows, "-" for a separator
    QStringList bar;  // the main menu's top-level menus
};

// Each row written out from the product's rules for that edition and state, not derived
// from the gate's own sets.
const std::vector<MenuCase>& cases()
{
    // A user's switch and a policy act differently here. Switching usage off leaves its tray row
    // in place, while a policy that disables usage removes it. Switching snippets off takes the
    // tray row but leaves the main menu's Snippets, while the policy on lenses removes both. The
    // list is static, so the returned reference stays valid after the call.
    static const std::vector<MenuCase> all{
        {"full edition, defaults",
         Flavor::hobbet,
         {},
         join({{"talk", "magic.highlight", "-", "snippets", "highlightOptions", "-", "history", "usage", "commands"},
               agentRows,
               {"-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "window", "help"}},
        {"team edition, defaults",
         Flavor::lumora,
         {},
         join({{"talk", "-"}, agentRows, {"-"}, trayTail}),
         {"app", "edit", "window", "help"}},
        {"public edition, defaults",
         Flavor::mossby,
         {},
         join({{"magic.highlight", "magic.guide", "magic.enhance", "magic.takeToChat", "-", "snippets",
                "highlightOptions", "-", "history", "usage", "commands", "-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "magic", "window", "help"}},
        {"public edition, guide switched off",
         Flavor::mossby,
         [](MenuTestEnv& e) { e.features->setSwitch(F::guide, false); },
         join({{"magic.highlight", "magic.enhance", "magic.takeToChat", "-", "snippets", "highlightOptions", "-",
                "history", "usage", "commands", "-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "magic", "window", "help"}},
        {"public edition, guide and capture switched off",
         Flavor::mossby,
         [](MenuTestEnv& e) {
             // Compared with the case before, turning capture off as well takes both the highlight
             // row and its options row out of the tray, leaving snippets alone in its group.
             e.features->setSwitch(F::guide, false);
             e.features->setSwitch(F::capture, false);
         },
         join({{"magic.enhance", "magic.takeToChat", "-", "snippets", "-", "history", "usage", "commands", "-"},
               trayTail}),
         // The user's own switches leave the Highlight menu in place.
         {"app", "edit", "highlight", "snippets", "magic", "window", "help"}},
        {"full edition, policy takes voice, capture, history and usage",
         Flavor::hobbet,
         [](MenuTestEnv& e) {
             // The group of talk and highlight empties completely, so the tray opens with snippets
             // and no leading separator. The main menu loses Highlight as well, which the user's
             // own capture switch does not cause.
             e.policy.disabled = {"voice", "capture", "history", "usage"};
             e.build(Flavor::hobbet);
         },
         join({{"snippets", "-", "commands"}, agentRows, {"-"}, trayTail}),
         {"app", "edit", "snippets", "window", "help"}},
        {"full edition, policy takes snippets",
         Flavor::hobbet,
         [](MenuTestEnv& e) {
             // The policy's word for snippets is lenses. The highlight options stay behind, and
             // their group keeps a separator on either side.
             e.policy.disabled = {"lenses"};
             e.build(Flavor::hobbet);
         },
         join({{"talk", "magic.highlight", "-", "highlightOptions", "-", "history", "usage", "commands"},
               agentRows,
               {"-"},
               trayTail}),
         {"app", "edit", "highlight", "window", "help"}},
        {"full edition, usage switched off by the user",
         Flavor::hobbet,
         [](MenuTestEnv& e) { e.features->setSwitch(F::usage, false); },
         join({{"talk", "magic.highlight", "-", "snippets", "highlightOptions", "-", "history", "usage", "commands"},
               agentRows,
               {"-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "window", "help"}},
        {"full edition, voice and snippets switched off",
         Flavor::hobbet,
         [](MenuTestEnv& e) {
             e.features->setSwitch(F::voice, false);
             e.features->setSwitch(F::lenses, false);
         },
         join({{"magic.highlight", "-", "highlightOptions", "-", "history", "usage", "commands"},
               agentRows,
               {"-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "window", "help"}},
        {"full edition, lite mode",
         Flavor::hobbet,
         [](MenuTestEnv& e) { e.features->setWendlePreview(true); },
         join({{"magic.highlight", "-", "snippets", "highlightOptions", "-", "history", "usage", "commands", "-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "window", "help"}},
        {"full edition while the public edition runs",
         Flavor::hobbet,
         [](MenuTestEnv& e) { e.mossbyRuns(); },
         join({{"talk", "-", "history", "usage", "commands"}, agentRows, {"-"}, trayTail}),
         {"app", "edit", "window", "help"}},
        {"full edition, floating icon on",
         Flavor::hobbet,
         [](MenuTestEnv& e) { e.iconOn = true; },
         join({{"talk", "magic.highlight", "-", "snippets", "highlightOptions", "-", "history", "usage", "commands"},
               agentRows,
               {"-", "overlay.icon", "settings", "feedback", "quit"}}),
         {"app", "edit", "highlight", "snippets", "window", "help"}},
        {"full edition, chat switched off",
         Flavor::hobbet,
         [](MenuTestEnv& e) { e.features->setSwitch(F::chat, false); },
         join({{"talk", "magic.highlight", "-", "snippets", "highlightOptions", "-", "history", "usage", "commands",
                "-"},
               trayTail}),
         {"app", "edit", "highlight", "snippets", "window", "help"}},
        {"team edition, lite mode",
         Flavor::lumora,
         [](MenuTestEnv& e) { e.features->setWendlePreview(true); },
         trayTail,
         {"app", "edit", "window", "help"}},
    };
    return all;
}

} // namespace

// Runs each case with services and without, and expects the same rows but for two differences
// worked into the expected list below: the agent rows, which need a list to come from, and the
// dock row.
TEST(MenuModel, RowsFollowEditionAndFeatureStateInTrayAndMainMenu)
{
    for (const MenuCase& c : cases()) {
        MenuTestEnv env(c.edition);
        // The setup has to run before a context is taken: it may rebuild the gate, and a context
        // holds a plain pointer to the gate of its time.
        if (c.setup)
            c.setup(env);
        for (bool withServices : {true, false}) {
            // Which rows show is the gate's business, not whether the operations exist yet.
            const MenuContext ctx = withServices ? env.full() : env.bare();
            QStringList tray = MenuTree::ids(MenuModel::menuContent(ctx));
            QStringList want = c.tray;
            if (!withServices) {
                // No agent list: its rows go, and the separators around them close up.
                want.removeIf([](const QString& id) { return id.startsWith("agent:"); });
                // Walks from the end so that a removal shifts only entries already looked at. For
                // the team edition, taking the agents out leaves talk, -, -, overlay.icon, and the
                // second separator goes at index 2.
                for (qsizetype i = want.size() - 1; i > 0; --i)
                    if (want[i] == "-" && want[i - 1] == "-")
                        want.removeAt(i);
            }
            // Meant for the case with the floating icon on, whose tray leaves out the dock row.
            // The bare context cannot learn that the icon is on, so the row is expected back right
            // after the icon row.
            if (!withServices && want.contains("overlay.icon") && !want.contains("overlay.dock"))
                want.insert(want.indexOf("overlay.icon") + 1, "overlay.dock"); // no overlay: icon reads off
            EXPECT_EQ(tray, want) << c.name << " services=" << withServices << "\n got " << str(tray);
            EXPECT_EQ(MenuTree::ids(MenuModel::mainMenu(ctx)), c.bar) << c.name;
        }
    }
}

// Builds one tray menu for the full edition with talk keys on and the dock open, then checks
// title, kind, shortcut and check mark row by row.
TEST(MenuModel, TrayTitlesKeysAndStates)
{
    MenuTestEnv env(Flavor::hobbet);
    // The padding must not reach the menu: the titles below say plain Ada.
    env.defaults.set("marlo.name", QString(" Ada\t"));
    env.voiceOn = true;
    env.dockOpen = true;
    const QList<MenuItem> rows = MenuModel::menuContent(env.full());

    // Titles and shortcuts are UTF-8 and go through fromUtf8 before the comparison. The shortcut
    // holds the glyph form; the highlight row leaves it empty because its chord is part of the
    // title.
    struct Want {
        const char* id;
        const char* title;
        MenuItem::Kind kind;
        const char* shortcut;
        bool checked;
    };
    using K = MenuItem::Kind;
    const Want table[] = {
        {"talk", "Talk to Ada: talk keys on", K::check, "", true},
        {"magic.highlight", "Highlight  ⌃⇧", K::action, "", false},
        {"snippets", "Snippets", K::submenu, "", false},
        {"highlightOptions", "Highlight options", K::submenu, "", false},
        {"history", "History…", K::action, "⌘Y", false},
        {"usage", "Usage…", K::action, "", false},
        {"commands", "Claude Commands…", K::action, "", false},
        {"agent:chat", "Open Ada…", K::action, "", false},
        {"agent:daily news", "Open Daily News…", K::action, "", false},
        {"agent:scout", "Open Q&A Scout…", K::action, "", false},
        {"overlay.icon", "Floating icon", K::check, "", false},
        {"overlay.dock", "Show the dock", K::check, "", true},
        {"settings", "Settings…", K::action, "⌘,", false},
        {"feedback", "Send Feedback…", K::action, "", false},
        {"quit", "Quit Zephle", K::action, "⌘Q", false},
    };
    for (const Want& w : table) {
        // Looked up by id, so the order of the rows is not checked here. The assertion stops the
        // test before a missing row is dereferenced.
        const MenuItem* m = MenuTree::find(rows, w.id);
        ASSERT_NE(m, nullptr) << w.id;
        EXPECT_EQ(m->title, QString::fromUtf8(w.title)) << w.id;
        EXPECT_EQ(m->kind, w.kind) << w.id;
        EXPECT_EQ(m->shortcut, QString::fromUtf8(w.shortcut)) << w.id;
        EXPECT_EQ(m->checked, w.checked) << w.id;
        EXPECT_TRUE(m->enabled) << w.id;
        EXPECT_TRUE(m->visible) << w.id;
    }
    // The submenus carry what their owners build, in their tray form.
    EXPECT_EQ(MenuTree::ids(MenuTree::find(rows, "highlightOptions")->children), QStringList{"hl.tray"});
    EXPECT_EQ(MenuTree::ids(MenuTree::find(rows, "snippets")->children), QStringList{"snippet:Q&A"});

    // Without a highlighter the default chord names the keys; a persona name with a line break
    // stays on one row.
    env.defaults.set("marlo.name", QString("Ada\nLovelace"));
    const QList<MenuItem> bare = MenuModel::menuContent(env.bare());
    EXPECT_EQ(MenuTree::find(bare, "magic.highlight")->title, "Highlight  ⌃⌥");
    EXPECT_EQ(MenuTree::find(bare, "talk")->title, "Talk to Ada Lovelace: talk keys on");
    // voiceOn is still true in the environment, but a context without the voice service has no way
    // to read it, so the row is unchecked.
    EXPECT_FALSE(MenuTree::find(bare, "talk")->checked);
    // The snippets row itself stays without its service, with nothing in its submenu.
    EXPECT_TRUE(MenuTree::find(bare, "snippets")->children.isEmpty());
}

TEST(MenuModel, ChoosingARowCallsItsOperation)
{
    MenuTestEnv env(Flavor::mossby);
    // With the icon off the dock row is in the tray, and both checkboxes start unchecked, so
    // choosing them asks for true.
    env.iconOn = false;
    const QList<MenuItem> tray = MenuModel::menuContent(env.full());
    const struct {
        const char* id;
        QStringList calls;
    } table[] = {
        {"magic.highlight", {"highlight"}},   {"magic.guide", {"guide"}},      {"magic.enhance", {"enhance"}},
        {"magic.takeToChat", {"takeToChat"}}, {"history", {"history"}},        {"usage", {"usage"}},
        {"commands", {"commands"}},           {"overlay.icon", {"icon:true"}}, {"overlay.dock", {"dock:true"}},
        {"settings", {"settings"}},           {"feedback", {"feedback"}},      {"quit", {"quit"}},
    };
    for (const auto& row : table) {
        // Cleared per row so that an extra call made by one row shows up against that row's own
        // expectation.
        env.calls.clear();
        const MenuItem* m = MenuTree::find(tray, row.id);
        ASSERT_NE(m, nullptr) << row.id;
        m->choose();
        EXPECT_EQ(env.calls, row.calls) << row.id;
    }

    // The talk switch and the agents live in the full edition.
    MenuTestEnv full(Flavor::hobbet);
    // Makes the talk row start checked, so choosing it passes false.
    full.voiceOn = true;
    const QList<MenuItem> rows = MenuModel::menuContent(full.full());
    MenuTree::find(rows, "talk")->choose();
    // An agent row makes two calls in a fixed order: it selects the agent by its raw name, then
    // shows the agents.
    MenuTree::find(rows, "agent:scout")->choose();
    EXPECT_EQ(full.calls, (QStringList{"voice:false", "select:scout", "showAgents"}));

    // The main menu's own rows.
    full.calls.clear();
    const QList<MenuItem> bar = MenuModel::mainMenu(full.full());
    // The edit and window rows hand their own id to the shared standard operation, while about and
    // feedback have operations of their own.
    for (const char* id : {"about", "edit.copy", "window.minimize", "feedback"})
        MenuTree::find(bar, id)->choose();
    EXPECT_EQ(full.calls, (QStringList{"about", "standard:edit.copy", "standard:window.minimize", "feedback"}));

    // Without a tray the menu bar stands in for the tray's menu: its Window menu holds the talk
    // switch too, which works as the tray's does.
    full.calls.clear();
    const MenuItem* window = MenuTree::find(bar, "window");
    ASSERT_NE(window, nullptr);
    // Searched for among the Window menu's children, so a talk row elsewhere in the bar could not
    // satisfy the check.
    const MenuItem* talk = MenuTree::find(window->children, "talk");
    ASSERT_NE(talk, nullptr);
    // No name was stored in this environment, so the default name appears.
    EXPECT_EQ(talk->title, "Talk to Marlo: talk keys on");
    talk->choose();
    EXPECT_EQ(full.calls, (QStringList{"voice:false"}));
}

// Rows built from a bare context stay enabled, and choosing one puts the same line in the log and
// in a notice: the operation's name followed by a fixed ending.
TEST(MenuModel, RowsWithoutTheirOperationStayAndSaySoInANoticeAndTheLog)
{
    // The notices shown, as the windowed application's panels would show them.
    struct Panel : NoticeBoard::Panel {
        // Has nothing to do, as the test reads the text handed to the maker and not the panel.
        void close() override {}
    };
    QStringList notices;
    // Keeps the texts in the order shown. The lambda refers to the local list, so this maker must
    // not stay installed once that list goes away.
    Notice::setMaker([&](const QString& text) {
        notices << text;
        return std::make_unique<Panel>();
    });
    MenuTestEnv env(Flavor::mossby);
    const QList<MenuItem> tray = MenuModel::menuContent(env.bare());
    const QList<MenuItem> bar = MenuModel::mainMenu(env.bare());
    const struct {
        const char* id;
        const char* what;
    } table[] = {
        {"magic.highlight", "highlight"},     {"magic.guide", "guide"},         {"magic.enhance", "enhance"},
        {"magic.takeToChat", "take to chat"}, {"history", "history window"},    {"usage", "usage window"},
        {"commands", "commands window"},      {"overlay.icon", "dock overlay"}, {"overlay.dock", "dock overlay"},
        {"settings", "settings window"},      {"feedback", "feedback"},         {"quit", "quit"},
    };
    for (const auto& row : table) {
        // Made before the row is chosen, so that added() holds what this row logged and nothing
        // from earlier rows.
        LogWatch log;
        const MenuItem* m = MenuTree::find(tray, row.id);
        ASSERT_NE(m, nullptr) << row.id;
        EXPECT_TRUE(m->enabled) << row.id;
        m->choose();
        // For magic.takeToChat this gives "take to chat: not available in this build". Both
        // overlay rows name the same missing service.
        const QString line = QString::fromUtf8(row.what) + ": not available in this build";
        EXPECT_TRUE(log.added().contains(line)) << row.id << " logged: " << log.added().toStdString();
        ASSERT_FALSE(notices.isEmpty()) << row.id;
        // Taking the notice out empties the list for the next row. A row that showed two would
        // leave one behind, which the exact comparison near the end would catch.
        EXPECT_EQ(notices.takeLast(), line) << row.id;
    }
    // Rows of the main menu that the tray does not have. Here the fixed ending is checked and the
    // operation's name is left open.
    for (const char* id : {"about", "edit.undo", "window.zoom"}) {
        LogWatch log;
        MenuTree::find(bar, id)->choose();
        EXPECT_TRUE(log.added().contains(": not available in this build")) << id;
        ASSERT_FALSE(notices.isEmpty()) << id;
        EXPECT_TRUE(notices.takeLast().endsWith(": not available in this build")) << id;
    }

    // The talk row and the agents without their services.
    MenuTestEnv full(Flavor::hobbet);
    // Starts from the full context and removes just the voice service and the select operation.
    // The agent list remains, or there would be no agent row to choose.
    MenuContext ctx = full.full();
    ctx.services.voiceAgent = {};
    ctx.services.agents.select = {};
    LogWatch log;
    const QList<MenuItem> rows = MenuModel::menuContent(ctx);
    MenuTree::find(rows, "talk")->choose();
    MenuTree::find(rows, "agent:chat")->choose();
    EXPECT_TRUE(log.added().contains("voice agent: not available in this build"));
    EXPECT_TRUE(log.added().contains("agents window: not available in this build"));
    EXPECT_EQ(notices,
              (QStringList{"voice agent: not available in this build", "agents window: not available in this build"}));
    // agents.show is still in place, so an empty list also proves that the agent row does not go
    // on to show the agents when it cannot select one.
    EXPECT_TRUE(full.calls.isEmpty()) << str(full.calls);
    Notice::setMaker({});
}

TEST(MenuModel, TheAgentStoreIsReadOnlyWhileChatIsOn)
{
    MenuTestEnv env(Flavor::hobbet);
    // One context serves the whole sequence. It points at the gate, so the switch made below takes
    // effect without taking another.
    const MenuContext ctx = env.full();
    MenuModel::menuContent(ctx);
    // One read for the whole tray menu, although it has three agent rows.
    EXPECT_EQ(env.agentReads, 1);
    env.features->setSwitch(Feature::chat, false);
    MenuModel::menuContent(ctx);
    MenuModel::mainMenu(ctx);
    // Neither menu asked for the list once chat was off, so the count still stands at the one read
    // from before.
    EXPECT_EQ(env.agentReads, 1);
    // Public edition: no chat at all.
    MenuTestEnv pub(Flavor::mossby);
    MenuModel::menuContent(pub.full());
    EXPECT_EQ(pub.agentReads, 0);
}

// Compares the main menu of the public edition as a whole: the order, ids and titles of its menus
// and the ids of the rows under them.
TEST(MenuModel, MainMenuContent)
{
    MenuTestEnv env(Flavor::mossby);
    MenuContext ctx = env.full();
    // full() offers no windows, so two are put in here. They become window:0 and window:1 behind a
    // separator of their own, and the one flagged true is the checked one.
    ctx.services.windows = [] { return QList<MenuWindow>{{"History", false, {}}, {"Settings", true, {}}}; };
    const QList<MenuItem> bar = MenuModel::mainMenu(ctx);
    const struct {
        const char* menu;
        const char* title;
        QStringList rows;
    } table[] = {
        {"app", "Zephle", {"about", "-", "history", "usage", "commands", "-", "settings", "-", "quit"}},
        {"edit", "Edit", {"edit.undo", "edit.redo", "-", "edit.cut", "edit.copy", "edit.paste", "edit.selectAll"}},
        {"highlight", "Highlight", {"hl.bar"}},
        {"snippets", "Snippets", {"snippet:Q&A"}},
        // The main menu's Magic menu never holds the highlight row.
        {"magic", "Magic", {"magic.guide", "magic.enhance", "magic.takeToChat"}},
        {"window",
         "Window",
         {"window.minimize", "window.zoom", "-", "window.front", "-", "overlay.icon", "overlay.dock", "-", "window:0",
          "window:1"}},
        {"help", "Help", {"feedback"}},
    };
    // Has to stop the test on a different size, since the loop indexes both the menu and the table
    // up to the table's length.
    ASSERT_EQ(bar.size(), int(std::size(table)));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(bar[i].id, table[i].menu);
        EXPECT_EQ(bar[i].title, table[i].title);
        EXPECT_EQ(MenuTree::ids(bar[i].children), table[i].rows)
            << table[i].menu << ": " << str(MenuTree::ids(bar[i].children));
    }
    EXPECT_EQ(MenuTree::find(bar, "settings")->shortcut, "⌘,");
    EXPECT_EQ(MenuTree::find(bar, "quit")->title, "Quit Zephle");
    EXPECT_EQ(MenuTree::find(bar, "about")->title, "About Zephle");
    EXPECT_EQ(MenuTree::find(bar, "feedback")->title, "Send Feedback…");
    EXPECT_EQ(MenuTree::find(bar, "edit.redo")->shortcut, "⇧⌘Z");
    EXPECT_TRUE(MenuTree::find(bar, "window:1")->checked);
    EXPECT_EQ(MenuTree::find(bar, "window:1")->title, "Settings");
    // One settings row in the whole main menu.
    int settings = 0;
    // A match adds true as 1. The open window titled Settings does not count, because the wanted
    // title ends in an ellipsis.
    for (const MenuItem& top : bar)
        for (const MenuItem& m : top.children)
            settings += m.title == "Settings…";
    EXPECT_EQ(settings, 1);
}

// A mission, put on one row, wins over the name. Without one the exact name chat takes the
// persona's name, while other names are capitalized word by word with the remaining letters
// lowered, so DAILY NEWS becomes Daily News.
TEST(MenuModel, AgentLabels)
{
    // Chat with a capital is not the special name and stays Chat. A hyphen starts a new word, as
    // in My-Agent; an underscore or an apostrophe does not, as in Agent_two and Don't Stop.
    const struct {
        const char* name;
        std::optional<QString> mission;
        const char* label;
    } table[] = {
        {"chat", std::nullopt, "Ada"},
        {"chat", QString("Inbox"), "Inbox"},
        {"scout", QString("Q&A Scout"), "Q&A Scout"},
        {"daily news", std::nullopt, "Daily News"},
        {"DAILY NEWS", std::nullopt, "Daily News"},
        {"SHOUT", std::nullopt, "Shout"},
        {"Chat", std::nullopt, "Chat"},
        {"my-agent", std::nullopt, "My-Agent"},
        {"agent_two", std::nullopt, "Agent_two"},
        {"don't stop", std::nullopt, "Don't Stop"},
        {"éclair bot", std::nullopt, "Éclair Bot"},
        {"2nd try", std::nullopt, "2nd Try"},
        {"x", QString("Line\nTwo\r\n"), "Line Two"},
    };
    for (const auto& row : table)
        EXPECT_EQ(MenuModel::agentLabel({row.name, row.mission}, "Ada"), QString::fromUtf8(row.label)) << row.name;
}
