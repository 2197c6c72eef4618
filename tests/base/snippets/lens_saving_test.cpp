// Saving, moving and deleting snippets and adding sets: nothing the user wrote is lost.
#include "lens_library.h"

#include "base/foundation/stored_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using S = LensSaved::Status;

// The typed name passes through the store's naming rule before it is used: blanks go and capitals
// become small, so "  Daily Report " gives "dailyreport". That one form is used for the returned
// snippet, the file name and the title line.
TEST(LensSaving, WritesTheFileUnderItsCanonicalName)
{
    LensLibrary lib;
    // std::nullopt as the last argument means a new snippet: no earlier file takes part, so there
    // is nothing to rename or remove.
    const LensSaved saved = lib.store().save("  Daily Report ", "Sum", "Body", "My lenses", std::nullopt);
    ASSERT_EQ(saved.status, S::saved);
    EXPECT_EQ(*saved.lens, (Lens{"dailyreport", "My lenses", lib.root + "/dailyreport.md"}));
    EXPECT_EQ(LensLibrary::read(lib.root + "/dailyreport.md"), "# dailyreport\n\n> Sum\n\nBody\n");
    // Reading goes through the returned path, so this also shows that the snippet handed back
    // points at the file just written.
    EXPECT_EQ(LensStore::read(*saved.lens).parts, (LensParts{"Sum", "Body"}));

    // Nothing has made a "Work" folder in this library, so the save has to create it before it
    // writes.
    const LensSaved intoSet = lib.store().save("x", "", "y", "Work", std::nullopt);
    EXPECT_EQ(intoSet.lens->url, lib.root + "/Work/x.md") << "the set's folder is made";
}

// A name is judged by what is left after the naming rule. Each character of " ./!? " is dropped,
// which leaves an empty name, and an empty name would give a file called ".md".
TEST(LensSaving, ANameOfPunctuationWritesNothing)
{
    LensLibrary lib;
    const LensSaved saved = lib.store().save(" ./!? ", "s", "b", "My lenses", std::nullopt);
    EXPECT_EQ(saved.status, S::noName);
    EXPECT_FALSE(saved.lens);
    // Even the user root is still absent, so the name is turned down before any folder is made.
    EXPECT_FALSE(LensLibrary::exists(lib.root));
}

// Saving with the set "Built-in" is redirected to "My lenses". The built-in snippet is passed as
// the one being replaced, yet its file stays, unlike a user file that is replaced under a new
// path.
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
    // `written` is relative to the user root. `oldRemoved` is true where the new path differs from
    // that of old.md.
    struct Case {
        const char* what;
        QString name, set;
        QString written;
        bool oldRemoved;
    };
    // The last row is the edge case: target and replaced file are the same path, so removing the
    // old file after the write would delete the text just saved. It also needs no overwrite flag,
    // because a snippet does not clash with itself.
    const Case cases[] = {
        {"a new name", "fresh", "My lenses", "/fresh.md", true},
        {"another set", "old", "Work", "/Work/old.md", true},
        {"the same name and set rewrites in place", "old", "My lenses", "/old.md", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own scratch folder, so a file left by one row cannot pass for the
        // result of the next.
        LensLibrary lib;
        lib.mine("old.md", "# old\n\nold text\n");
        const Lens old = lib.store().lenses("My lenses").first();
        const LensSaved saved = lib.store().save(c.name, "", "new text", c.set, old);
        // ASSERT rather than EXPECT, because the next line dereferences `saved.lens`, which is
        // empty after a failed save.
        ASSERT_EQ(saved.status, S::saved) << saved.problem.toStdString();
        EXPECT_EQ(saved.lens->url, lib.root + c.written);
        EXPECT_TRUE(LensLibrary::read(lib.root + c.written).endsWith("new text\n"));
        EXPECT_EQ(LensLibrary::exists(lib.root + "/old.md"), !c.oldRemoved);
    }
}

