// Where the sets are, what they list, which snippets are active, and where the built-in folder is.
#include "lens_library.h"

#include "base/foundation/setting.h"
#include "platform/bundle.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Reduces a listing to its names and keeps their order, so a comparison checks the sorting as well
// as the members.
QStringList names(const QList<Lens>& lenses)
{
    QStringList out;
    for (const Lens& l : lenses)
        out.append(l.name);
    return out;
}

// "My lenses" stands first whatever the other names are. The rest are the folders directly under
// the user root, hidden ones included, while plain files there are passed over.
TEST(LensSets, FoldersOfTheUserRootAreSetsInPlainOrder)
{
    LensLibrary lib;
    EXPECT_EQ(lib.store().sets(), QStringList{"My lenses"}) << "no user root at all";
    // Plain order compares character codes, not a language's alphabet: "." is 0x2E, "F" 0x46, "Z"
    // 0x5A, "_" 0x5F, "a" 0x61 and "é" 0xE9, which is the order expected below.
    for (const char* set : {"apple", "Zed", "Fun", "émile", "_under", ".hidden"})
        QDir().mkpath(lib.root + "/" + set);
    lib.mine("notes.md");
    lib.write(lib.root + "/plain-file", "not a set");
    EXPECT_EQ(lib.store().sets(), (QStringList{"My lenses", ".hidden", "Fun", "Zed", "_under", "apple", "émile"}));
}

// A file counts when its name ends in ".md" in small letters, so Upper.MD and notes.md.bak are
// left out. Folders are not searched, so zeta.md belongs to "Work" and not to "My lenses".
TEST(LensSets, ASetListsItsMarkdownFilesByLowerCaseName)
{
    LensLibrary lib;
    lib.mine("Hello.md");
    lib.mine("alpha.md");
    lib.mine("Upper.MD");
    lib.mine("notes.md.bak");
    lib.mine("readme.txt");
    lib.mine("abbreviations.json", "{}");
    lib.mine(".defaults", "alpha\n");
    lib.inSet("Work", "zeta.md");
    const QList<Lens> mine = lib.store().lenses("My lenses");
    // Sorting uses the lower-case name. By the file names as written, "Hello.md" would come first,
    // since "H" has a lower code than "a".
    EXPECT_EQ(names(mine), (QStringList{"alpha", "hello"}));
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[1], (Lens{"hello", "My lenses", lib.root + "/Hello.md"})) << "the path keeps the capitals";
    // The id joins set and name, which keeps snippets of the same name in different sets apart.
    EXPECT_EQ(mine[1].id(), "My lenses/hello");
    EXPECT_EQ(lib.store().lenses("Work"), (QList<Lens>{{"zeta", "Work", lib.root + "/Work/zeta.md"}}));
    EXPECT_TRUE(lib.store().lenses("Nowhere").isEmpty()) << "a set without a folder has no snippets";
}

// The bundle folder is read like a set's: files directly in it count, so fun/cat.md in a subfolder
// is not listed.
TEST(LensSets, TheBuiltInSetIsTheBundleFolder)
{
    LensLibrary lib;
    lib.shipped("formal.md");
    lib.shipped("fun/cat.md");
    EXPECT_EQ(lib.store().lenses("Built-in"), (QList<Lens>{{"formal", "Built-in", lib.builtIn + "/formal.md"}}));
    // A folder of the user's named like the built-in set is listed, but its name reaches the bundle.
    lib.inSet("Built-in", "mine.md");
    EXPECT_TRUE(lib.store().sets().contains("Built-in"));
    EXPECT_EQ(names(lib.store().lenses("Built-in")), QStringList{"formal"});
}

// Set names never reach outside the user root.
TEST(LensSets, ASetNameStaysInsideTheUserRoot)
{
    // The user root is home/lenses inside the scratch folder, which leaves room beside it for a
    // file that a wrong path would reach.
    LensLibrary lib;
    const LensStore store = lib.store();
    struct Case {
        QString set;
        std::optional<QString> folder;
    };
    // "Work" and "with space" have no folder on disk: the path is worked out from the name,
    // whether or not anything is there.
    const Case cases[] = {
        {"My lenses", lib.root},      {"Built-in", lib.builtIn},
        {"Work", lib.root + "/Work"}, {"with space", lib.root + "/with space"},
        {"..", std::nullopt},         {".", std::nullopt},
        {"/", std::nullopt},          {"../x", std::nullopt},
        {"a/b", std::nullopt},        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        EXPECT_EQ(store.folderOf(c.set), c.folder);
        // The two functions must agree: a name has a problem exactly when it has no folder.
        EXPECT_EQ(LensStore::setNameProblem(c.set).has_value(), !c.folder);
    }
    EXPECT_EQ(*LensStore::setNameProblem("../x"),
              "A set name cannot hold “/”: “../x” would lie outside the snippets folder.");
    // This file is what ".." would list. Without it, an empty result would show only that nothing
    // was there, not that the name was refused.
    lib.write(lib.dir.path() + "/home/outside.md", "# outside\n\nnot yours\n");
    EXPECT_TRUE(store.lenses("..").isEmpty());
}

