// The snippet window's model: what a save writes and what the form shows after it, the sets
// column and the snippet list, and the editor pane's rules (trigger, clashes, the counter
// button), on a scratch library.
#include "base/snippets/lens_editor.h"
#include "base/foundation/clock.h"
#include "lens_library.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A scratch library with one editor on it, where pastes, menu presses and log lines are collected
// in lists instead of reaching an app. The editor gets pointers to pasting, the scheduler and the
// library's clock, so ed is declared last: members are destroyed in reverse order, and the editor
// goes before what it points to.
struct Editor {
    LensLibrary lib;
    QStringList logged;
    LensPasting pasting;
    QStringList pasted;
    QStringList pressed;
    foundation::ManualClock scheduleClock;
    // Runs on its own clock, apart from lib.clock, so letting a pause run out does not move the
    // time the editor reads for counters.
    foundation::ManualScheduler scheduler{scheduleClock};
    std::unique_ptr<LensEditor> ed;

    Editor()
    {
        // The callbacks hold this, so an Editor has to stay where it was constructed.
        pasting.paste = [this](const QString& text) { pasted << text; };
        pasting.pressMenuItem = [this](const QString& title) {
            pressed << title;
            return true;
        };
        pasting.scheduler = &scheduler;
    }
    // Kept out of the constructor so that a test can first put files into the library. The
    // reference is good until the next make() or the end of the Editor.
    LensEditor& make()
    {
        LensEditor::Deps deps;
        deps.log = [this](const QString& line) { logged << line; };
        deps.clock = &lib.clock;
        deps.pasting = &pasting;
        ed = std::make_unique<LensEditor>(lib.store(), deps);
        return *ed;
    }
    // Reads the file itself, not the editor's view of it. Text that does not parse gives an empty
    // object, so a comparison with {} cannot tell an empty record from an absent one.
    QJsonObject abbreviations() const
    {
        return QJsonDocument::fromJson(LensLibrary::read(lib.root + "/abbreviations.json")).object();
    }
    // Needs make() first, since it asks the editor's own store. A miss is recorded as a failure
    // and gives an empty Lens, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    Lens mine(const QString& name) const
    {
        for (const Lens& l : ed->store().lenses("My lenses"))
            if (l.name == name)
                return l;
        ADD_FAILURE() << "no snippet " << name.toStdString();
        return {};
    }
};

