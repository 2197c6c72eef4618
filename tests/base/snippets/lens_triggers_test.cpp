// Abbreviations, the trigger order, clashes, and the "{n}" counter on the injected clock.
#include "lens_library.h"

#include "base/foundation/clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// These tests drive the snippet store through a LensLibrary fixture. Each test puts Markdown
// snippets and JSON state files in place, asks lib.store() for a store, and then compares the
// answers with what is left on disk. Abbreviations and counters live in separate JSON files keyed
// by snippet name, and a file that does not parse has to survive a write attempt unchanged. Time
// comes from the fixture's clock, so the counter window and the paste delay pass without waiting.
// jsonOf() turns text that is not a JSON object into an empty object, so tests of damaged files
// compare raw bytes instead.
QJsonObject jsonOf(const QString& path) { return QJsonDocument::fromJson(LensLibrary::read(path)).object(); }

// A snippet without a stored abbreviation is triggered by ";" and its name. ";bb" and ";dd" tie at
// three characters, so the name decides between them.
TEST(LensTriggers, DefaultTriggersLongestFirstThenByName)
{
    LensLibrary lib;
    // The names are added out of order, so the expected list cannot come from insertion order.
    for (const char* n : {"bb.md", "a.md", "ccc.md", "dd.md", "e.md"})
        lib.mine(n);
    const QList<LensTrigger> expected{{";ccc", "ccc"}, {";bb", "bb"}, {";dd", "dd"}, {";a", "a"}, {";e", "e"}};
    EXPECT_EQ(lib.store().triggers(), expected);
    EXPECT_FALSE(LensLibrary::exists(lib.store().abbreviationsFile())) << "default triggers are never stored";
}

TEST(LensTriggers, StoredAbbreviationsOrderByTheirLength)
{
    LensLibrary lib;
    for (const char* n : {"b.md", "a.md", "c.md"})
        lib.mine(n);
    // "gone" has the longest text and would come first if inactive names were not filtered out.
    // "b" and "c" tie at five characters and fall back to name order.
    lib.mine("abbreviations.json", R"({"b":"bbbbb","a":"aa","c":"ccccc","gone":"zzzzzzzzzzzz","x":3})");
    const QList<LensTrigger> expected{{"bbbbb", "b"}, {"ccccc", "c"}, {"aa", "a"}};
    EXPECT_EQ(lib.store().triggers(), expected) << "entries of names that are not active are ignored";
    // An emoji counts as one character, so "🏞️x" (2) is shorter than ";ab" (3).
    lib.mine("ab.md");
    // Counting UTF-16 units would give four here: two for the picture, one for its variation
    // selector and one for the x. That would wrongly put it ahead of ";ab".
    ASSERT_TRUE(lib.store().setAbbreviation("a", "🏞️x", std::nullopt).ok());
    const QList<LensTrigger> after{{"bbbbb", "b"}, {"ccccc", "c"}, {";ab", "ab"}, {"🏞️x", "a"}};
    EXPECT_EQ(lib.store().triggers(), after);
}

