// The snippet expander on the simulated desktop: the user types into the simulated Claude app,
// the expander watches through the desktop's global key monitor, and the paste route erases
// the abbreviation and pastes the snippet. The scene's record shows the posted Backspaces and
// the paste; the box shows what the user would read.
#include "base/snippets/expander.h"
#include "base/foundation/setting.h"
#include "base/paste/chat_apps.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "lens_library.h"
#include "platform/keys.h"
#include "support/paste_rig.h"

#include <gtest/gtest.h>

namespace {

namespace K = platform::MacKey;
namespace Keys = platform::ModifierFlag;

// Claude starts in front, and its pid 4101 is how the tests find its message box and search field.
// The clipboard begins with known text so that a test can tell whether it was put back after a
// paste.
const QByteArray scene = R"({"pasteboard": {"string": "earlier clipboard"}, "apps": [
    {"template": "claude", "pid": 4101, "front": true, "options": {"landing": 0.05, "activation": 0}},
    {"template": "grok", "pid": 4201, "options": {"landing": 0.05, "activation": 0}},
    {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
     "windows": [{"title": "Docs", "frame": [80, 60, 900, 600]}]}]})";

// The helpers below fill this by position, so the order of the fields matters. text holds either
// the characters to type or the bundle id of the app to activate, depending on kind. A bare
// {Step::busyRoute} takes the defaults for the rest.
struct Step {
    enum Kind { type, key, activate, advance, focusSearch, busyRoute } kind;
    QString text = {};
    int code = 0;
    quint64 flags = 0;
    double seconds = 2;
};
Step typed(const QString& text) { return {Step::type, text}; }
Step key(int code, quint64 flags = 0) { return {Step::key, {}, code, flags}; }
Step activate(const QString& bundle) { return {Step::activate, bundle}; }
// The zeros fill code and flags so that the delay lands in the fifth field, seconds.
Step wait(double seconds = 2) { return {Step::advance, {}, 0, 0, seconds}; }

// The members are declared in the order they depend on each other: other needs the desktop in
// bridge, and paster needs both. Destruction runs the other way, so expander goes first, while the
// desktop, the paster and lensesOn that its callbacks use still exist.
struct Rig {
    PasteRig bridge{scene};
    LensLibrary lib;
    OtherApp other{bridge.desktop->workspace(), bridge.desktop->windowList()};
    Paster paster{bridge.deps, &other};
    bool lensesOn = true;
    std::unique_ptr<Expander> expander;