// The stored name is trimmed, lower-cased and loses its inner blanks: "  Daily Report \t" becomes
// "dailyreport". Only an empty name falls back to the abbreviation, so " ?! " with ";abc" saves
// nothing. An abbreviation is stored when it differs from ";" plus the stored name, case included:
// ";Fix-It" is kept beside "fix-it", while ";note" for "note" is not.
TEST(LensEditor, SavingANewSnippet)
{
    struct Case {
        const char* what;
        QString name, abbrev;
        QString savedAs;           // empty: nothing saved
        QJsonObject abbreviations; // the file's content after the save
        QString abbrevShown;       // the field after the save
    };
    const Case cases[] = {
        {"two capitalised words with blanks around", "  Daily Report \t", "", "dailyreport", {}, ";dailyreport"},
        {"an empty name takes the abbreviation's letters", "", ";Fix-It", "fix-it", {{"fix-it", ";Fix-It"}}, ";Fix-It"},
        {"an abbreviation equal to the default is not stored", "note", ";note", "note", {}, ";note"},
        {"an empty name and punctuation only saves nothing", "", ";;!", "", {}, ""},
        {"a name of punctuation saves nothing whatever the abbreviation", " ?! ", ";abc", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        LensEditor& ed = e.make();
        ed.newLens();
        ed.editName(c.name);
        ed.editAbbrev(c.abbrev);
        ed.editBody("Body {n}");
        const LensSaved saved = ed.save();
        if (c.savedAs.isEmpty()) {
            EXPECT_FALSE(saved.ok());
            EXPECT_TRUE(ed.dirty()) << "the form stays unsaved";
            // The version goes up by one for a save, a delete, a set switch or a counter reset
            // that took effect; a refused action leaves it alone.
            EXPECT_EQ(ed.version(), 0);
            EXPECT_EQ(ed.body(), "Body {n}");
            EXPECT_TRUE(e.logged.isEmpty());
            // Asked of the disk, because abbreviations() would give {} here either way.
            EXPECT_FALSE(LensLibrary::exists(e.lib.root + "/abbreviations.json"));
            continue;
        }
        ASSERT_TRUE(saved.ok()) << saved.problem.toStdString();
        EXPECT_TRUE(LensLibrary::exists(e.lib.root + "/" + c.savedAs + ".md"));
        EXPECT_EQ(ed.name(), c.savedAs) << "the field shows the stored name";
        EXPECT_EQ(ed.abbrev(), c.abbrevShown);
        EXPECT_EQ(e.abbreviations(), c.abbreviations);
        // A save leaves the stored snippet selected, so selected() has a value here; the ASSERT on
        // saved above guards the dereference.
        EXPECT_EQ(ed.selected()->name, c.savedAs);
        EXPECT_FALSE(ed.dirty());
        EXPECT_EQ(ed.version(), 1);
        EXPECT_EQ(e.logged, QStringList{"lens saved: My lenses/" + c.savedAs});
    }
}

// Built-in files are never written by a save: the edit becomes a file of the same name in "My
// lenses", and the editor moves to that set and selects the copy, so a further save would change
// the user's file.
TEST(LensEditor, SavingABuiltInSnippetMakesTheUsersCopy)
{
    Editor e;
    e.lib.shipped("formal.md", "# formal\n\n> Be formal\n\nDear Sir\n");
    LensEditor& ed = e.make();
    ed.chooseSet("Built-in");
    ed.chooseLens("Built-in/formal");
    ASSERT_EQ(ed.pane(), LensEditor::Pane::builtInSnippet);
    EXPECT_EQ(ed.summary(), "Be formal");
    ed.editBody("Dear Madam");
    ASSERT_TRUE(ed.save().ok());
    EXPECT_EQ(LensLibrary::read(e.lib.builtIn + "/formal.md"), "# formal\n\n> Be formal\n\nDear Sir\n");
    EXPECT_EQ(ed.set(), "My lenses");
    // Compares the whole Lens with the one the store lists, so a selection still pointing at the
    // built-in file would fail.
    EXPECT_EQ(*ed.selected(), e.mine("formal"));
    EXPECT_EQ(ed.pane(), LensEditor::Pane::userSnippet);
    EXPECT_EQ(ed.body(), "Dear Madam");
}

TEST(LensEditor, RenamingMovesTheFileAndTheAbbreviation)
{
    Editor e;
    e.lib.mine("old.md", "# old\n\nold text\n");
    LensEditor& ed = e.make();
    ed.pick(e.mine("old"));
    ASSERT_EQ(ed.abbrev(), ";old");
    // Only the name is edited. The abbreviation field still holds ";old", which was merely the
    // default and so had no entry in the file until this save.
    ed.editName("new");
    ASSERT_TRUE(ed.save().ok());
    EXPECT_FALSE(LensLibrary::exists(e.lib.root + "/old.md"));
    EXPECT_TRUE(LensLibrary::read(e.lib.root + "/new.md").endsWith("old text\n"));
    // The default of the old name left in the field is the new name's own abbreviation now.
    EXPECT_EQ(e.abbreviations(), (QJsonObject{{"new", ";old"}}));
}

// A save that is refused or fails leaves the form as the user typed it, says why, and does not
// claim it saved.
TEST(LensEditor, ANotSavedSnippetKeepsTheForm)
{
    {
        SCOPED_TRACE("the library's folder cannot be made");
        Editor e;
        // A plain file at the root's path makes creating the folder fail for any account, which
        // permission bits would not do for root.
        LensLibrary::write(e.lib.root, "a file where the folder should be");
        LensEditor& ed = e.make();
        ed.newLens();
        ed.editName("draft");
        ed.editBody("words I typed");
        const LensSaved saved = ed.save();
        EXPECT_EQ(saved.status, LensSaved::Status::failed);
        EXPECT_EQ(ed.name(), "draft");
        EXPECT_EQ(ed.body(), "words I typed");
        EXPECT_TRUE(ed.dirty());
        EXPECT_EQ(ed.version(), 0);
        EXPECT_FALSE(ed.problem().isEmpty());
        // Only the success line is ruled out, since a failed save may log something of its own.
        EXPECT_FALSE(e.logged.contains("lens saved: My lenses/draft"));
    }
    {
        SCOPED_TRACE("another snippet of that name is asked about, then replaced");
        Editor e;
        e.lib.mine("taken.md", "# taken\n\nkeep me\n");
        LensEditor& ed = e.make();
        ed.newLens();
        ed.editName("taken");
        ed.editBody("new words");
        // Without the flag a taken name is reported and nothing is written. The form stays dirty,
        // so the same text can be saved again with true once the user agrees.
        EXPECT_EQ(ed.save().status, LensSaved::Status::exists);
        EXPECT_TRUE(LensLibrary::read(e.lib.root + "/taken.md").endsWith("keep me\n"));
        EXPECT_TRUE(ed.dirty());
        ASSERT_TRUE(ed.save(true).ok());
        EXPECT_TRUE(LensLibrary::read(e.lib.root + "/taken.md").endsWith("new words\n"));
    }
}

TEST(LensEditor, NewAndDelete)
{
    Editor e;
    e.lib.shipped("formal.md");
    e.lib.mine("mine.md");
    LensEditor& ed = e.make();

    // The built-in set cannot take a new snippet, so newLens() falls back to "My lenses"; from a
    // set of the user's, such as "Work" below, it stays there.
    ed.chooseSet("Built-in");
    ed.newLens();
    EXPECT_EQ(ed.set(), "My lenses") << "a new snippet goes into a set of the user's";
    EXPECT_EQ(ed.pane(), LensEditor::Pane::newSnippet);
    ed.setSet("Work");
    ed.newLens();
    EXPECT_EQ(ed.set(), "Work");

    ed.chooseSet("Built-in");
    ed.chooseLens("Built-in/formal");
    // Deleting a built-in snippet does nothing: the file, the version and the selection all stay.
    ed.deleteLens();
    EXPECT_TRUE(LensLibrary::exists(e.lib.builtIn + "/formal.md"));
    EXPECT_EQ(ed.version(), 0);
    EXPECT_TRUE(ed.selected());

    ed.chooseSet("My lenses");
    ed.chooseLens("My lenses/mine");
    // Deleting the user's own snippet removes the file and empties the editor, so that no form is
    // left for a file that is gone.
    ed.deleteLens();
    EXPECT_FALSE(LensLibrary::exists(e.lib.root + "/mine.md"));
    EXPECT_EQ(ed.version(), 1);
    EXPECT_EQ(ed.pane(), LensEditor::Pane::placeholder);
}

TEST(LensEditor, TheSetsColumn)
{
    Editor e;
    e.lib.mine("a.md");
    e.lib.inSet("Fun", "cat.md");
    e.lib.inSet("Fun", "dog.md");
    e.lib.inSet("Built-in", "x.md");
    LensEditor& ed = e.make();
    using R = LensSetRow;
    // Each row holds the set's stored name, the name shown, the symbol, the snippet count and
    // whether the set is on. The user's root set and the built-in set come before the other
    // folders.
    EXPECT_EQ(ed.setRows(), (QList<R>{{"My lenses", "My snippets", "folder", 1, true},
                                      {"Built-in", "Built-in", "shippingbox", 0, true},
                                      {"Fun", "Fun", "folder", 2, true}}))
        << "a folder named Built-in is the bundle's set, which is empty here";

    ed.switchSet("Fun", false);
    EXPECT_EQ(ed.store().offSets(), (QSet<QString>{"Fun"}));
    EXPECT_EQ(ed.setRows()[2], (R{"Fun", "Fun", "folder", 2, false})) << "the count stays";
    ed.switchSet("Fun", true);
    EXPECT_TRUE(ed.store().offSets().isEmpty());
    EXPECT_EQ(ed.version(), 2);

    // Opens a form first, so that the checks below can show addSet() leaving the editor's content
    // alone. A blank set name changes neither the set nor the version.
    ed.newLens();
    ed.setNewSetName(" \t ");
    ed.addSet();
    EXPECT_EQ(ed.set(), "My lenses");
    EXPECT_EQ(ed.version(), 2);
    // The name is trimmed to "Work", the new set becomes the current one and the input field is
    // cleared.
    ed.setNewSetName("  Work  ");
    ed.addSet();
    EXPECT_EQ(ed.set(), "Work");
    EXPECT_TRUE(ed.newSetName().isEmpty());
    EXPECT_EQ(ed.emptySetLine(), "Empty set. + to add a snippet.");
    EXPECT_EQ(ed.pane(), LensEditor::Pane::newSnippet) << "the editor keeps what it holds";

    // A name that would lead out of the library's folder is refused with a problem, and the
    // current set stays "Work".
    ed.setNewSetName("../outside");
    ed.addSet();
    EXPECT_EQ(ed.set(), "Work");
    EXPECT_FALSE(ed.problem().isEmpty());
    EXPECT_FALSE(LensLibrary::exists(e.lib.root + "/../outside"));

    ed.chooseSet("Built-in");
    EXPECT_EQ(ed.pane(), LensEditor::Pane::placeholder) << "choosing a set empties the editor";
    EXPECT_EQ(ed.emptySetLine(), "No built-in snippets found.");
}

// "New set" takes the names the library gives its own sets: "Built-in" makes a folder listed
// with the built-in set's symbol, whose name reads the bundle's snippets; "My lenses" shows the
// user's own set, listed once, as "My snippets".
TEST(LensEditor, ANewSetNamedLikeTheLibrarysOwnIsMadeAndShown)
{
    Editor e;
    e.lib.mine("note.md", "# note\n\ntext\n");
    LensEditor& ed = e.make();
    using R = LensSetRow;
    ed.setNewSetName("Built-in");
    ed.addSet();
    EXPECT_TRUE(ed.problem().isEmpty()) << ed.problem().toStdString();
    EXPECT_EQ(ed.set(), "Built-in");
    EXPECT_TRUE(LensLibrary::exists(e.lib.root + "/Built-in"));
    const QList<R> rows = ed.setRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].set, "Built-in");
    EXPECT_EQ(rows[1].shown, "Built-in");
    EXPECT_EQ(rows[1].symbol, "shippingbox");
    EXPECT_EQ(ed.emptySetLine(), "No built-in snippets found.");

    // Starts from the other set, so that set() reading "My lenses" shows that addSet() moved
    // there.
    ed.chooseSet("Built-in");
    ed.setNewSetName("My lenses");
    ed.addSet();
    EXPECT_TRUE(ed.problem().isEmpty()) << ed.problem().toStdString();
    EXPECT_EQ(ed.set(), "My lenses");
    EXPECT_EQ(ed.shownSetName(ed.set()), "My snippets");
    EXPECT_EQ(ed.setRows().size(), 2) << "listed once";
    EXPECT_EQ(ed.setRows()[0].shown, "My snippets");
    // The snippets of "My lenses" lie directly in the library's root, so a folder of that name
    // would be a second set with the same name.
    EXPECT_FALSE(LensLibrary::exists(e.lib.root + "/My lenses"));
}