// Saving or renaming onto another snippet of the same set asks first.
TEST(LensSaving, AnExistingSnippetIsNotOverwrittenWithoutAsking)
{
    // With `rename` the save carries a snippet to replace, so a confirmed save has two effects to
    // check: taken.md is overwritten and other.md goes.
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
        // The index above relies on the listing being sorted by name, where "other" comes before
        // "taken". Should that order change, the test stops here instead of renaming "taken" onto
        // itself.
        ASSERT_TRUE(!replacing || replacing->name == "other");
        // "Taken" becomes "taken" first, so the clash is found by the canonical name and the
        // question shows that form.
        const LensSaved asked = lib.store().save("Taken", "", "new", "My lenses", replacing);
        EXPECT_EQ(asked.status, S::exists);
        // With `exists` the returned snippet is the one in the way, not the one that was to be
        // saved.
        EXPECT_EQ(asked.lens->url, lib.root + "/taken.md");
        EXPECT_EQ(asked.problem, "“My lenses” already has a snippet named “taken”. Replace it?");
        EXPECT_EQ(LensLibrary::read(lib.root + "/taken.md"), "# taken\n\nkeep me\n");
        EXPECT_TRUE(LensLibrary::exists(lib.root + "/other.md"));

        // The confirmation is the same call with the overwrite flag set. The store is built anew
        // for it, so nothing is remembered from the question.
        const LensSaved confirmed = lib.store().save("Taken", "", "new", "My lenses", replacing, true);
        EXPECT_EQ(confirmed.status, S::saved);
        EXPECT_EQ(LensLibrary::read(lib.root + "/taken.md"), "# taken\n\nnew\n");
        // A confirmed rename removes other.md; for a new snippet other.md has no part in the save
        // and stays.
        EXPECT_EQ(LensLibrary::exists(lib.root + "/other.md"), !c.rename);
    }
    // A fresh library with one file in "My lenses": the same name saved to "Work" must go through
    // without a question, since names clash within a set and not across sets.
    LensLibrary lib;
    lib.mine("taken.md");
    EXPECT_EQ(lib.store().save("taken", "", "x", "Work", std::nullopt).status, S::saved) << "another set is no clash";
}

// "Foo.md" made by hand is the snippet "foo": saving "foo" writes that file, not a second one.
TEST(LensSaving, ANameInOtherLetterCaseIsTheSameSnippet)
{
    // The file name keeps its capital on disk while the listing gives the name as "foo". The save
    // must go by the listed snippet's path; building a path from the name would give foo.md.
    LensLibrary lib;
    lib.mine("Foo.md", "# Foo\n\nhand made\n");
    const Lens foo = lib.store().lenses("My lenses").first();
    const LensSaved saved = lib.store().save("foo", "", "edited", "My lenses", foo);
    ASSERT_EQ(saved.status, S::saved);
    EXPECT_EQ(saved.lens->url, lib.root + "/Foo.md");
    // The title line takes the canonical name even though the file keeps its own spelling.
    EXPECT_EQ(LensLibrary::read(lib.root + "/Foo.md"), "# foo\n\nedited\n");
    // On a disk that tells capitals apart, a second file foo.md would show up in this list.
    EXPECT_EQ(QDir(lib.root).entryList(QDir::Files), QStringList{"Foo.md"});
    // "FOO" and Foo.md both come down to "foo", so without a snippet to replace this is a clash
    // and asks first.
    EXPECT_EQ(lib.store().save("FOO", "", "new", "My lenses", std::nullopt).status, S::exists);
}

// A failed write keeps what was on disk, says so, and returns no snippet for the editor to
// reload from the empty disk.
TEST(LensSaving, AFailedWriteChangesNothingAndSaysSo)
{
    LensLibrary lib;
    lib.mine("old.md", "# old\n\nold text\n");
    // All 300 letters survive the naming rule, and with ".md" the file name has 303 characters.
    // Common file systems stop at 255 bytes, so the write itself fails, after the name and set
    // have been accepted.
    const QString tooLong(300, u'n'); // more than a file name may hold
    const Lens old = lib.store().lenses("My lenses").at(0);
    ASSERT_EQ(old.name, "old");
    // Saving as a rename with overwrite set leaves the failing write as the point where the order
    // matters: old.md may go only once the new file is there.
    const LensSaved saved = lib.store().save(tooLong, "", "text", "My lenses", old, true);
    EXPECT_EQ(saved.status, S::failed);
    EXPECT_FALSE(saved.lens);
    EXPECT_EQ(saved.problem,
              "Could not save “" + tooLong + "”: " + lib.root + "/" + tooLong + ".md could not be written.");
    EXPECT_EQ(LensLibrary::read(lib.root + "/old.md"), "# old\n\nold text\n") << "the move did not remove it";

    // With a plain file at that path the folder cannot be made. The set name itself is fine, so
    // the status is `failed`, while "../outside" below is turned down for its name with
    // `refusedSet`.
    lib.write(lib.root + "/Blocked", "a file where the set's folder would go");
    EXPECT_EQ(lib.store().save("x", "", "y", "Blocked", std::nullopt).status, S::failed);
    EXPECT_EQ(lib.store().save("x", "", "y", "../outside", std::nullopt).status, S::refusedSet);
    // From the user root home/lenses, "../outside" would lead to home/outside.
    EXPECT_FALSE(LensLibrary::exists(lib.dir.path() + "/home/outside"));
}