// The switched-off sets are a set without order in memory and a sorted list in the settings, so
// the same choice is stored the same way each time.
TEST(LensSets, SwitchedOffSetsAreStoredSorted)
{
    LensLibrary lib;
    const LensStore store = lib.store();
    EXPECT_TRUE(store.offSets().isEmpty());
    store.setOffSets({"Work", "Fun", "My lenses"});
    EXPECT_EQ(store.offSets(), (QSet<QString>{"Fun", "My lenses", "Work"}));
    // Read past the store, straight from the key, because the QSet returned by `offSets` cannot
    // show an order.
    EXPECT_EQ(Setting<QStringList>{"lens.sets.off"}.get(*lib.defaults), (QStringList{"Fun", "My lenses", "Work"}));
    // Anything but a list of texts under the key counts as no set switched off.
    lib.defaults->set("lens.sets.off", QStringLiteral("Fun"));
    EXPECT_TRUE(store.offSets().isEmpty());
}

// One name in many places: the fixture tree below, read with different sets switched off.
TEST(LensSets, ActiveSnippetsFollowTheSetOrderAndTheSwitches)
{
    // "shared" is in four places and "two" in three, so switching sets off one after another shows
    // which place is next in line.
    LensLibrary lib;
    lib.shipped("shared.md");
    lib.shipped("only-built.md");
    lib.shipped("two.md");
    lib.mine("shared.md");
    lib.inSet("Beta", "shared.md");
    lib.inSet("Beta", "two.md");
    lib.inSet("alpha", "shared.md");
    lib.inSet("alpha", "two.md");
    // Reading the set "Built-in" leads to the bundle folder, so these two files must not turn up.
    // The folder still matters: it puts the built-in set among the sets.
    lib.inSet("Built-in", "hand.md"); // a user folder named like the built-in set
    lib.inSet("Built-in", "two.md");
    struct Case {
        QStringList off;
        QMap<QString, QString> groups; // name -> the set it is active from
    };
    // The bundle comes last, although "Built-in" sorts before "alpha" in the list of sets. The
    // third row shows it: with "My lenses" and "Beta" off, "shared" comes from "alpha", and only
    // the fourth row falls back to "Built-in".
    const Case cases[] = {
        {{}, {{"shared", "My lenses"}, {"two", "Beta"}}},
        {{"My lenses"}, {{"shared", "Beta"}, {"two", "Beta"}}},
        {{"My lenses", "Beta"}, {{"shared", "alpha"}, {"two", "alpha"}}},
        {{"My lenses", "Beta", "alpha"}, {{"shared", "Built-in"}, {"two", "Built-in"}}},
        {{"Built-in"}, {{"shared", "My lenses"}, {"two", "Beta"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off.join(",").toStdString());
        // Written to the settings directly, so the rows test how the stored list is read and not
        // how `setOffSets` writes it.
        lib.defaults->set("lens.sets.off", c.off);
        const QMap<QString, Lens> active = lib.store().active();
        for (auto it = c.groups.begin(); it != c.groups.end(); ++it) {
            // ASSERT, because the next line looks the name up; a missing one would yield an empty
            // snippet and a misleading message about its set.
            ASSERT_TRUE(active.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(active[it.key()].group, it.value()) << it.key().toStdString();
        }
        // The user's folder named "Built-in" reaches the bundle's snippets, never its own files.
        EXPECT_EQ(active.contains("only-built"), !c.off.contains("Built-in"));
        EXPECT_FALSE(active.contains("hand"));
    }
    lib.defaults->set("lens.sets.off", QStringList{"Beta"});
    // Switching off affects what is active, not what is listed, so the snippets can still be shown
    // and edited.
    EXPECT_EQ(names(lib.store().lenses("Beta")), (QStringList{"shared", "two"})) << "switched off, still listed";
    // Without that folder the built-in set is not among the sets, and its snippets are not active.
    ASSERT_TRUE(QDir(lib.root + "/Built-in").removeRecursively());
    EXPECT_FALSE(lib.store().active().contains("only-built"));
}

// One store is kept through all the changes, so a result it held on to from an earlier call would
// show up here as a stale name.
TEST(LensSets, ActiveSeesFilesAddedRenamedAndRemovedAtOnce)
{
    LensLibrary lib;
    const LensStore store = lib.store();
    lib.mine("one.md");
    EXPECT_EQ(store.active().keys(), QStringList{"one"});
    lib.inSet("Work", "two.md");
    EXPECT_EQ(store.active().keys(), (QStringList{"one", "two"}));
    ASSERT_TRUE(QFile::rename(lib.root + "/one.md", lib.root + "/three.md"));
    // The keys of a QMap come out sorted, hence "three" before "two", whatever set each is from.
    EXPECT_EQ(store.active().keys(), (QStringList{"three", "two"}));
    ASSERT_TRUE(QFile::remove(lib.root + "/Work/two.md"));
    EXPECT_EQ(store.active().keys(), QStringList{"three"});
    // The switch is read anew as well: three.md is still on disk but no longer active.
    lib.defaults->set("lens.sets.off", QStringList{"My lenses"});
    EXPECT_TRUE(store.active().isEmpty());
}

// The summary is looked up by name among the active snippets, so a switched-off snippet gives the
// same empty text as an unknown name.
TEST(LensSets, TheSummaryOfAnActiveSnippet)
{
    LensLibrary lib;
    lib.mine("on.md", "# on\n\n> Said briefly\n\nbody\n");
    lib.inSet("Off", "hidden.md", "# hidden\n\n> Not active\n\nbody\n");
    lib.defaults->set("lens.sets.off", QStringList{"Off"});
    const LensStore store = lib.store();
    EXPECT_EQ(store.summary("on"), "Said briefly");
    EXPECT_EQ(store.summary("hidden"), "");
    EXPECT_EQ(store.summary("missing"), "");
    // Reading needs no listing first: a snippet put together by hand is enough, and its path
    // decides the outcome.
    const LensRead gone = LensStore::read({"gone", "My lenses", lib.root + "/gone.md"});
    EXPECT_EQ(gone.state, LensRead::State::missing);
    EXPECT_TRUE(gone.whole()) << "a missing file has nothing to lose";
    EXPECT_EQ(gone.parts, LensParts{});
}

// ".md" alone would be a snippet without a name, whose trigger ";" fires before every other;
// a folder named like a snippet is a set.
TEST(LensSets, NeitherAFileNamedDotMdNorAFolderNamedLikeOneIsASnippet)
{
    LensLibrary lib;
    lib.mine(".md", "# \n\nblank\n");
    lib.mine("real.md");
    // Its name ends in ".md" like a snippet's, so the listing has to look at the kind of entry and
    // not just at the name.
    QDir().mkpath(lib.root + "/x.md");
    lib.inSet("Work", ".md");
    QDir().mkpath(lib.root + "/Work/y.md");
    const LensStore store = lib.store();
    EXPECT_EQ(names(store.lenses("My lenses")), QStringList{"real"});
    EXPECT_TRUE(store.lenses("Work").isEmpty());
    EXPECT_EQ(store.active().keys(), QStringList{"real"});
    // A snippet without an abbreviation is triggered by ";" and its name. The file ".md" would add
    // a bare ";" to this list.
    EXPECT_EQ(store.triggers(), (QList<LensTrigger>{{";real", "real"}}));
    EXPECT_TRUE(store.sets().contains("x.md")) << "a folder is a set";
}

// The key that is present decides, even when its value cannot be used: the result is then the
// lenses folder in the resources, not the second key's folder.
TEST(LensSets, TheBuiltInFolderFromTheBundleKeys)
{
    QTemporaryDir dir;
    const QString resources = dir.path() + "/Resources";
    const QString other = dir.path() + "/elsewhere";
    QDir().mkpath(resources + "/lenses");
    // This folder is made on disk and "/nowhere" is not; that is the difference between a usable
    // and an unusable path in the rows below.
    QDir().mkpath(other);
    struct Case {
        const char* what;
        QJsonObject info;
        QString folder;
    };
    const Case cases[] = {
        {"the first key's folder", {{"CorvaneLensesPath", other}, {"ZephleLensesPath", "/nowhere"}}, other},
        {"\"@bundle\" is the resources folder", {{"CorvaneLensesPath", "@bundle/lenses"}}, resources + "/lenses"},
        {"the second key only when the first is absent", {{"ZephleLensesPath", other}}, other},
        {"a first key that is unusable does not lead to the second",
         {{"CorvaneLensesPath", "/nowhere"}, {"ZephleLensesPath", other}},
         resources + "/lenses"},
        {"a first key of another type counts as present",
         {{"CorvaneLensesPath", 3}, {"ZephleLensesPath", other}},
         resources + "/lenses"},
        {"no key", {}, resources + "/lenses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Bundle b = platform::Bundle::fromInfo(c.info, dir.path());
        // Replaces the resources folder that came with the bundle, so that "@bundle" and the
        // fallback both lead into the scratch folder.
        b.resourcesPath = resources;
        EXPECT_EQ(LensStore::builtInFolder(b), c.folder);
    }
    platform::Bundle bare = platform::Bundle::fromInfo({});
    // Without a resources folder there is nothing to fall back to, so the answer is an empty path.
    bare.resourcesPath.reset();
    EXPECT_EQ(LensStore::builtInFolder(bare), QString()) << "a bare build tree has no built-in snippets";
}

} // namespace
