// What the Claude commands window shows of its lists: the search, the sections and the kind tags.
#include "base/commands/commands_page.h"

#include <gtest/gtest.h>

using namespace CommandsPage;

namespace {

MenuCommand item(const char* menu, const char* title, const char* keys = "")
{
    return {QUuid::createUuid(), QString::fromUtf8(menu), QString::fromUtf8(title), QString::fromUtf8(keys), {}};
}

const QList<MenuCommand> menus{
    item("File", "New Session", "⌘N"),
    item("File › Share", "Copy Link"),
    item("File", "Close", "⌘W"),
    item("Edit", "Paste", "⌘V"),
    item("Edit", "Paste and Match Style", "⌥⇧⌘V"),
};
const QList<CodeCommand> commands{
    {"/compact", "/compact [instructions]", "built-in", "Compact the conversation"},
    {"/review-pr", "/review-pr <n>", "your command", "Review the open pull request"},
    {"/deploy", "/deploy", "project shop command", "Ship the shop"},
};
const QList<CodeAction> actions{
    {"Global", "app:interrupt", "Ctrl+C", "Stop the answer", std::nullopt},
    {"Chat", "chat:stash", "Ctrl+S", "Put the message aside", true},
    {"Global", "app:exit", "Ctrl+D", "Leave Claude Code", std::nullopt},
    {"Chat", "chat:undo", "(unbound)", "Undo the last edit", false},
};
const QList<QuickKey> quick{{"!", "Run a shell command"}, {"@", "Mention a file"}};

template <typename T, typename Name> QStringList names(const QList<T>& list, Name name)
{
    QStringList out;
    for (const T& t : list)
        out << name(t);
    return out;
}
QStringList titles(const QList<MenuCommand>& l)
{
    return names(l, [](const MenuCommand& m) { return m.title; });
}

} // namespace

TEST(CommandsPage, TheSearchFiltersEveryPage)
{
    const struct {
        const char* search;
        QStringList menus, commands, actions, quick;
    } cases[] = {
        {"",
         {"New Session", "Copy Link", "Close", "Paste", "Paste and Match Style"},
         {"/compact", "/review-pr", "/deploy"},
         {"app:interrupt", "chat:stash", "app:exit", "chat:undo"},
         {"!", "@"}},
        {" \t ",
         {"New Session", "Copy Link", "Close", "Paste", "Paste and Match Style"},
         {"/compact", "/review-pr", "/deploy"},
         {"app:interrupt", "chat:stash", "app:exit", "chat:undo"},
         {"!", "@"}},
        {"  PASTE\t", {"Paste", "Paste and Match Style"}, {}, {}, {}},
        // A menu path keeps every command of that menu (and of its submenus).
        {"file", {"New Session", "Copy Link", "Close"}, {}, {}, {"@"}},
        {"⌥⇧", {"Paste and Match Style"}, {}, {}, {}},
        // Commands by name and what, never by usage or kind.
        {"REVIEW", {}, {"/review-pr"}, {}, {}},
        {"instructions", {}, {}, {}, {}},
        {"built-in", {}, {}, {}, {}},
        // Actions by keys, what and action, never by group; quick keys by keys and what.
        {"ctrl+", {}, {}, {"app:interrupt", "chat:stash", "app:exit"}, {}},
        {"app:", {}, {}, {"app:interrupt", "app:exit"}, {}},
        {"chat", {}, {}, {"chat:stash", "chat:undo"}, {}},
        {"global", {}, {}, {}, {}},
        {"!", {}, {}, {}, {"!"}},
        {"shell", {}, {}, {}, {"!"}},
        // Inner line breaks are part of the search.
        {"new\nsession", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        const QString s = QString::fromUtf8(c.search);
        EXPECT_EQ(titles(filter(menus, s)), c.menus);
        EXPECT_EQ(names(filter(commands, s), [](const CodeCommand& x) { return x.name; }), c.commands);
        EXPECT_EQ(names(filter(actions, s), [](const CodeAction& x) { return x.action; }), c.actions);
        EXPECT_EQ(names(filter(quick, s), [](const QuickKey& x) { return x.keys; }), c.quick);
    }
    // Only blanks and tabs are trimmed: a line break ends the trimming at that end.
    EXPECT_EQ(trimmed(" \t word \t\n"), "word \t\n");
}

TEST(CommandsPage, SectionsInOrderOfFirstAppearance)
{
    const auto menuSections = sections(menus);
    ASSERT_EQ(menuSections.size(), 3);
    EXPECT_EQ(menuSections[0].header, "File");
    // The menu's own items after its submenu stay in the menu's section, above the submenu's.
    EXPECT_EQ(titles(menuSections[0].rows), (QStringList{"New Session", "Close"}));
    EXPECT_EQ(menuSections[1].header, "File › Share");
    EXPECT_EQ(menuSections[2].header, "Edit");

    const auto groups = sections(filter(actions, "a"));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].header, "Global");
    EXPECT_EQ(groups[0].rows.size(), 2);
    EXPECT_EQ(groups[1].header, "Chat");

    // A group with only some actions passing keeps those; one with none has no section.
    const auto some = sections(filter(actions, "stash"));
    ASSERT_EQ(some.size(), 1);
    EXPECT_EQ(some[0].header, "Chat");
    EXPECT_EQ(some[0].rows.size(), 1);
    EXPECT_TRUE(sections(QList<CodeAction>{}).isEmpty());

    // Headers are compared exactly.
    const auto cased = sections(QList<MenuCommand>{item("File", "A"), item("file", "B")});
    EXPECT_EQ(cased.size(), 2);
}