// What a file not read whole would lose: its kind, size and first bytes.
QString lensFilePrint(const QString& path)
{
    // The print is compared before and after a save. It holds the size and up to 64 leading bytes
    // in hex, so a large sparse file need not be loaded to notice that it was emptied or replaced.
    const QFileInfo info(path);
    QFile f(path);
    // A named pipe is not a regular file and so is not opened here: opening one for reading waits
    // until somebody writes to it, which would hang the test.
    const QByteArray head = info.isFile() && f.open(QIODevice::ReadOnly) ? f.read(64) : QByteArray();
    return QStringLiteral("%1 %2 %3")
        .arg(info.isFile()   ? "file"
             : info.exists() ? "other"
                             : "none")
        .arg(info.size())
        .arg(QString::fromLatin1(head.toHex()));
}

// A snippet file that could not be read whole shows an empty form; saving that form over it, or
// moving it and removing the old file, would destroy it. Each save that would is refused and
// says why, and the file stays as it was.
TEST(LensSaving, AFileNotReadWholeIsNeverWrittenOverNorRemoved)
{
    // `make` creates the unreadable file at the given path, and `problem` is the reason expected
    // word for word from the read and again inside the save's message.
    struct Kind {
        const char* what;
        std::function<void(const QString& path)> make;
        QString problem;
    };
    const Kind kinds[] = {
        {"not UTF-8", [](const QString& p) { LensLibrary::write(p, "# big\n\n> s\n\n\xff\xfe\n"); }, "not UTF-8 text"},
        {"larger than a snippet may be",
         [](const QString& p) {
             LensLibrary::write(p, "# big\n\n");
             // One byte above the limit, which is the smallest size that has to be refused.
             QFile(p).resize(foundation::stored::keptTextLimit + 1); // sparse: costs no disk
         },
         "larger than 32 MiB"},
        {"a named pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "not a regular file"},
    };
    // `replacing` tells whether the unreadable snippet is passed as the one being saved; where it
    // is false, the file is merely in the way.
    struct Save {
        const char* what;
        QString name, set;
        bool replacing, overwrite;
        QString written; // where the save would have written
    };
    // In the first three rows the unreadable file would be rewritten or removed as the old file.
    // In the last it is the target of a different snippet, with overwrite set, so that even a
    // confirmed replacement is refused.
    const Save saves[] = {
        {"saved in place", "big", "My lenses", true, false, "/big.md"},
        {"renamed", "other", "My lenses", true, false, "/other.md"},
        {"moved to another set", "big", "Work", true, false, "/Work/big.md"},
        {"another snippet saved over it", "big", "My lenses", false, true, "/big.md"},
    };
    // Each of the three kinds meets each of the four saves, twelve runs in all, each in its own
    // library.
    for (const Kind& k : kinds)
        for (const Save& sv : saves) {
            SCOPED_TRACE(std::string(k.what) + ", " + sv.what);
            LensLibrary lib;
            QDir().mkpath(lib.root + "/Work");
            const QString path = lib.root + "/big.md";
            k.make(path);
            const QString before = lensFilePrint(path);
            const LensStore store = lib.store();
            // The listing goes by file name and does not need the content, so even the pipe is
            // listed and can be picked in the editor.
            const Lens big = store.lenses("My lenses").at(0);
            const LensRead shown = LensStore::read(big);
            EXPECT_FALSE(shown.whole());
            EXPECT_EQ(shown.problem, k.problem);
            EXPECT_EQ(shown.parts, LensParts{}) << "nothing of it is shown";

            // Empty summary and body are what the editor's form holds after such a read, so this
            // is the save that would wipe the file.
            const LensSaved saved
                = store.save(sv.name, "", "", sv.set, sv.replacing ? std::optional(big) : std::nullopt, sv.overwrite);
            EXPECT_EQ(saved.status, S::unreadable);
            EXPECT_FALSE(saved.lens);
            // The message holds two names that can differ: the one being saved, such as "other",
            // and the path of the unreadable file, which is big.md in each row.
            EXPECT_EQ(saved.problem, "“" + sv.name + "” was not saved: " + path + " could not be read whole ("
                                         + k.problem + "), so it is left as it is.");
            EXPECT_EQ(lensFilePrint(path), before);
            // Where the target is big.md itself, the comparison of prints above already covers it.
            if (sv.written != "/big.md") {
                EXPECT_FALSE(LensLibrary::exists(lib.root + sv.written)) << "nothing was written";
            }
            // The same sentence goes to the store's log with a prefix, so the refusal can be
            // traced later without the editor.
            EXPECT_TRUE(lib.logged.contains("snippets: " + saved.problem));
            EXPECT_FALSE(store.expansion("big")) << "nothing to paste";
        }
}

// A snippet of a few megabytes is a text a person keeps: it reads whole, and an edit of its
// summary keeps its body.
TEST(LensSaving, ASnippetOfMegabytesReadsWholeAndSavesWhole)
{
    // About five million bytes, well below the 32 MiB limit, so size alone must not get this file
    // refused.
    LensLibrary lib;
    QByteArray body;
    while (body.size() < 5'000'000)
        body += "A line of a long document that someone keeps to paste.\n";
    // The last line break goes because the file format adds one of its own after the body; the
    // expected files below append it explicitly.
    body.chop(1);
    lib.mine("long.md", "# long\n\n> old summary\n\n" + body + "\n");
    const LensStore store = lib.store();
    const Lens lens = store.lenses("My lenses").at(0);
    const LensRead read = LensStore::read(lens);
    ASSERT_EQ(read.state, LensRead::State::read);
    // One side counts UTF-16 units and the other bytes. They agree because the text is plain
    // ASCII.
    EXPECT_EQ(read.parts.body.size(), body.size());
    const LensSaved saved = store.save("long", "new summary", read.parts.body, "My lenses", lens);
    ASSERT_EQ(saved.status, S::saved) << saved.problem.toStdString();
    EXPECT_EQ(LensLibrary::read(lib.root + "/long.md"), "# long\n\n> new summary\n\n" + body + "\n");
}

// The refusal to read is said once per file, however often the menus and the expander ask.
TEST(LensSaving, AnUnreadableFileIsSaidOnceInTheLog)
{
    // The log function is set for the whole process and holds a reference to this list, so it has
    // to be taken out again before the test ends.
    QStringList said;
    foundation::stored::setLog([&said](const QString& line) { said << line; });
    LensLibrary lib;
    lib.mine("bad.md", "\xff\xfe");
    lib.mine("huge.md");
    QFile(lib.root + "/huge.md").resize(foundation::stored::keptTextLimit + 1);
    const LensStore store = lib.store();
    // Six requests in total, three for each file, must give two lines.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.summary("bad"), "");
        EXPECT_FALSE(store.expansion("huge"));
    }
    // Taken out before the check: a later refusal in another test would otherwise write into a
    // list that no longer exists.
    foundation::stored::setLog({});
    // The order follows the first request for each file: bad.md through its summary, then huge.md
    // through its expansion.
    EXPECT_EQ(said, (QStringList{"stored file refused: " + lib.root + "/bad.md is not UTF-8 text",
                                 QStringLiteral("stored file refused: %1/huge.md holds %2 bytes, more than %3")
                                     .arg(lib.root)
                                     .arg(foundation::stored::keptTextLimit + 1)
                                     .arg(foundation::stored::keptTextLimit)}));
}