    // Each snippet becomes a Markdown file whose name and heading are the key: "review" gives
    // review.md with "# review" and the text below it. Without an abbreviations file the trigger
    // is a semicolon and that name, as in ";review".
    explicit Rig(const QMap<QString, QString>& snippets, const QByteArray& abbreviations = {})
    {
        other.start();
        for (auto it = snippets.begin(); it != snippets.end(); ++it)
            lib.mine(it.key() + ".md", "# " + it.key().toUtf8() + "\n\n" + it.value().toUtf8() + "\n");
        if (!abbreviations.isEmpty())
            LensLibrary::write(lib.root + "/abbreviations.json", abbreviations);
    }
    // lensesOn is handed over as a function that reads the member at each call, so a test can
    // switch the feature after the expander exists. paste leads to the real Paster with the number
    // of characters to erase and the target's pid. whenTrusted is left unset; the test about
    // missing trust fills it in.
    Expander::Deps deps(bool editionHasLenses = true)
    {
        Expander::Deps d;
        d.monitors = &bridge.desktop->monitors();
        d.workspace = &bridge.desktop->workspace();
        d.privacy = &bridge.desktop->privacy();
        d.defaults = bridge.defaults.get();
        d.lensesOn = [this] { return lensesOn; };
        d.editionHasLenses = editionHasLenses;
        d.promptApps = [defaults = d.defaults] { return ChatApps::promptApps(defaults); };
        d.paste = [this](const QString& text, int deleting, qint64 pid) { paster.paste(text, deleting, pid); };
        d.log = bridge.deps.log;
        return d;
    }
    // The expander is built here and not in the constructor, so that a test can first write files,
    // set defaults or withdraw a permission. The reference stays good as long as the rig keeps
    // this expander.
    Expander& live(bool editionHasLenses = true)
    {
        expander = std::make_unique<Expander>(lib.store(), true, deps(editionHasLenses));
        return *expander;
    }
    // Plays the steps in order. The closing two seconds give the work that is still scheduled,
    // such as the paste and the return of the clipboard, time to finish before the test looks at
    // the result.
    void run(const QList<Step>& steps)
    {
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::type:
                bridge.sim->type(s.text);
                break;
            case Step::key:
                bridge.sim->key(s.code, s.flags);
                break;
            case Step::activate:
                bridge.sim->activate(s.text);
                break;
            case Step::advance:
                bridge.advance(s.seconds);
                break;
            case Step::focusSearch:
                // Moves the accessibility focus to Claude's search field. The app in front stays
                // the same, so only the check on the focused element can stop the snippet.
                bridge.desktop->accessibility().setAttribute(bridge.sim->find(4101, "AXTextField", "Search"),
                                                             "AXFocused", true);
                break;
            case Step::busyRoute:
                // A delivery holds the route: the snippet's paste waits its turn behind it.
                paster.pasteIntoClaude(QStringLiteral("first"));
                break;
            }
        }
        bridge.advance(2);
    }
    // Counts presses only, since each posted key also leaves an "up" line. The fields are the
    // event, the key code and the modifier flags. The user's own Backspace is not in this record:
    // the case that presses it once still expects exactly 7.
    int backspaces() const { return int(bridge.keys().count("down 51 0")); }
    // Key 9 with 1048576 (1 << 20, the Command flag) is Command-V, the paste shortcut.
    int pastes() const { return int(bridge.keys().count("down 9 1048576")); }
    QString box() const { return bridge.boxText(4101); }
};