TEST(CommandsPage, KindTags)
{
    const struct {
        const char* kind;
        std::optional<KindTag> tag;
    } cases[] = {
        {"built-in", std::nullopt},
        {"your command", KindTag{"yours · your command", true}},
        {"skill, synced from claude.ai", KindTag{"yours · skill, synced from claude.ai", true}},
        {"Your command", KindTag{"Your command", false}},
        {"Synced", KindTag{"Synced", false}},
        {"project shop command", KindTag{"project shop command", false}},
        {"Built-in", KindTag{"Built-in", false}},
        {"", KindTag{"", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(kindTag(QString::fromUtf8(c.kind)), c.tag);
    }
}

TEST(CommandsPage, PagesAndTheRefreshButton)
{
    EXPECT_EQ(page(0), Page::claudeApp);
    EXPECT_EQ(page(1), Page::codeCommands);
    for (int tab : {2, 3, -1})
        EXPECT_EQ(page(tab), Page::codeKeys) << tab;
    EXPECT_EQ(refreshTitle(false), "Refresh from docs");
    EXPECT_EQ(refreshTitle(true), "Refreshing…");
    EXPECT_TRUE(refreshTooltip().startsWith("Download the latest command and key lists from https://"));
}

// Texts from the Claude app or the engine cannot hide or reverse a row: control characters and
// the marks that turn the direction of text are shown as symbols.
TEST(CommandsPage, ControlCharactersAndDirectionMarksAreShown)
{
    const struct {
        QString text, shown;
    } cases[] = {
        {"Plain title", "Plain title"},
        {"A\tB\nC\rD\x1b", "A⟨TAB⟩B⟨LF⟩C⟨CR⟩D⟨ESC⟩"},
        {QString("nul") + QChar(0) + "x\x7F", "nul⟨NUL⟩x⟨DEL⟩"},
        {"Evil\u202Etxt.exe", "Evil⟨RLO⟩txt.exe"},
        {"\u200Eleft\u200Fright\u2066iso\u2069", "⟨LRM⟩left⟨RLM⟩right⟨LRI⟩iso⟨PDI⟩"},
        {"line\u2028break", "line⟨LS⟩break"},
        {"next\u0085line", "next⟨U+0085⟩line"},
        {"emoji 👍🏽 and ZWJ 👩\u200D💻 stay", "emoji 👍🏽 and ZWJ 👩\u200D💻 stay"},
        {"עברית stays", "עברית stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandsPage::visible(c.text), c.shown) << c.text.toStdString();
}