// addSet() changes the set the form will be saved into but keeps the selected snippet. The save
// therefore writes Work/note.md and removes note.md from the root, instead of leaving two copies.
TEST(LensEditor, AddingASetThenSavingMovesTheSnippet)
{
    Editor e;
    e.lib.mine("note.md", "# note\n\ntext\n");
    LensEditor& ed = e.make();
    ed.chooseLens("My lenses/note");
    ed.setNewSetName("Work");
    ed.addSet();
    ASSERT_EQ(ed.selected()->name, "note");
    ed.editBody("text, moved");
    ASSERT_TRUE(ed.save().ok());
    EXPECT_FALSE(LensLibrary::exists(e.lib.root + "/note.md"));
    EXPECT_TRUE(LensLibrary::exists(e.lib.root + "/Work/note.md"));
    EXPECT_EQ(ed.set(), "Work");
}

// The search ignores case and looks at names and summaries, not bodies: "REV" finds review but not
// formal, whose body has the word, and "inside" finds nothing.
TEST(LensEditor, TheSnippetListSearchesNamesAndSummaries)
{
    Editor e;
    e.lib.mine("review.md", "# review\n\n> Check the code\n\nbody\n");
    e.lib.mine("formal.md", "# formal\n\n> Polite tone\n\nreview inside the body\n");
    LensEditor& ed = e.make();
    struct Case {
        QString search;
        QStringList shown;
    };
    for (const Case& c : {Case{"", {"formal", "review"}}, Case{"REV", {"review"}}, Case{"Polite", {"formal"}},
                          Case{"code", {"review"}}, Case{"inside", {}}}) {
        SCOPED_TRACE(c.search.toStdString());
        ed.setSearch(c.search);
        QStringList names;
        for (const Lens& l : ed.shownLenses())
            names << l.name;
        EXPECT_EQ(names, c.shown);
        // The line depends on the set's content, not on the search, so it is absent even when
        // "inside" hides every snippet.
        EXPECT_FALSE(ed.emptySetLine()) << "a set with snippets has no empty-set line";
    }
    ed.chooseLens("My lenses/none");
    EXPECT_FALSE(ed.selected());
}