// A file written with CR LF line ends keeps them when it is saved again, in place or renamed;
// its expansion has none.
TEST(LensSaving, ACrLfFileKeepsItsLineEnds)
{
    // The editor's text has plain LF. A save learns the line ends from the file being replaced, so
    // that snippet has to be passed for CR LF to survive.
    LensLibrary lib;
    lib.mine("win.md", "# win\r\n\r\n> Was\r\n\r\nfirst\r\nsecond\r\n");
    const LensStore store = lib.store();
    EXPECT_EQ(store.summary("win"), "Was");
    EXPECT_EQ(store.expansion("win"), "first\nsecond");
    const Lens win = store.lenses("My lenses").at(0);
    const LensRead read = LensStore::read(win);
    ASSERT_EQ(store.save("win", "Now", read.parts.body, "My lenses", win).status, S::saved);
    EXPECT_EQ(LensLibrary::read(lib.root + "/win.md"), "# win\r\n\r\n> Now\r\n\r\nfirst\r\nsecond\r\n");
    // The new file dos.md takes CR LF from win.md, which must therefore be looked at before it is
    // removed.
    const LensSaved renamed = store.save("dos", "Now", "first\nthird", "My lenses", store.lenses("My lenses").at(0));
    ASSERT_EQ(renamed.status, S::saved);
    EXPECT_EQ(LensLibrary::read(lib.root + "/dos.md"), "# dos\r\n\r\n> Now\r\n\r\nfirst\r\nthird\r\n");
    // No snippet is replaced here, so there is no earlier file to take line ends from.
    EXPECT_EQ(store.save("fresh", "", "a\nb", "My lenses", std::nullopt).status, S::saved);
    EXPECT_EQ(LensLibrary::read(lib.root + "/fresh.md"), "# fresh\n\na\nb\n") << "a new file has LF";
}

