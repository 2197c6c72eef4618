// The Claude app's menus as commands: the walk of the simulated Claude app, key equivalents in
// symbols, and pressing an item by its title.
#include "base/commands/commands_model.h"
#include "base/commands/menu_walk.h"
#include "support/paste_rig.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The simulated Claude app (its own menus, or `menus` in their place) beside a browser in front.
QByteArray scene(const char* menus = nullptr, bool trusted = true, bool claude = true)
{
    // Stays empty when Claude is not to run, which leaves the browser as the only app. Otherwise
    // the text ends in a comma, because the browser's entry follows it in the same JSON array.
    QString app;
    if (claude)
        app = menus ? QStringLiteral(R"({"template": "claude", "pid": 4101, "menus": %1},)").arg(QLatin1String(menus))
                    : QStringLiteral(R"({"template": "claude", "pid": 4101},)");
    // Both places are filled by one arg() call, so a percent sign with a digit inside the menus'
    // text is not taken for a place to fill.
    return QStringLiteral(R"({"permissions": {"accessibility": %1},
        "apps": [%2 {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
                     "front": true}]})")
        .arg(trusted ? "true" : "false", app)
        .toUtf8();
}

// Gives the model the rig's bridge but no engine program, so these tests depend on the menus
// alone.
CommandsModel::Deps deps(PasteRig& rig)
{
    CommandsModel::Deps d;
    d.bridge = rig.deps;
    d.engine = [] { return std::optional<QString>(); };
    return d;
}

// Flattens each command to one line, such as "File | New Session | ⌘N", so a whole list can be
// compared at once. An item without keys ends in " | ".
QStringList rows(const QList<MenuCommand>& menus)
{
    QStringList out;
    for (const MenuCommand& m : menus)
        out << m.menu + " | " + m.title + " | " + m.keys;
    return out;
}

// Menus beyond the Claude template: nested submenus, glyphs, items left out in any letter case.
const char* edgeMenus = R"([
    {"title": "Apple", "items": [{"title": "About This Mac"}]},
    {"title": "File", "items": [
        {"title": "New Chat", "char": "n", "modifiers": 1},
        {"title": "Share", "char": "s", "modifiers": 0, "submenu": [
            "Copy Link",
            {"title": "Export", "submenu": [{"title": "As Markdown", "char": "e", "modifiers": 3}]}]},
        {"title": "Close Window", "char": "w"},
        {"title": "Services", "submenu": ["Make Note"]},
        {"title": "delete chat"}, {"title": "Log Out Ann"}, {"title": "Sign Out"}, {"title": "hide toolbar"}]},
    {"title": "Keys", "items": [
        {"title": "Talk", "glyph": 9, "modifiers": 8},
        {"title": "Odd Glyph", "glyph": 99, "modifiers": 0},
        {"title": "Back", "glyph": 100, "modifiers": 4},
        {"title": "Escape Alone", "glyph": 27, "modifiers": 8},
        {"title": "New Chat", "char": "1", "modifiers": 6}]}])";

} // namespace