// Each case types into the Claude app's message box and reads what the box, the record and the
// log say afterwards.
TEST(Expander, TheEventTable)
{
    // The trigger ";review" is seven characters long, which is where the 7 in the rows that use it
    // comes from.
    const QMap<QString, QString> review{{"review", "REVIEWED"}};
    struct Case {
        const char* what;
        QMap<QString, QString> snippets;
        QByteArray abbreviations;
        QList<Step> steps;
        std::optional<QString> box; // none: the app's own Return sent the box's text away
        int backspaces;
        QStringList log = {};
    };
    // One character more than the 32 the buffer keeps, so the buffer can never hold the whole
    // trigger.
    const QString long33(33, u'q');
    // "xre" ends in both "xre" and "re"; the longer one wins and takes 3 Backspaces. ";re" fires
    // as soon as it is complete, so the "view" typed after it stays as text and ";review" is never
    // reached. An Option chord still types its letter, hence ";revxiew", while the Command and
    // Control chords add nothing to the box. In the busy-route row the trigger stays beside the
    // first delivery's text because nothing is erased unless the paste can follow. In the last row
    // the box is empty because the typing went to the search field.
    const Case cases[] = {
        {"letter case does not matter", review, {}, {typed(";Review")}, "REVIEWED", 7},
        {"shift-typed capitals keep the buffer", review, {}, {typed(";REVIEW")}, "REVIEWED", 7},
        {"no word boundary is needed before the trigger", review, {}, {typed("hello;review")}, "helloREVIEWED", 7},
        {"the longer of two triggers that end the buffer wins",
         {{"xre", "LONG"}, {"re", "SHORT"}},
         R"({"xre": "xre", "re": "re"})",
         {typed("xre")},
         "LONG",
         3},
        {"a trigger that begins another fires once it is complete",
         {{"re", "SHORT"}, {"review", "REVIEWED"}},
         {},
         {typed(";re"), wait(), typed("view")},
         "SHORTview",
         3},
        {"Backspace takes the last character off the buffer",
         review,
         {},
         {typed(";revx"), key(K::deleteKey), typed("iew")},
         "REVIEWED",
         7},
        {"Backspace on an empty buffer does nothing", review, {}, {key(K::deleteKey), typed(";review")}, "REVIEWED", 7},
        {"a command chord clears the buffer",
         review,
         {},
         {typed(";rev"), key(K::c, Keys::command), typed("iew")},
         ";review",
         0},
        {"an option chord clears the buffer",
         review,
         {},
         {typed(";rev"), key(K::x, Keys::option), typed("iew")},
         ";revxiew",
         0},
        {"a control chord clears the buffer",
         review,
         {},
         {typed(";rev"), key(K::a, Keys::control), typed("iew")},
         ";review",
         0},
        {"an arrow key clears the buffer", review, {}, {typed(";rev"), key(K::left), typed("iew")}, ";review", 0},
        {"Tab clears the buffer", review, {}, {typed(";rev"), key(K::tab), typed("iew")}, ";review", 0},
        {"Return clears the buffer", review, {}, {typed(";rev"), key(K::returnKey), typed("iew")}, std::nullopt, 0},
        {"a key in another app clears the buffer",
         review,
         {},
         {typed(";rev"), activate("com.apple.Safari"), typed("x"), activate("com.anthropic.claudefordesktop"),
          typed("iew")},
         ";review",
         0},
        {"turning to another app and back without typing keeps it",
         review,
         {},
         {typed(";rev"), activate("com.apple.Safari"), activate("com.anthropic.claudefordesktop"), typed("iew")},
         "REVIEWED",
         7},
        {"a trigger longer than the buffer never expands",
         {{"long", "LONG"}},
         "{\"long\": \"" + long33.toUtf8() + "\"}",
         {typed(long33)},
         long33,
         0},
        {"the app in front changes before the paste's turn",
         review,
         {},
         // The first delivery has pasted and waits to give the clipboard back when the user turns away.
         {{Step::busyRoute}, typed(";review"), wait(0.5), activate("com.apple.Safari")},
         ";reviewfirst",
         0,
         {"snippet: its app isn't in front, nothing typed"}},
        {"the focus is not in the message box",
         review,
         {},
         {{Step::focusSearch}, typed(";review")},
         "",
         0,
         {"snippet: not in the message box (AXTextField / Search), nothing typed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row, so that no buffer, clipboard or log line carries over from the
        // row before.
        Rig r(c.snippets, c.abbreviations);
        r.live();
        // Many rows expect that nothing expands. An expander that was not watching would satisfy
        // them without testing anything, so this has to hold first.
        ASSERT_TRUE(r.expander->watching());
        r.run(c.steps);
        if (c.box) {
            EXPECT_EQ(r.box(), *c.box);
        }
        EXPECT_EQ(r.backspaces(), c.backspaces);
        // Pastes are not counted for rows without Backspaces, because the busy-route row makes one
        // of its own with "first".
        if (c.backspaces > 0) {
            EXPECT_EQ(r.pastes(), 1) << "one paste after the Backspaces";
        }
        for (const QString& line : c.log)
            EXPECT_TRUE(r.bridge.logHas(line)) << line.toStdString() << "\n" << r.bridge.log.join('\n').toStdString();
    }
}

TEST(Expander, TheOrderInTheRecordIsBackspacesThenThePaste)
{
    Rig r({{"sig", "Best, Ann"}});
    r.live();
    r.run({typed("hi ;sig")});
    // ";sig" has four characters, so four complete Backspace presses come before the single paste.
    // The "hi " in front of the trigger is left alone.
    EXPECT_EQ(r.bridge.keys(), QStringList({"down 51 0", "up 51 0", "down 51 0", "up 51 0", "down 51 0", "up 51 0",
                                            "down 51 0", "up 51 0", "down 9 1048576", "up 9 1048576"}));
    EXPECT_EQ(r.box(), "hi Best, Ann");
    EXPECT_EQ(r.bridge.clipboard(), "earlier clipboard") << "the user's clipboard is back";
}

TEST(Expander, TheBufferKeepsTheLast32Characters)
{
    Rig r({{"review", "x"}});
    Expander& e = r.live();
    const QString forty = QStringLiteral("abcdefghij").repeated(4);
    r.run({typed(forty)});
    // Forty characters went in, so the first eight have dropped out and the buffer begins with
    // "ij".
    EXPECT_EQ(e.buffer(), forty.right(32));
    // Characters as a person counts them: a flag is two code points, one character.
    r.run({typed(QStringLiteral("🇫🇷").repeated(33))});
    // One flag takes four UTF-16 units, so the 32 kept here measure 128 in QString::size(). A
    // limit counted in units or code points would keep fewer flags or cut one in half. The 33
    // flags have also pushed out all the letters typed before.
    EXPECT_EQ(e.buffer(), QStringLiteral("🇫🇷").repeated(32));
    r.run({key(K::deleteKey)});
    // Backspace has to take away a whole flag, all four units, or the buffer would end in a broken
    // character.
    EXPECT_EQ(e.buffer(), QStringLiteral("🇫🇷").repeated(31));
}

TEST(Expander, SwitchedOffNothingExpandsAndTheBufferStaysEmpty)
{
    // The two switches work in different places: setEnabled() acts on the expander itself, while
    // lensesOn is read through the function in its Deps. Both are thrown after the watch has
    // begun.
    for (bool feature : {true, false}) {
        SCOPED_TRACE(feature ? "the user's switch off" : "the snippets feature off");
        Rig r({{"review", "REVIEWED"}});
        Expander& e = r.live();
        if (feature)
            e.setEnabled(false);
        else
            r.lensesOn = false;
        r.run({typed(";review")});
        EXPECT_EQ(r.box(), ";review");
        EXPECT_EQ(r.backspaces(), 0);
        // Text typed while switched off must not be kept, or the end of a trigger typed after
        // switching on could complete it.
        EXPECT_TRUE(e.buffer().isEmpty());
    }
}

TEST(Expander, AChangedLibraryCountsAtTheNextKey)
{
    Rig r({{"review", "REVIEWED"}});
    r.live();
    r.run({typed(";rev")});
    // The value in this file is the whole trigger, semicolon included. The buffer already holds
    // ";rev", so the new ";revi" needs just one more key, and the old trigger ";review" could not
    // have fired on it.
    LensLibrary::write(r.lib.root + "/abbreviations.json", R"({"review": ";revi"})");
    // The abbreviations are kept while their file's stamp stays put; a new stamp shows at once.
    r.run({typed("i")});
    EXPECT_EQ(r.box(), "REVIEWED");
}

// A plain Return in a chat app makes the next picture number 1, whatever the snippet switches
// say; nothing else does.
TEST(Expander, APlainReturnInAChatAppRestartsThePictureNumbering)
{
    const Setting<double> at{QStringLiteral("pictures.at"), -1};
    struct Case {
        const char* what;
        QList<Step> steps;
        double before;
        bool reset;
        bool enabled = true;
        bool lensesOn = true;
    };
    // 1'700'000'000 is a numbering in progress and 0 is one that already starts over. The last row
    // therefore expects no log line: there is nothing to reset. The rows with a switch off still
    // expect the reset, so it must not depend on the checks that guard snippets.
    const Case cases[] = {
        {"Return in Claude", {key(K::returnKey)}, 1'700'000'000, true},
        {"Return in the second chat app", {activate("com.anysphere.sand"), key(K::returnKey)}, 1'700'000'000, true},
        {"Return with the snippets switched off", {key(K::returnKey)}, 1'700'000'000, true, false},
        {"Return with the snippets feature off", {key(K::returnKey)}, 1'700'000'000, true, true, false},
        {"Shift-Return", {key(K::returnKey, Keys::shift)}, 1'700'000'000, false},
        {"Return in another app", {activate("com.apple.Safari"), key(K::returnKey)}, 1'700'000'000, false},
        {"a letter", {typed("a")}, 1'700'000'000, false},
        {"Return when the numbering already starts over", {key(K::returnKey)}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r(QMap<QString, QString>{});
        // Stored before the expander is created, so the Return is the only thing in the row that
        // could change it.
        at.set(*r.bridge.defaults, c.before);
        Expander& e = r.live();
        e.setEnabled(c.enabled);
        r.lensesOn = c.lensesOn;
        r.run(c.steps);
        EXPECT_EQ(r.bridge.logHas("pictures: numbering starts over"), c.reset);
        if (c.reset)
            EXPECT_EQ(r.bridge.defaults->object("pictures.at"), QVariant(qint64(0))) << "the integer 0";
        else
            EXPECT_EQ(at.get(*r.bridge.defaults), c.before);
    }
}

TEST(Expander, WhatIsWatchedAndWhen)
{
    {
        SCOPED_TRACE("an edition without snippets watches nothing");
        Rig r({{"review", "REVIEWED"}});
        // A nonzero value gives a Return something to reset. With 0 the log line would be missing
        // even if the keys were being watched.
        Setting<double>{QStringLiteral("pictures.at")}.set(*r.bridge.defaults, 5.0);
        Expander& e = r.live(false);
        EXPECT_FALSE(e.watching());
        r.run({typed(";review"), key(K::returnKey)});
        EXPECT_EQ(r.backspaces(), 0);
        EXPECT_FALSE(r.bridge.logHas("pictures: numbering starts over"));
    }
    {
        SCOPED_TRACE("one that is not live installs nothing and is not the current one");
        Rig r({{"review", "REVIEWED"}});
        // Built directly with false in place of live(), so r.expander stays empty and no other
        // expander on this desktop could handle the keys typed below.
        Expander quiet(r.lib.store(), false, r.deps());
        EXPECT_FALSE(quiet.watching());
        EXPECT_EQ(Expander::current(), nullptr);
        // Trust reflects the system's permission, not the watch, so it is reported even by an
        // expander that installs nothing.
        EXPECT_TRUE(quiet.trusted());
        r.run({typed(";review")});
        EXPECT_EQ(r.backspaces(), 0);
    }
    {
        SCOPED_TRACE("without trust the watch waits for it");
        Rig r({{"review", "REVIEWED"}});
        // The permission has to be withdrawn before the expander is built, because the constructor
        // is what decides between watching at once and waiting.
        r.bridge.sim->grant(platform::sim::Permission::accessibility, false);
        std::function<void()> queued;
        Expander::Deps d = r.deps();
        // Keeps the work instead of running it, so the test chooses the moment at which trust
        // arrives.
        d.whenTrusted = [&queued](std::function<void()> work) { queued = std::move(work); };
        Expander e(r.lib.store(), true, d);
        EXPECT_EQ(Expander::current(), &e);
        EXPECT_FALSE(e.trusted());
        EXPECT_FALSE(e.watching());
        // An assertion and not an expectation, because calling an empty std::function throws.
        ASSERT_TRUE(queued);
        r.bridge.sim->grant(platform::sim::Permission::accessibility, true);
        // Only now does the watch begin, on the same expander, with no need to build it again. The
        // call must come while e is alive.
        queued();
        EXPECT_TRUE(e.trusted());
        EXPECT_TRUE(e.watching());
        r.run({typed(";review")});
        EXPECT_EQ(r.box(), "REVIEWED");
    }
    EXPECT_EQ(Expander::current(), nullptr) << "gone with its expander";
}

} // namespace