// Deleting reports success in three different cases: a user file that goes, a built-in snippet
// that stays, and a file that was already gone.
TEST(LensSaving, DeletingRemovesOnlyUserFiles)
{
    LensLibrary lib;
    lib.shipped("formal.md");
    lib.mine("mine.md");
    // The abbreviations live in the same folder but are not listed as a snippet, so `first()`
    // below is mine.md.
    lib.mine("abbreviations.json", R"({"mine":";m"})");
    const LensStore store = lib.store();
    EXPECT_TRUE(store.deleteLens(store.lenses("Built-in").first()).ok());
    EXPECT_TRUE(LensLibrary::exists(lib.builtIn + "/formal.md"));
    EXPECT_TRUE(store.deleteLens(store.lenses("My lenses").first()).ok());
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/mine.md"));
    EXPECT_EQ(LensLibrary::read(store.abbreviationsFile()), R"({"mine":";m"})") << "its abbreviation stays";
    // A snippet made up by hand whose file does not exist: the wanted state is already reached, so
    // no problem is reported.
    EXPECT_TRUE(store.deleteLens({"gone", "My lenses", lib.root + "/gone.md"}).ok()) << "already gone";
}

// An empty problem means that the set can be used afterwards, whether it was made now or was there
// before. A name that differs from an existing set's only in letter case is refused, while the
// exact name is accepted and changes nothing.
TEST(LensSaving, AddingASet)
{
    struct Case {
        QString name;
        QString problem; // empty: made
    };
    // The rows share one library and run in order: "built-in" is refused because the row before it
    // has made "Built-in".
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
        // "My lenses" is the user root: there already, nothing is made.
        {"My lenses", ""},
        // A folder like any other, which the sets column lists with the built-in set's symbol.
        {"Built-in", ""},
        {"built-in", "There is already a set named “Built-in”."},
    };
    LensLibrary lib;
    QDir().mkpath(lib.root + "/Fun");
    const LensStore store = lib.store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(store.addSet(c.name).problem, c.problem);
    }
    // After "My lenses" the order is by character code, so the capitals of "Work" put it before
    // "with space". The refused names have left no folder behind.
    EXPECT_EQ(store.sets(), (QStringList{"My lenses", "Built-in", "Fun", "Work", "with space"}));
    EXPECT_TRUE(LensLibrary::exists(lib.root + "/Built-in"));
    // The user root is itself the folder of "My lenses"; a folder of that name inside it would be
    // a second place for one set.
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/My lenses"));
    EXPECT_FALSE(LensLibrary::exists(lib.dir.path() + "/home/x"));
}

} // namespace