// Compares whole lists, so order and omissions count as much as content. In the edge menus, Share
// has a key of its own yet gives no row, only the path "File › Share" for the items under it. The
// Apple menu, Services and the delete, log out, sign out and hide items are dropped, in lower case
// too. Close Window has no modifiers entry and still gets ⌘W, while glyph 99 has no symbol, so Odd
// Glyph shows a bare ⌘.
TEST(MenuCommands, TheClaudeAppsMenusInMenuOrder)
{
    const struct {
        const char* what;
        const char* menus;
        QStringList expect;
    } cases[] = {
        {"the Claude app",
         nullptr,
         {"Claude | About Claude | ", "Claude | Settings… | ⌘,", "File | New Session | ⌘N",
          "File | New Session in New Window | ", "File › Share | Copy Link | ", "Edit | Undo | ⌘Z", "Edit | Cut | ⌘X",
          "Edit | Copy | ⌘C", "Edit | Paste | ⌘V", "Edit | Paste and Match Style | ⌥⇧⌘V", "Edit | Select All | ⌘A",
          "View | Search… | ⇧⌘K", "View | Toggle Sidebar | ⌘⌫", "View | Actual Size | ⌘0"}},
        {"nested submenus, glyphs and left-out items",
         edgeMenus,
         {"File | New Chat | ⇧⌘N", "File › Share | Copy Link | ", "File › Share › Export | As Markdown | ⌥⇧⌘E",
          "File | Close Window | ⌘W", "Keys | Talk | Space", "Keys | Odd Glyph | ⌘", "Keys | Back | ⌃⌘←",
          "Keys | Escape Alone | ⎋", "Keys | New Chat | ⌃⌥⌘1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new simulated app and a new model, so no list carries over from the
        // case before.
        PasteRig rig(scene(c.menus));
        CommandsModel model(deps(rig));
        model.readMenus();
        EXPECT_TRUE(model.claudeRunning());
        EXPECT_EQ(rows(model.menus()), c.expect);
        for (const MenuCommand& m : model.menus()) {
            EXPECT_FALSE(m.id.isNull());
            // Running a listed item goes through its element, so a row without one could be shown
            // but not pressed.
            EXPECT_FALSE(m.element.isNull());
        }
        // Every read makes new identities.
        const QUuid first = model.menus().first().id;
        model.readMenus();
        EXPECT_NE(model.menus().first().id, first);
    }
}

// A menu that answers without end still ends the walk: thousands of items are read only up to
// the budget, submenus only so deep, and the log says the walk was cut.
TEST(MenuCommands, TheWalkHasABudget)
{
    QJsonArray wide;
    for (int i = 0; i < 5000; ++i)
        wide.append(QStringLiteral("Item %1").arg(i));
    QJsonArray deep{QStringLiteral("Deepest")};
    // Builds from the inside out: Level 12 wraps the deepest item first and Level 1 ends up
    // outermost.
    for (int level = 12; level >= 1; --level)
        deep = QJsonArray{QJsonObject{{"title", QStringLiteral("Level %1").arg(level)}, {"submenu", deep}}};
    // Puts the Apple menu first, as in the edge menus. It gives no rows, so the first row comes
    // from the menu under test.
    const auto menus = [](const QString& title, const QJsonArray& items) {
        return QJsonDocument(QJsonArray{QJsonObject{{"title", "Apple"}, {"items", QJsonArray{"About This Mac"}}},
                                        QJsonObject{{"title", title}, {"items", items}}})
            .toJson(QJsonDocument::Compact);
    };
    // Built from the walk's own limits, so the test follows them when they change. Only the start
    // of the logged line is compared, as more may follow.
    const QString cutLine = QStringLiteral("claude menu: the walk stopped at %1 elements or %2 submenus deep")
                                .arg(MenuWalk::elementBudget)
                                .arg(MenuWalk::depthLimit);
    {
        SCOPED_TRACE("5000 items in one menu");
        PasteRig rig(scene(menus("Big", wide).constData()));
        CommandsModel model(deps(rig));
        model.readMenus();
        EXPECT_LT(model.menus().size(), MenuWalk::elementBudget);
        // The lower bound catches a walk that gives up far too early, which the upper bound alone
        // would let pass.
        EXPECT_GT(model.menus().size(), MenuWalk::elementBudget / 4);
        EXPECT_EQ(model.menus().first().title, "Item 0") << "read from the start, in menu order";
        EXPECT_TRUE(rig.log.last().startsWith(cutLine)) << qPrintable(rig.log.join('\n'));
    }
    {
        SCOPED_TRACE("submenus twelve deep");
        PasteRig rig(scene(menus("Deep", deep).constData()));
        CommandsModel model(deps(rig));
        model.readMenus();
        // The only item that is not a submenu sits below all twelve levels, so a walk cut above it
        // has no row to give.
        EXPECT_TRUE(model.menus().isEmpty()) << rows(model.menus()).join('\n').toStdString();
        EXPECT_TRUE(rig.log.last().startsWith(cutLine)) << qPrintable(rig.log.join('\n'));
    }
    {
        SCOPED_TRACE("the Claude app's own menus are read whole");
        PasteRig rig(scene());
        CommandsModel model(deps(rig));
        model.readMenus();
        // The counterpart of the two cut walks: limits set so tight that the ordinary menus hit
        // them would fail here.
        EXPECT_FALSE(rig.log.join('\n').contains("walk stopped"));
    }
}

// The modifier number is a set of bits: 1 adds ⇧, 2 adds ⌥, 4 adds ⌃, and 8 takes ⌘ away. So 3
// gives ⌥⇧⌘N, and 15 gives ⌃⌥⇧Q with no ⌘. Without a number ⌘ is assumed, as with 0. Symbols are
// written in the order ⌃⌥⇧⌘ and letters in upper case. With neither a character nor a glyph the
// result is empty, whatever the modifiers say.
TEST(MenuCommands, KeyEquivalentsInSymbols)
{
    const struct {
        const char* character;
        // Zero stands for no glyph. It is used only when the character is empty.
        qint64 glyph;
        std::optional<qint64> modifiers;
        const char* keys;
    } cases[] = {
        {"n", 0, 0, "⌘N"},   {"n", 0, 1, "⇧⌘N"}, {"n", 0, 3, "⌥⇧⌘N"}, {"k", 0, std::nullopt, "⌘K"}, {"", 27, 8, "⎋"},
        {"", 9, 8, "Space"}, {"", 55, 0, "⌘"},   {"", 0, 5, ""},      {"q", 0, 15, "⌃⌥⇧Q"},         {"", 2, 0, "⌘⇥"},
        {"", 4, 0, "⌘↩"},    {"", 11, 1, "⇧⌘↩"}, {"", 23, 0, "⌘⌫"},   {"", 101, 4, "⌃⌘→"},          {"", 104, 8, "↑"},
        {"", 106, 2, "⌥⌘↓"}, {"x", 27, 0, "⌘X"}, // a character wins over a glyph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(MenuWalk::keys(QString::fromUtf8(c.character), c.glyph, c.modifiers), QString::fromUtf8(c.keys));
    }
}

TEST(MenuCommands, NothingToReadAndAMenuBarThatDoesNotAnswer)
{
    {
        SCOPED_TRACE("Claude not running");
        PasteRig rig(scene(nullptr, true, false));
        CommandsModel model(deps(rig));
        model.readMenus();
        // A missing app and an unreadable one differ here: this flag is false only in this block,
        // while the lists are empty in the others too.
        EXPECT_FALSE(model.claudeRunning());
        EXPECT_TRUE(model.menus().isEmpty());
    }
    {
        SCOPED_TRACE("no accessibility trust: the last list stays");
        PasteRig rig(scene());
        CommandsModel model(deps(rig));
        // Trust is withdrawn before the first read, so there is no earlier list to keep and the
        // result is empty. The app still counts as running.
        rig.sim->grant(platform::sim::Permission::accessibility, false);
        model.readMenus();
        EXPECT_TRUE(model.claudeRunning());
        EXPECT_TRUE(model.menus().isEmpty());
        rig.sim->grant(platform::sim::Permission::accessibility, true);
        model.readMenus();
        const QStringList before = rows(model.menus());
        // Makes sure there is something to lose before trust is withdrawn again. Otherwise the
        // last comparison would prove nothing.
        ASSERT_FALSE(before.isEmpty());
        rig.sim->grant(platform::sim::Permission::accessibility, false);
        model.readMenus();
        EXPECT_EQ(rows(model.menus()), before);
    }
    {
        SCOPED_TRACE("a hung app costs one short timeout");
        PasteRig rig(scene());
        CommandsModel model(deps(rig));
        // The number is the pid that scene() gives to the Claude app.
        rig.sim->setHung(4101, true);
        const double from = rig.elapsed();
        model.readMenus();
        // Exactly one timeout may pass. A walk that went on asking after the first silence would
        // add another for each question.
        EXPECT_DOUBLE_EQ(rig.elapsed() - from, MenuWalk::timeoutSeconds);
        EXPECT_TRUE(model.claudeRunning());
        EXPECT_TRUE(model.menus().isEmpty());
    }
}

TEST(MenuCommands, RunByTitle)
{
    const struct {
        const char* what;
        const char* menus;
        bool claude;
        const char* title;
        // Both the value run() returns and whether a press follows. It is known at once, before
        // the delayed press takes place.
        bool pressed;
        const char* log;
    } cases[] = {
        {"an item", nullptr, true, "New Session", true, "claude menu File › New Session: ran"},
        {"an item of a submenu", nullptr, true, "Copy Link", true, "claude menu File › Share › Copy Link: ran"},
        {"the first of two items of that title", edgeMenus, true, "New Chat", true, "claude menu File › New Chat: ran"},
        {"a greyed-out item", nullptr, true, "Actual Size", false,
         "claude menu: \"Actual Size\" is greyed out in Claude"},
        {"an item never listed", nullptr, true, "Quit Claude", false,
         "claude menu: no \"Quit Claude\" (Claude has no such item)"},
        {"the title in another letter case", nullptr, true, "new session", false,
         "claude menu: no \"new session\" (Claude has no such item)"},
        {"a submenu is no item", nullptr, true, "Share", false, "claude menu: no \"Share\" (Claude has no such item)"},
        {"Claude not running", nullptr, false, "New Session", false,
         "claude menu: no \"New Session\" (no chat app is set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PasteRig rig(scene(c.menus, true, c.claude));
        // Works without a model and without an earlier readMenus(): the title is looked up by the
        // call itself. The match is exact, including letter case, and the first item in menu order
        // wins, so "New Chat" runs the one in File and not the one in Keys.
        EXPECT_EQ(CommandsModel::run(deps(rig), QString::fromUtf8(c.title)), c.pressed);
        // The press waits for the app to come forward.
        rig.advance(0.2);
        EXPECT_EQ(rig.count("press"), 0);
        // Brings the total to 0.3 seconds. The press falls between this point and the check at
        // 0.2.
        rig.advance(0.1);
        EXPECT_EQ(rig.log, QStringList{QString::fromUtf8(c.log)});
        // A refused title does not even bring Claude forward, so the user's front app is left
        // alone.
        EXPECT_EQ(rig.count("activate"), c.pressed ? 1 : 0);
        if (c.pressed) {
            const auto presses = rig.effects("press");
            ASSERT_EQ(presses.size(), 1);
            EXPECT_EQ(presses[0].value("title").toString(), QString::fromUtf8(c.title));
            // The press must reach Claude, not the browser that the scene puts in front.
            EXPECT_EQ(presses[0].value("pid").toInteger(), 4101);
        } else {
            EXPECT_EQ(rig.count("press"), 0);
        }
    }
}

TEST(MenuCommands, RunningAListedItem)
{
    PasteRig rig(scene());
    CommandsModel model(deps(rig));
    model.readMenus();
    // Returns a copy, so a caller can change it without touching the model's list. The title has
    // to be in the list, because the search result is read without a check.
    const auto find = [&](const QString& title) {
        return *std::find_if(model.menus().cbegin(), model.menus().cend(),
                             [&](const MenuCommand& m) { return m.title == title; });
    };
    {
        SCOPED_TRACE("Paste acts in the app");
        // Fills the simulated clipboard first, so that the text box checked below can only have
        // got this text through the Paste item.
        rig.sim->copy(QStringLiteral("from the clipboard"));
        model.run(find(QStringLiteral("Paste")));
        rig.advance(2);
        EXPECT_TRUE(rig.logHas(QStringLiteral("claude menu Edit › Paste: ran")));
        EXPECT_EQ(rig.boxText(4101), "from the clipboard");
    }
    {
        SCOPED_TRACE("a greyed-out item is tried and fails");
        // Differs from running by title, which refuses a greyed-out item before anything happens.
        // Here the listed element is pressed and the failure shows up afterwards in the log.
        model.run(find(QStringLiteral("Actual Size")));
        rig.advance(0.3);
        EXPECT_TRUE(rig.logHas(QStringLiteral("claude menu View › Actual Size: failed")));
    }
    {
        SCOPED_TRACE("a stale element fails");
        MenuCommand stale = find(QStringLiteral("Undo"));
        // Only the copy is altered. Its title and menu still match a real item, so the failure
        // shows that the press goes by element and not by title.
        stale.element.node = 999999;
        model.run(stale);
        rig.advance(0.3);
        EXPECT_TRUE(rig.logHas(QStringLiteral("claude menu Edit › Undo: failed")));
    }
}
