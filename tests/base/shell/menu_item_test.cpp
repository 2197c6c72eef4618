/*
 * Pins down the menu building blocks: turning key glyphs and outside text into menu text, tidying
 * separators, choosing an item and finding one by id. The text and separator tests run tables of
 * input and expected output. The last test gives its items callbacks that append to a list, so the
 * calls and their order can be compared.
 */
#include "base/shell/menu_item.h"

#include <gtest/gtest.h>

// Modifiers keep their written order, with ⌘ read as Ctrl and ⌃ as Meta, so ⌃⌘F gives Meta+Ctrl+F.
// A modifier without a key gives an empty sequence.
TEST(MenuText, KeyEquivalentsInTheDesktopsForm)
{
    const struct {
        const char* glyphs;
        const char* sequence;
    } table[] = {
        {"⌘,", "Ctrl+,"},       {"⌘Y", "Ctrl+Y"},      {"⌘q", "Ctrl+Q"}, {"⇧⌘Z", "Shift+Ctrl+Z"},
        {"⌃⌘F", "Meta+Ctrl+F"}, {"⌥⌘H", "Alt+Ctrl+H"}, {"", ""},         {"⌘", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(MenuText::keySequence(QString::fromUtf8(row.glyphs)), row.sequence) << row.glyphs;
}

// A run of control characters turns into one space while plain spaces stay, so in the third row a
// space, the run and another space make three. The limit includes the ellipsis: ten letters cut to
// 5 keep four.
TEST(MenuText, OutsideTextBecomesOneRow)
{
    const struct {
        QString in;
        int max;
        QString out;
    } table[] = {
        {"Ada", 80, "Ada"},
        {"Ada\nLovelace", 80, "Ada Lovelace"},
        {"  Ada \r\n\t Lovelace\n", 80, "Ada   Lovelace"},
        {QString("A") + QChar(0x2028) + "B", 80, "A B"},
        {"Q&A", 80, "Q&A"},
        {"abcdefghij", 5, "abcd…"},
        {"abc", 3, "abc"},
        // An emoji on the cut keeps both halves of its surrogate pair or neither.
        {QString("abc") + QString::fromUtf8("😀") + "xyz", 5, "abc…"},
        // Joiners between emoji are not control characters.
        {QString::fromUtf8("👩‍💻 Dev"), 80, QString::fromUtf8("👩‍💻 Dev")},
        {"\n\n", 80, ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(MenuText::row(row.in, row.max), row.out) << row.in.toStdString();
}

TEST(MenuTree, TidyClosesUpSeparators)
{
    // Spells a menu as a string: '-' is a separator, another character a button with that id and
    // title.
    const auto rows = [](const QString& spec) {
        QList<MenuItem> out;
        for (QChar c : spec)
            out << (c == u'-' ? MenuItem::separator() : MenuItem::button(QString(c), QString(c), {}));
        return out;
    };
    const struct {
        const char* in;
        const char* out;
    } table[] = {
        {"a-b", "a-b"}, {"-a", "a"}, {"a-", "a"}, {"a--b", "a-b"}, {"---", ""}, {"", ""}, {"-a---b-c-", "a-b-c"},
    };
    for (const auto& row : table)
        EXPECT_EQ(MenuTree::ids(MenuTree::tidy(rows(row.in))).join(""), row.out) << row.in;
}

TEST(MenuItem, ChoosingFollowsTheKindAndTheEnabledState)
{
    QStringList calls;
    MenuItem button = MenuItem::button("b", "B", [&] { calls << "button"; });
    MenuItem on = MenuItem::checkbox("c", "C", true, [&](bool v) { calls << (v ? "on" : "off"); });
    MenuItem off = MenuItem::checkbox("c", "C", false, [&](bool v) { calls << (v ? "on" : "off"); });
    MenuItem disabled = MenuItem::button("d", "D", [&] { calls << "disabled"; });
    disabled.enabled = false;
    // A checkbox passes the opposite of its current state, so the checked one logs off and the
    // unchecked one on.
    for (const MenuItem* m : {&button, &on, &off, &disabled})
        m->choose();
    MenuItem::separator().choose();
    MenuItem::submenu("s", "S", {}).choose();
    EXPECT_EQ(calls, (QStringList{"button", "off", "on"}));

    // The checkbox sits two submenus down, so find has to descend through s and t.
    const QList<MenuItem> tree{button, MenuItem::separator(),
                               MenuItem::submenu("s", "S", {MenuItem::submenu("t", "T", {on})})};
    ASSERT_NE(MenuTree::find(tree, "c"), nullptr);
    EXPECT_EQ(MenuTree::find(tree, "c")->title, "C");
    EXPECT_EQ(MenuTree::find(tree, "nope"), nullptr);
    EXPECT_EQ(MenuTree::find(tree, ""), nullptr); // separators have no id to find
}
