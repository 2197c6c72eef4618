// The Snippets tile's menu over a real snippet library: plain name order, titles with summary
// and trigger, symbols, and what an unreadable abbreviations file does.
#include "base/dock/snippet_row.h"

#include "base/snippets/lens_library.h"
#include "base/snippets/lens_store.h"

#include <gtest/gtest.h>

TEST(SnippetRow, TheMenuInPlainOrderWithSummariesTriggersAndSymbols)
{
    LensLibrary lib;
    lib.inSet("Style", "concise.md", "# concise\n\n> Short answers\n\nBe brief.\n");
    lib.mine("zed.md", "# zed\n\nNo summary here.\n");
    lib.mine("alpha.md", "# alpha\n\n> First\n\nA.\n");
    lib.inSet("Work", "Zoom.md", "# Zoom\n\n> Big\n\nZ.\n");
    lib.write(lib.root + "/abbreviations.json", R"({"alpha": "aa"})");
    const LensStore store = lib.store();

    const QList<SnippetRow::Item> items = SnippetRow::items(store);
    QStringList names;
    for (const auto& i : items)
        names << i.name;
    // Across "My lenses" and the other sets, by name; "Zoom.md" is the snippet "zoom".
    ASSERT_EQ(names, (QStringList{"alpha", "concise", "zed", "zoom"}));
    EXPECT_EQ(items[0].title, QStringLiteral("alpha\u2002First\taa"));
    EXPECT_EQ(items[1].title, QStringLiteral("concise\u2002Short answers\t;concise"));
    EXPECT_EQ(items[2].title, QStringLiteral("zed\t;zed")) << "no summary, no separator";
    EXPECT_EQ(items[1].symbol, "text.alignleft");
    EXPECT_EQ(items[2].symbol, "sparkles");
    EXPECT_EQ(SnippetRow::names(store), names);

    // An abbreviations file that does not decode counts as empty.
    lib.write(lib.root + "/abbreviations.json", "{not json");
    EXPECT_EQ(SnippetRow::items(lib.store())[0].title, QStringLiteral("alpha\u2002First\t;alpha"));
}

TEST(SnippetRow, AnEmptyLibraryHasNoEntriesAndUnknownNamesSparkle)
{
    LensLibrary empty;
    EXPECT_TRUE(SnippetRow::items(empty.store()).isEmpty());
    EXPECT_EQ(SnippetRow::newWindowTitle("alpha"), "New window with alpha");
    EXPECT_EQ(SnippetRow::symbol("work"), "briefcase");
    EXPECT_EQ(SnippetRow::symbol("Work"), "sparkles");
}

TEST(SnippetRow, AFileNotReadWholeSaysSoAndIsNotOffered)
{
    LensLibrary lib;
    lib.mine("bad.md", "\xff\xfe");
    lib.mine("good.md", "# good\n\ntext\n");
    const QList<SnippetRow::Item> items = SnippetRow::items(lib.store());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, QStringLiteral("bad\u2002can't be read: not UTF-8 text\t;bad"));
    EXPECT_FALSE(items[0].readable);
    EXPECT_TRUE(items[1].readable);
}
