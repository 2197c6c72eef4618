// Saving, moving and deleting snippets and adding sets: nothing the user wrote is lost.
#include "lens_library.h"

#include <gtest/gtest.h>

namespace {

using S = LensSaved::Status;

TEST(LensSaving, WritesTheFileUnderItsCanonicalName)
{
    LensLibrary lib;
    const LensSaved saved = lib.store().save("  Daily Report ", "Sum", "Body", "My lenses", std::nullopt);
    ASSERT_EQ(saved.status, S::saved);
    EXPECT_EQ(*saved.lens, (Lens{"dailyreport", "My lenses", lib.root + "/dailyreport.md"}));
    EXPECT_EQ(LensLibrary::read(lib.root + "/dailyreport.md"), "# dailyreport\n\n> Sum\n\nBody\n");
    EXPECT_EQ(LensStore::parts(*saved.lens), (LensParts{"Sum", "Body"}));

    const LensSaved intoSet = lib.store().save("x", "", "y", "Work", std::nullopt);
    EXPECT_EQ(intoSet.lens->url, lib.root + "/Work/x.md") << "the set's folder is made";
}

TEST(LensSaving, ANameOfPunctuationWritesNothing)
{
    LensLibrary lib;
    const LensSaved saved = lib.store().save(" ./!? ", "s", "b", "My lenses", std::nullopt);
    EXPECT_EQ(saved.status, S::noName);
    EXPECT_FALSE(saved.lens);
    EXPECT_FALSE(LensLibrary::exists(lib.root));
}

TEST(LensSaving, ABuiltInSnippetIsSavedAsTheUsersCopy)
{
    LensLibrary lib;
    lib.shipped("formal.md", "# formal\n\nBe formal.\n");
    const Lens builtIn = lib.store().lenses("Built-in").first();
    const LensSaved saved = lib.store().save("formal", "", "Be formal.", "Built-in", builtIn);
    ASSERT_EQ(saved.status, S::saved);
    EXPECT_EQ(*saved.lens, (Lens{"formal", "My lenses", lib.root + "/formal.md"}));
    EXPECT_EQ(LensLibrary::read(lib.builtIn + "/formal.md"), "# formal\n\nBe formal.\n") << "the bundle is not written";
}

// A rename or a move writes the new file first and removes the old one after.
TEST(LensSaving, RenamingAndMoving)
{
    struct Case {
        const char* what;
        QString name, set;
        QString written;
        bool oldRemoved;
    };
    const Case cases[] = {
        {"a new name", "fresh", "My lenses", "/fresh.md", true},
        {"another set", "old", "Work", "/Work/old.md", true},
        {"the same name and set rewrites in place", "old", "My lenses", "/old.md", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LensLibrary lib;
        lib.mine("old.md", "# old\n\nold text\n");
        const Lens old = lib.store().lenses("My lenses").first();
        const LensSaved saved = lib.store().save(c.name, "", "new text", c.set, old);
        ASSERT_EQ(saved.status, S::saved) << saved.problem.toStdString();
        EXPECT_EQ(saved.lens->url, lib.root + c.written);
        EXPECT_TRUE(LensLibrary::read(lib.root + c.written).endsWith("new text\n"));
        EXPECT_EQ(LensLibrary::exists(lib.root + "/old.md"), !c.oldRemoved);
    }
}

// Saving or renaming onto another snippet of the same set asks first.
TEST(LensSaving, AnExistingSnippetIsNotOverwrittenWithoutAsking)
{
    struct Case {
        const char* what;
        bool rename; // from "other" (else a new snippet)
    };
    for (const Case& c : {Case{"a new snippet", false}, Case{"a rename", true}}) {
        SCOPED_TRACE(c.what);
        LensLibrary lib;
        lib.mine("taken.md", "# taken\n\nkeep me\n");
        lib.mine("other.md", "# other\n\nother text\n");
        std::optional<Lens> replacing;
        if (c.rename)
            replacing = lib.store().lenses("My lenses").at(0);
        ASSERT_TRUE(!replacing || replacing->name == "other");
        const LensSaved asked = lib.store().save("Taken", "", "new", "My lenses", replacing);
        EXPECT_EQ(asked.status, S::exists);
        EXPECT_EQ(asked.lens->url, lib.root + "/taken.md");
        EXPECT_EQ(asked.problem, "“My lenses” already has a snippet named “taken”. Replace it?");
        EXPECT_EQ(LensLibrary::read(lib.root + "/taken.md"), "# taken\n\nkeep me\n");
        EXPECT_TRUE(LensLibrary::exists(lib.root + "/other.md"));

        const LensSaved confirmed = lib.store().save("Taken", "", "new", "My lenses", replacing, true);
        EXPECT_EQ(confirmed.status, S::saved);
        EXPECT_EQ(LensLibrary::read(lib.root + "/taken.md"), "# taken\n\nnew\n");
        EXPECT_EQ(LensLibrary::exists(lib.root + "/other.md"), !c.rename);
    }
    LensLibrary lib;
    lib.mine("taken.md");
    EXPECT_EQ(lib.store().save("taken", "", "x", "Work", std::nullopt).status, S::saved) << "another set is no clash";
}

// "Foo.md" made by hand is the snippet "foo": saving "foo" writes that file, not a second one.
TEST(LensSaving, ANameInOtherLetterCaseIsTheSameSnippet)
{
    LensLibrary lib;
    lib.mine("Foo.md", "# Foo\n\nhand made\n");
    const Lens foo = lib.store().lenses("My lenses").first();
    const LensSaved saved = lib.store().save("foo", "", "edited", "My lenses", foo);
    ASSERT_EQ(saved.status, S::saved);
    EXPECT_EQ(saved.lens->url, lib.root + "/Foo.md");
    EXPECT_EQ(LensLibrary::read(lib.root + "/Foo.md"), "# foo\n\nedited\n");
    EXPECT_EQ(QDir(lib.root).entryList(QDir::Files), QStringList{"Foo.md"});
    EXPECT_EQ(lib.store().save("FOO", "", "new", "My lenses", std::nullopt).status, S::exists);
}

// A failed write keeps what was on disk, says so, and returns no snippet for the editor to
// reload from the empty disk.
TEST(LensSaving, AFailedWriteChangesNothingAndSaysSo)
{
    LensLibrary lib;
    lib.mine("old.md", "# old\n\nold text\n");
    QDir().mkpath(lib.root + "/new.md"); // a folder where the file would go
    const Lens old = lib.store().lenses("My lenses").at(1);
    ASSERT_EQ(old.name, "old");
    const LensSaved saved = lib.store().save("new", "", "text", "My lenses", old, true);
    EXPECT_EQ(saved.status, S::failed);
    EXPECT_FALSE(saved.lens);
    EXPECT_EQ(saved.problem, "Could not save “new”: " + lib.root + "/new.md could not be written.");
    EXPECT_EQ(LensLibrary::read(lib.root + "/old.md"), "# old\n\nold text\n") << "the move did not remove it";

    lib.write(lib.root + "/Blocked", "a file where the set's folder would go");
    EXPECT_EQ(lib.store().save("x", "", "y", "Blocked", std::nullopt).status, S::failed);
    EXPECT_EQ(lib.store().save("x", "", "y", "../outside", std::nullopt).status, S::refusedSet);
    EXPECT_FALSE(LensLibrary::exists(lib.dir.path() + "/home/outside"));
}

TEST(LensSaving, DeletingRemovesOnlyUserFiles)
{
    LensLibrary lib;
    lib.shipped("formal.md");
    lib.mine("mine.md");
    lib.mine("abbreviations.json", R"({"mine":";m"})");
    const LensStore store = lib.store();
    EXPECT_TRUE(store.deleteLens(store.lenses("Built-in").first()).ok());
    EXPECT_TRUE(LensLibrary::exists(lib.builtIn + "/formal.md"));
    EXPECT_TRUE(store.deleteLens(store.lenses("My lenses").first()).ok());
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/mine.md"));
    EXPECT_EQ(LensLibrary::read(store.abbreviationsFile()), R"({"mine":";m"})") << "its abbreviation stays";
    EXPECT_TRUE(store.deleteLens({"gone", "My lenses", lib.root + "/gone.md"}).ok()) << "already gone";
}

TEST(LensSaving, AddingASet)
{
    struct Case {
        QString name;
        QString problem; // empty: made
    };
    const Case cases[] = {
        {"Work", ""},
        {"with space", ""},
        {"Fun", ""}, // exists: no change
        {"fun", "There is already a set named “Fun”."},
        {"/", "A set name cannot hold “/”: “/” would lie outside the snippets folder."},
        {"..", "“..” cannot name a set."},
        {"../x", "A set name cannot hold “/”: “../x” would lie outside the snippets folder."},
        {"a/b", "A set name cannot hold “/”: “a/b” would lie outside the snippets folder."},
        {"   ", "A set needs a name."},
        {"", "A set needs a name."},
        {"My lenses", "“My lenses” is a set the library keeps itself."},
        {"built-in", "“built-in” is a set the library keeps itself."},
    };
    LensLibrary lib;
    QDir().mkpath(lib.root + "/Fun");
    const LensStore store = lib.store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(store.addSet(c.name).problem, c.problem);
    }
    EXPECT_EQ(store.sets(), (QStringList{"My lenses", "Fun", "Work", "with space"}));
    EXPECT_FALSE(LensLibrary::exists(lib.dir.path() + "/home/x"));
}

} // namespace