// The trigger is the abbreviation as typed or, when that is empty, the placeholder made of ";" and
// the name. Both follow the raw field, so "Daily" shows ";Daily" although a save would lower-case
// it. With an empty name, ";;" has no letters to make a name from and cannot be saved, while "x"
// can.
TEST(LensEditor, ThePaneFollowsTheForm)
{
    Editor e;
    e.lib.mine("review.md", "# review\n\nbody\n");
    LensEditor& ed = e.make();
    EXPECT_EQ(ed.pane(), LensEditor::Pane::placeholder);
    ed.newLens();
    struct Case {
        QString name, abbrev;
        QString placeholder, trigger;
        bool canSave;
    };
    const Case cases[] = {
        {"", "", ";name", ";name", false},       {"", ";;", ";name", ";;", false},
        {"", "x", ";name", "x", true},           {"   ", "", ";   ", ";   ", true},
        {"Daily", "", ";Daily", ";Daily", true}, {"daily", "dd", ";daily", "dd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.abbrev).toStdString());
        ed.editName(c.name);
        ed.editAbbrev(c.abbrev);
        EXPECT_EQ(ed.abbrevPlaceholder(), c.placeholder);
        EXPECT_EQ(ed.trigger(), c.trigger);
        EXPECT_EQ(ed.canSave(), c.canSave);
    }
    ed.chooseLens("My lenses/review");
    EXPECT_FALSE(ed.canSave()) << "an unchanged form has nothing to save";
}

// Abbreviations are compared without regard to case, and against the trigger in effect: ";REVIEW"
// meets the default of review, which has no entry in the file, and "RR" meets the stored "rr" of
// recap.
TEST(LensEditor, AClashingAbbreviationNamesTheOtherSnippet)
{
    Editor e;
    e.lib.mine("review.md");
    e.lib.mine("recap.md");
    LensLibrary::write(e.lib.root + "/abbreviations.json", R"({"recap": "rr"})");
    LensEditor& ed = e.make();
    ed.newLens();
    ed.editName("mine");
    ed.editAbbrev(";REVIEW");
    EXPECT_EQ(ed.clashNote(), "Also used by review: the longer or first one wins");
    ed.editAbbrev("RR");
    EXPECT_EQ(ed.clashNote(), "Also used by recap: the longer or first one wins");
    ed.editAbbrev(";mine");
    EXPECT_FALSE(ed.clashNote());
    ed.chooseLens("My lenses/review");
    EXPECT_FALSE(ed.clashNote()) << "a snippet does not clash with itself";
}

// The button is offered only when the body has {n}, the stored count is above 0 and the last use
// is less than 300 s ago: 299 shows it, 300 does not.
TEST(LensEditor, TheCounterButton)
{
    struct Case {
        const char* what;
        QByteArray body;
        QByteArray counters;
        double ago;
        std::optional<qint64> shown;
    };
    const Case cases[] = {
        {"used 299 s ago", "img{n}", R"({"shot": {"n": 4, "at": %1}})", 299, 4},
        {"300 s is too long ago", "img{n}", R"({"shot": {"n": 4, "at": %1}})", 300, std::nullopt},
        {"a count of 0", "img{n}", R"({"shot": {"n": 0, "at": %1}})", 10, std::nullopt},
        {"a body that does not count", "img", R"({"shot": {"n": 4, "at": %1}})", 10, std::nullopt},
        {"no entry", "img{n}", R"({"other": {"n": 4, "at": %1}})", 10, std::nullopt},
        {"an unreadable file", "img{n}", R"({"shot": )", 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        e.lib.mine("shot.md", "# shot\n\n" + c.body + "\n");
        // Taken from the clock the editor is also given, so the age it works out is the one set in
        // the case.
        const double now = e.lib.clock.nowSeconds();
        // Written with fixed decimals because the default format of QString::number keeps six
        // significant digits, which would round a large time by more than the one second between
        // the first two cases.
        LensLibrary::write(e.lib.root + "/counters.json",
                           QString::fromUtf8(c.counters).replace("%1", QString::number(now - c.ago, 'f', 3)).toUtf8());
        LensEditor& ed = e.make();
        ed.chooseLens("My lenses/shot");
        EXPECT_EQ(ed.counterCount(), c.shown);
    }
    EXPECT_EQ(LensEditor::counterLabel(4), "Restart at 1 (now 4)");

    Editor e;
    e.lib.mine("shot.md", "# shot\n\nimg{n}\n");
    LensEditor& ed = e.make();
    ed.chooseLens("My lenses/shot");
    // Expanding counts as a use: it gives "img1" and records 1. Without the reset the next
    // expansion would go on to 2; after it, counting starts again at "img1". Expansions leave the
    // version alone, so the 1 below comes from the reset.
    ASSERT_EQ(ed.store().expansion("shot"), "img1");
    ASSERT_EQ(ed.counterCount(), 1);
    ed.resetCounter();
    EXPECT_FALSE(ed.counterCount());
    EXPECT_EQ(ed.version(), 1);
    EXPECT_EQ(ed.store().expansion("shot"), "img1");
}

// Pasting sends the body as stored, without heading or final newline, so the unsaved edit does not
// go out.
TEST(LensEditor, TheUseMenuSendsTheStoredSnippet)
{
    Editor e;
    e.lib.mine("sig.md", "# sig\n\nBest, Ann\n");
    LensEditor& ed = e.make();
    ed.chooseLens("My lenses/sig");
    ed.editBody("not saved yet");
    ed.pasteIntoClaude();
    EXPECT_EQ(e.pasted, QStringList{"Best, Ann"});

    // The editor was given a pointer to pasting, so a callback replaced after make() is the one it
    // calls.
    e.pasting.pressMenuItem = [&e](const QString& title) {
        e.pressed << title;
        return false; // the paste follows anyway
    };
    ed.newClaudeSession();
    EXPECT_EQ(e.pressed, QStringList{"New Session"});
    // The paste waits for the whole pause after the menu press: one millisecond short there is
    // still only the first paste, and the last millisecond brings the second.
    e.scheduler.advance(LensEditor::newSessionPauseMs - 1);
    EXPECT_EQ(e.pasted.size(), 1);
    e.scheduler.advance(1);
    EXPECT_EQ(e.pasted, QStringList({"Best, Ann", "Best, Ann"}));
}

} // namespace