// Each row starts from a known abbreviations file, makes one change to "note" and compares the
// whole file, so entries that were lost or left behind show up too.
TEST(LensTriggers, SettingAnAbbreviation)
{
    struct Case {
        const char* what;
        QString typed;
        // The name the snippet had before this edit; nullopt means that no rename is involved.
        std::optional<QString> was;
        // The stored entries at the start; when empty, no file is written, so those rows also
        // cover creating it.
        QJsonObject before;
        QJsonObject after;
    };
    const QString forty(40, u'x');
    // Exactly at the limit, to catch a cut that is off by one.
    const QString thirtyTwo(32, u'y');
    // The comparison with the default respects case: ";note" equals it and is removed, while
    // ";Note" differs and is stored.
    const Case cases[] = {
        {"trimmed of blanks and line breaks", "  ;sig \n", std::nullopt, {}, {{"note", ";sig"}}},
        {"capitals as typed", ";Sig", std::nullopt, {}, {{"note", ";Sig"}}},
        {"only blanks removes the entry", "   ", std::nullopt, {{"note", ";old"}, {"k", "v"}}, {{"k", "v"}}},
        {"the default removes the entry", ";note", std::nullopt, {{"note", ";old"}}, {}},
        {"the default in other case is stored", ";Note", std::nullopt, {}, {{"note", ";Note"}}},
        {"forty characters keep thirty-two", forty, std::nullopt, {}, {{"note", forty.left(32)}}},
        {"thirty-two stay whole", thirtyTwo, std::nullopt, {}, {{"note", thirtyTwo}}},
        {"a rename drops the old name's entry", ";n", QString("old"), {{"old", ";o"}}, {{"note", ";n"}}},
        {"the same name drops nothing", ";n", QString("note"), {{"note", ";o"}}, {{"note", ";n"}}},
        {"other members are kept as they are", ";n", std::nullopt, {{"other", 5}}, {{"other", 5}, {"note", ";n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LensLibrary lib;
        if (!c.before.isEmpty())
            lib.mine("abbreviations.json", QJsonDocument(c.before).toJson());
        EXPECT_TRUE(lib.store().setAbbreviation("note", c.typed, c.was).ok());
        EXPECT_EQ(jsonOf(lib.store().abbreviationsFile()), c.after);
        // Where the expected file has no entry for "note", the lookup has to fall back to the
        // default ";note".
        EXPECT_EQ(lib.store().abbreviation("note"), c.after.value("note").toString(";note"))
            << "as the editor shows it";
    }
}

// An abbreviations file that cannot be read is not replaced by one with a single entry.
TEST(LensTriggers, ADamagedAbbreviationsFileIsLeftAlone)
{
    // One text is broken JSON, the other is valid JSON with an array where an object is needed;
    // both count as unreadable.
    for (const QByteArray& damaged : {QByteArray("{\"a\": \";x\", broken"), QByteArray("[1, 2]")}) {
        SCOPED_TRACE(damaged.constData());
        LensLibrary lib;
        lib.mine("a.md");
        lib.mine("abbreviations.json", damaged);
        const LensOutcome outcome = lib.store().setAbbreviation("a", ";new", std::nullopt);
        EXPECT_FALSE(outcome.ok());
        EXPECT_TRUE(outcome.problem.contains("cannot be read, so it was left as it is"))
            << outcome.problem.toStdString();
        // Compared byte for byte, because a rewrite could lose entries that a person might still
        // rescue by hand.
        EXPECT_EQ(LensLibrary::read(lib.store().abbreviationsFile()), damaged);
        EXPECT_EQ(lib.logged.size(), 1);
        EXPECT_EQ(lib.store().triggers(), (QList<LensTrigger>{{";a", "a"}})) << "read as no abbreviations";
    }
    LensLibrary lib;
    // A directory under the file's name makes opening it fail whatever the user's permissions are.
    QDir().mkpath(lib.root + "/abbreviations.json"); // cannot be read at all
    EXPECT_FALSE(lib.store().setAbbreviation("a", ";new", std::nullopt).ok());
    EXPECT_TRUE(QFileInfo(lib.root + "/abbreviations.json").isDir());
}

// All three snippets share one abbreviation apart from case, but "three" belongs to a switched-off
// set and so appears in no answer.
TEST(LensTriggers, ClashesIgnoreLetterCaseAndSwitchedOffSets)
{
    LensLibrary lib;
    lib.mine("one.md");
    lib.mine("two.md");
    lib.inSet("Off", "three.md");
    lib.mine("abbreviations.json", R"({"one":";Hi","two":";hi","three":";HI"})");
    lib.defaults->set("lens.sets.off", QStringList{"Off"});
    const LensStore store = lib.store();
    // The second argument is the snippet being edited, which is left out so that it does not clash
    // with itself.
    EXPECT_EQ(store.clashes(";hi", "one"), QStringList{"two"});
    // No snippet is called "nobody", so nothing is left out and both active owners are listed.
    EXPECT_EQ(store.clashes(";HI", "nobody"), (QStringList{"one", "two"}));
    // setAbbreviation() does trim, so a caller passing the text as typed can miss a clash that
    // exists once it is stored.
    EXPECT_EQ(store.clashes(";hi ", "one"), QStringList{}) << "the text is not trimmed";
    // "two" has a stored abbreviation, so its default ";two" is no longer in use and is free for
    // others.
    EXPECT_EQ(store.clashes(";two", "one"), QStringList{});
}

TEST(LensTriggers, ABodyWithoutTheCounterExpandsToItself)
{
    LensLibrary lib;
    lib.mine("plain.md", "# plain\n\n> s\n\nSay it plainly.\n");
    // The heading and the "> " summary are not part of the expansion.
    EXPECT_EQ(lib.store().expansion("plain"), QString("Say it plainly."));
    EXPECT_FALSE(LensLibrary::exists(lib.store().countersFile()));
    EXPECT_EQ(lib.store().expansion("absent"), std::nullopt);
    // The body holds "{n}", so the last check shows that a refused expansion does not count as a
    // use either.
    lib.inSet("Off", "hidden.md", "# hidden\n\nuse {n}\n");
    lib.defaults->set("lens.sets.off", QStringList{"Off"});
    EXPECT_EQ(lib.store().expansion("hidden"), std::nullopt) << "a switched-off snippet does not expand";
    EXPECT_FALSE(LensLibrary::exists(lib.store().countersFile()));
}

// Each step: how far the clock moves before the expansion, and what it gives.
TEST(LensTriggers, TheCounterCountsWithinThreeHundredSeconds)
{
    LensLibrary lib;
    // Both places get the same number: one expansion counts once, however often "{n}" occurs.
    lib.mine("take.md", "# take\n\nTake {n} of {n}\n");
    const LensStore store = lib.store();
    struct CounterStep {
        // Measured from the previous step, not from the start of the test.
        qint64 advanceMs;
        bool reset;
        QString expanded;
    };
    // The window restarts at each use. The fourth step comes 339,999 ms after the first but
    // 299,999 ms after the third, so it still counts on to 4. A gap of exactly 300,000 ms starts
    // again at 1.
    const CounterStep steps[] = {
        {0, false, "Take 1 of 1"},       {20'000, false, "Take 2 of 2"},  {20'000, false, "Take 3 of 3"},
        {299'999, false, "Take 4 of 4"}, {300'000, false, "Take 1 of 1"}, {1'000, true, "Take 1 of 1"},
        {1'000, false, "Take 2 of 2"},
    };
    for (const CounterStep& s : steps) {
        SCOPED_TRACE(s.expanded.toStdString());
        lib.clock.advance(s.advanceMs);
        if (s.reset) {
            // The reset comes just before the expansion, so the 1 that follows is due to it and
            // not to the gap of one second.
            ASSERT_TRUE(store.resetCounter("take").ok());
        }
        EXPECT_EQ(store.expansion("take"), s.expanded);
    }
    const QJsonObject entry = jsonOf(store.countersFile()).value("take").toObject();
    EXPECT_EQ(entry.value("n").toInteger(), 2);
    // The entry keeps the time of the last use in seconds, although the steps are in milliseconds.
    EXPECT_DOUBLE_EQ(entry.value("at").toDouble(), lib.clock.nowSeconds());
}

TEST(LensTriggers, CountersOfOtherSnippetsSurvive)
{
    LensLibrary lib;
    lib.mine("take.md", "# take\n\n{n}\n");
    // The entry for "take" has a text where the number belongs and no time at all.
    lib.mine("counters.json", R"({"other":{"n":7,"at":12.5},"take":{"n":"bad"}})");
    EXPECT_EQ(lib.store().expansion("take"), QString("1")) << "an entry of another shape counts from 1";
    const QJsonObject counters = jsonOf(lib.store().countersFile());
    EXPECT_EQ(counters.value("other").toObject(), (QJsonObject{{"n", 7}, {"at", 12.5}}));
    EXPECT_EQ(counters.value("take").toObject().value("n").toInteger(), 1);
}

TEST(LensTriggers, ADamagedCountersFileIsLeftAloneAndTheExpansionStillComes)
{
    LensLibrary lib;
    lib.mine("take.md", "# take\n\nTake {n}\n");
    const QByteArray damaged = "{\"take\": {\"n\": 4, \"at\": 1";
    lib.mine("counters.json", damaged);
    EXPECT_EQ(lib.store().expansion("take"), QString("Take 1"));
    // Still 1, because the first count could not be stored without replacing the damaged file.
    EXPECT_EQ(lib.store().expansion("take"), QString("Take 1"));
    EXPECT_EQ(LensLibrary::read(lib.store().countersFile()), damaged);
    // A reset has to write the file as well, so it reports failure, while an expansion still
    // delivers its text.
    EXPECT_FALSE(lib.store().resetCounter("take").ok());
    EXPECT_EQ(LensLibrary::read(lib.store().countersFile()), damaged);
}

// Opening a new Claude window presses the menu item first, and pastes 1.6 s later only when
// it was pressed; the use is counted when the text is pasted.
TEST(LensTriggers, ANewClaudeWindowWithASnippet)
{
    struct Case {
        const char* what;
        bool pressed;
        // Deletes the snippet between the press and the paste.
        bool removedMeanwhile;
        QStringList pasted;
    };
    const Case cases[] = {
        {"pressed", true, false, {"Go 1"}},
        {"the Claude app is not running", false, false, {}},
        {"the snippet went meanwhile", true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LensLibrary lib;
        lib.mine("go.md", "# go\n\nGo {n}\n");
        foundation::ManualScheduler scheduler(lib.clock);
        QStringList titles, pasted;
        LensPasting via;
        via.pressMenuItem = [&](const QString& title) {
            titles.append(title);
            // The answer tells the store whether the menu item was pressed; false has to cancel
            // the later paste.
            return c.pressed;
        };
        via.paste = [&](const QString& text) { pasted.append(text); };
        via.scheduler = &scheduler;
        lib.store().openInNewWindow("go", via);
        // The press is tried within the call itself, before any time has passed.
        EXPECT_EQ(titles, QStringList{"New Session in New Window"});
        if (c.removedMeanwhile)
            QFile::remove(lib.root + "/go.md");
        // Together with the 1 ms below this makes 1,600 ms, which pins the delay from both sides.
        scheduler.advance(1'599);
        EXPECT_TRUE(pasted.isEmpty());
        scheduler.advance(1);
        EXPECT_EQ(pasted, c.pasted);
        // The body holds "{n}", so a counters file exists exactly when a use was counted; a paste
        // that never happened must leave none.
        EXPECT_EQ(LensLibrary::exists(lib.store().countersFile()), !c.pasted.isEmpty()) << "a use counted";
    }
    LensLibrary lib;
    lib.mine("go.md");
    // With none of the hooks set, the call has to log one line and return rather than call an
    // empty function.
    lib.store().openInNewWindow("go", LensPasting{});
    EXPECT_EQ(lib.logged, QStringList{"snippets: a new Claude window with a snippet: not available in this build"});
}

} // namespace
