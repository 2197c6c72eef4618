// The first-run welcome's launch decision, what finishing its window stores, its model's
// refresh and requests, and what the window shows in each edition and state.
#include "guard_env.h"

#include "base/guard/access.h"
#include "base/guard/reset_hint.h"
#include "base/guard/welcome.h"
#include "base/guard/welcome_content.h"
#include "base/guard/welcome_model.h"
#include "platform/defaults.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Privacy;
using platform::PrivacyPane;
using platform::sim::Permission;

namespace {

using Opt = std::optional<QString>;

// The welcome over a simulated privacy provider, with a store of its own and the window and
// the persona setup offer counted.
struct WelcomeRig {
    // Declared before permissions, which is built from guard.deps(): members are destroyed in
    // reverse order, so the simulated provider outlives what watches it.
    GuardEnv guard;
    QTemporaryDir dir;
    // Has to follow dir, because members are initialised in declaration order and the path is
    // taken from it. On the way out the store goes first and the directory is removed after it.
    platform::Defaults defaults{"welcome-test", dir.filePath("d.json")};
    std::unique_ptr<Permissions> permissions;
    int shown = 0, closed = 0, offers = 0;
    QStringList log;

    // Each call makes a fresh Env over the same permissions, store and counters. A test plays a
    // relaunch or a newer build by calling this again with the same or another version. The
    // callbacks hold a pointer to the rig, so an Env must not be used once its rig is gone.
    Welcome::Env env(Flavor edition, Opt version)
    {
        // Built on the first call and then kept, so later launches in one test share the same
        // permission state.
        if (!permissions)
            permissions = std::make_unique<Permissions>(guard.deps());
        Welcome::Env e;
        e.permissions = permissions.get();
        e.defaults = &defaults;
        e.edition = edition;
        e.version = std::move(version);
        e.permissionName = [] { return QStringLiteral("Accessibility"); };
        e.log = [this](const QString& line) { log << line; };
        e.offerSetup = [this] { ++offers; };
        e.show = [this] { ++shown; };
        e.close = [this] { ++closed; };
        return e;
    }
    // Reads the key straight from the store instead of asking Welcome, so nullopt here means the
    // key is really absent.
    Opt later() const
    {
        const auto v = defaults.object(Welcome::laterKey);
        return v ? Opt(v->toString()) : std::nullopt;
    }
};

} // namespace

// The expected pair says whether the permissions are logged and whether the window is shown.
// decide() works from plain facts, so the whole table runs without a store or a permission
// provider.
TEST(Welcome, TheLaunchDecisionByEditionPermissionsAndTheStoredLater)
{
    struct Case {
        const char* what;
        Flavor edition;
        bool accessibility, screen;
        // later is the build stored by the "Later" button and version is the running build. With 7
        // stored and 7 running a missing permission no longer opens the window; with 7 stored and
        // 8 running it does.
        Opt later, version;
        Welcome::Decision expected;
    };
    const Opt v7 = QStringLiteral("7"), v8 = QStringLiteral("8");
    const Case cases[] = {
        {"team edition: no capture, nothing logged", Flavor::lumora, false, false, {}, v7, {false, false}},
        {"full edition, nothing granted", Flavor::hobbet, false, false, {}, v7, {true, true}},
        {"public edition, nothing granted", Flavor::mossby, false, false, {}, v7, {true, true}},
        {"both granted", Flavor::hobbet, true, true, {}, v7, {true, false}},
        {"screen missing", Flavor::hobbet, true, false, {}, v7, {true, true}},
        {"accessibility missing", Flavor::mossby, false, true, {}, v7, {true, true}},
        {"later for this build", Flavor::hobbet, false, true, v7, v7, {true, false}},
        {"later for an older build", Flavor::hobbet, false, true, v7, v8, {true, true}},
        {"later compares exactly", Flavor::hobbet, false, false, QStringLiteral("7 "), v7, {true, true}},
        {"both granted, later stale", Flavor::hobbet, true, true, v7, v8, {true, false}},
        // A build without a version is never covered by a "Later": it could not be shown again.
        {"no version, nothing stored", Flavor::hobbet, false, false, {}, {}, {true, true}},
        {"no version, a later stored", Flavor::hobbet, false, false, v7, {}, {true, true}},
    };
    // The row with "7 " guards the exact comparison: trimming the stored text would make it equal
    // to "7" and hide the window.
    for (const Case& c : cases) {
        Welcome::Facts f;
        f.edition = c.edition;
        f.accessibility = c.accessibility;
        f.screen = c.screen;
        f.later = c.later;
        f.version = c.version;
        EXPECT_EQ(Welcome::decide(f), c.expected) << c.what;
    }
}

// Covers the three outcomes of a launch: neither log nor window, a log line alone, and a log line
// with the window. In the first two the setup offer is made at once; in the third it waits.
TEST(Welcome, OfferLogsThePermissionsAndEitherOpensTheWindowOrMakesTheSetupOffer)
{
    {
        WelcomeRig r;
        Welcome::offer(r.env(Flavor::lumora, "7"));
        EXPECT_TRUE(r.log.isEmpty());
        EXPECT_EQ(r.shown, 0);
        EXPECT_EQ(r.offers, 1);
    }
    {
        WelcomeRig r;
        r.guard.grant(Permission::accessibility);
        r.guard.grant(Permission::screen);
        Welcome::offer(r.env(Flavor::hobbet, "7"));
        EXPECT_EQ(r.log, QStringList{"permissions: Accessibility on, screen recording on"});
        EXPECT_EQ(r.shown, 0);
        EXPECT_EQ(r.offers, 1);
    }
    {
        // The check runs first, so a switch turned on since the watcher last looked counts.
        WelcomeRig r;
        // Making the Env also builds the Permissions, so it has to come before the grant. That
        // order makes the grant a change that offer() must find by itself.
        Welcome::Env env = r.env(Flavor::mossby, "7");
        r.guard.grant(Permission::screen);
        Welcome::offer(env);
        EXPECT_EQ(r.log, QStringList{"permissions: Accessibility off, screen recording on"});
        EXPECT_EQ(r.shown, 1);
        EXPECT_EQ(r.offers, 0) << "the offer follows the window's finishing button";
    }
}

// Follows one store through several launches. The window count goes 1, 1, 2, 2 and the offer count
// 1, 2, 2, 3, since an offer comes either from a launch without a window or from the button that
// finishes one.
TEST(Welcome, LaterKeepsItAwayForThatBuildOnlyAndDoneStoresNothing)
{
    WelcomeRig r;
    Welcome::offer(r.env(Flavor::hobbet, "7"));
    ASSERT_EQ(r.shown, 1);
    // false is the "Later" button. It stores the version of the Env it is given, here "7", closes
    // the window and makes the setup offer that the launch held back.
    Welcome::finish(false, r.env(Flavor::hobbet, "7"));
    EXPECT_EQ(r.later(), Opt("7"));
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(r.offers, 1);

    // Relaunch of the same build: logged, no window, the offer at once.
    r.log.clear();
    // The stored "7" equals the running version, so the window stays away even though both
    // permissions are still missing.
    Welcome::offer(r.env(Flavor::hobbet, "7"));
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.offers, 2);
    // The log was cleared just before, so one entry means this launch wrote its permissions line
    // once.
    EXPECT_EQ(r.log.size(), 1);

    // A newer build asks again.
    Welcome::offer(r.env(Flavor::hobbet, "8"));
    // "7" is stored and "8" is running, so the window opens again. The offer count stays at 2
    // because this launch leaves the offer to the finishing button.
    EXPECT_EQ(r.shown, 2);
    EXPECT_EQ(r.offers, 2);

    // "Done" leaves the earlier value alone.
    Welcome::finish(true, r.env(Flavor::hobbet, "8"));
    // The running build is "8" but the store still holds "7". If a permission is missing at a
    // later launch of build 8, the window therefore opens again.
    EXPECT_EQ(r.later(), Opt("7"));
    EXPECT_EQ(r.closed, 2);
    EXPECT_EQ(r.offers, 3);
}

TEST(Welcome, LaterInABuildWithoutAVersionRemovesTheKeyAndTheWelcomeComesBack)
{
    WelcomeRig r;
    // Seeded so that the check below proves a removal. With an empty store the key would be absent
    // whatever finish() did.
    r.defaults.set(Welcome::laterKey, QString("7"));
    Welcome::finish(false, r.env(Flavor::hobbet, std::nullopt));
    EXPECT_FALSE(r.later());
    Welcome::offer(r.env(Flavor::hobbet, std::nullopt));
    EXPECT_EQ(r.shown, 1);
    // Finishing a second time with "Later" still leaves nothing that could match, so the next
    // launch opens the window again and the count reaches 2.
    Welcome::finish(false, r.env(Flavor::hobbet, std::nullopt));
    Welcome::offer(r.env(Flavor::hobbet, std::nullopt));
    EXPECT_EQ(r.shown, 2) << "a \"Later\" never hides the welcome for good";
}

TEST(Welcome, AStoredLaterOfAnotherTypeCountsAsAbsent)
{
    WelcomeRig r;
    // The number 7 turned into text would equal the running version "7" and hide the window. The
    // window opening shows that a stored value of the wrong type is dropped and not converted.
    r.defaults.set(Welcome::laterKey, qint64(7));
    Welcome::offer(r.env(Flavor::hobbet, "7"));
    EXPECT_EQ(r.shown, 1);
}

TEST(WelcomeModel, RefreshesEveryOneAndAHalfSecondsOnlyWhileStarted)
{
    GuardEnv env;
    Permissions permissions(env.deps());
    // The model gets pointers to the provider, the permissions and the scheduler, so it is
    // declared after them and destroyed before them.
    WelcomeModel model({&env.privacy, &permissions, &env.scheduler});
    EXPECT_EQ(model.mic(), 0);
    EXPECT_FALSE(model.running());
    int changes = 0;
    QObject::connect(&model, &WelcomeModel::changed, [&changes] { ++changes; });

    model.start();
    EXPECT_EQ(changes, 1) << "start refreshes at once";
    EXPECT_TRUE(model.running());
    // These changes come after the refresh made by start(), so the model can learn of them only
    // through the next timed one.
    env.privacy.setStatus(Permission::microphone, 3);
    env.grant(Permission::accessibility);
    env.grant(Permission::screen);
    // 1499 ms and then 1 ms more pin the interval from both sides: a shorter period would fail the
    // checks just below, a longer one those after the next advance.
    env.scheduler.advance(1499);
    EXPECT_EQ(model.mic(), 0);
    // Still false although the grant was made above, because nothing has run the permission check
    // since.
    EXPECT_FALSE(permissions.accessibility());
    EXPECT_FALSE(model.allNeeded());
    env.scheduler.advance(1);
    EXPECT_EQ(model.mic(), 3);
    EXPECT_TRUE(permissions.accessibility()) << "each refresh runs the permission check";
    EXPECT_TRUE(model.allNeeded());
    EXPECT_EQ(changes, 2);
    env.scheduler.advance(1500);
    EXPECT_EQ(changes, 3) << "announced even when nothing changed";

    model.stop();
    EXPECT_FALSE(model.running());
    // Four whole intervals pass without an announcement, so stop() must cancel the pending refresh
    // as well as clear the running state.
    env.scheduler.advance(6000);
    EXPECT_EQ(changes, 3);
}

TEST(WelcomeModel, AllNeededIgnoresTheMicrophoneAndSpeech)
{
    GuardEnv env;
    env.privacy.setStatus(Permission::microphone, 3);
    env.privacy.setStatus(Permission::speech, 3);
    env.grant(Permission::accessibility);
    Permissions permissions(env.deps());
    WelcomeModel model({&env.privacy, &permissions, &env.scheduler});
    EXPECT_FALSE(model.allNeeded());
    env.grant(Permission::screen);
    // The microphone leaves 3 in the same step in which the screen is granted. allNeeded() turning
    // true is then due to the screen, and the microphone does not hold it back.
    env.privacy.setStatus(Permission::microphone, 2);
    // The model was not started in this test, so no refresh of its own takes the grant in. The
    // check is run by hand, and allNeeded() answers from the permissions as they are when it is
    // called.
    permissions.check();
    EXPECT_TRUE(model.allNeeded());
}

// macOS shows its permission question once; after an answer, a further request brings up nothing.
// Status 0 therefore leads to a request, and 1, 2 and 3 to the settings pane, where the user can
// still change the switch.
TEST(WelcomeModel, AsksWhenNeverAskedAndOtherwiseOpensThePane)
{
    struct Case {
        int status;
        bool asks;
    };
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        // A new environment for each status, because the provider records requests and opened
        // panes and would carry them into the next round.
        GuardEnv env;
        env.privacy.setStatus(Permission::microphone, c.status);
        env.privacy.setStatus(Permission::speech, c.status);
        Permissions permissions(env.deps());
        WelcomeModel model({&env.privacy, &permissions, &env.scheduler});
        model.askMic();
        model.askSpeech();
        if (c.asks) {
            // The lists are compared in order, so this also checks that each button asks for its
            // own permission: microphone first, speech second.
            EXPECT_EQ(env.privacy.requests(), (QStringList{"microphone", "speech"})) << c.status;
            EXPECT_TRUE(env.privacy.openedPanes().isEmpty()) << c.status;
        } else {
            EXPECT_TRUE(env.privacy.requests().isEmpty()) << c.status;
            EXPECT_EQ(env.privacy.openedPanes(), (QStringList{Privacy::paneURL(PrivacyPane::microphone),
                                                              Privacy::paneURL(PrivacyPane::speechRecognition)}))
                << c.status;
        }
    }
}

// of() turns a set of facts into the complete texts and rows, so each variant is tested by
// changing a fact and calling it again, without opening a window.
TEST(WelcomeContent, RowsFooterAndFinishingButtonByEdition)
{
    WelcomeContent::Facts f;
    f.appName = "Zephle";
    f.persona = "Juno";
    f.permissionName = "Accessibility";

    f.edition = Flavor::mossby;
    WelcomeContent pub = WelcomeContent::of(f);
    EXPECT_EQ(pub.title, "Welcome to Zephle");
    ASSERT_EQ(pub.rows.size(), 2) << "no microphone row in the public edition";
    EXPECT_EQ(pub.rows[0].kind, WelcomeRow::Kind::accessibility);
    EXPECT_EQ(pub.rows[0].why, "For the highlight keys and pasting pictures into Claude.");
    // Row positions depend on the edition: index 1 is the screen row here and the microphone row
    // in the other two editions, where the screen moves to index 2.
    EXPECT_EQ(pub.rows[1].kind, WelcomeRow::Kind::screen);
    EXPECT_TRUE(pub.rows[1].why.startsWith("For Highlight. macOS will ask you to quit and reopen Zephle"));
    EXPECT_FALSE(pub.footer);

    for (Flavor edition : {Flavor(Flavor::hobbet), Flavor(Flavor::lumora)}) {
        f.edition = edition;
        const WelcomeContent c = WelcomeContent::of(f);
        ASSERT_EQ(c.rows.size(), 3);
        EXPECT_EQ(c.rows[1].kind, WelcomeRow::Kind::microphone);
        EXPECT_EQ(c.rows[1].title, "Microphone and Speech Recognition");
        EXPECT_EQ(c.rows[1].why, "To talk to Juno on this Mac. Your voice stays on the Mac.");
        // An optional row does not count toward allNeeded, so the button can read "Done" while the
        // microphone is still off.
        EXPECT_TRUE(c.rows[1].optional);
        EXPECT_FALSE(c.rows[1].hint);
        EXPECT_EQ(c.rows[0].why, "For the screenshot keys, pasting into Claude, snippets and Claude Commands.");
        EXPECT_EQ(c.rows[2].why,
                  "For screenshots. macOS will ask you to quit and reopen Zephle after; this window comes back.");
        EXPECT_EQ(c.footer, Opt("Location, Calendar and Mail are asked for only when you turn on what uses them."));
    }
    // The loop above left the edition at lumora, so it is set again before the hints are checked.
    f.edition = Flavor::hobbet;
    const WelcomeContent full = WelcomeContent::of(f);
    // The expected hints contain a real minus sign and curly quotes; plain ASCII characters in the
    // text would fail the comparison.
    EXPECT_EQ(full.rows[0].hint, Opt("Already on there? After an update macOS can keep the old copy's switch: remove "
                                     "Zephle with \u2212 and add it back with +, then reopen Zephle."));
    EXPECT_EQ(full.rows[2].hint, Opt("When you take a screenshot, macOS may also ask to let Zephle \u201Cbypass the "
                                     "system private window picker\u201D. Choose Allow."));
    EXPECT_EQ(full.rows[2].title, "Screen & System Audio Recording");
}

TEST(WelcomeContent, WithoutSettingsPanesTheTextsNameTheSessionAndWhatX11CannotGive)
{
    WelcomeContent::Facts f;
    f.edition = Flavor::hobbet;
    f.appName = "Zephle";
    f.persona = "Juno";
    f.permissionName = "Accessibility";
    f.settingsPanes = false;
    f.mic = f.speech = platform::AuthStatus::authorized;
    // Joins the window's title, intro, footer and row texts into one string, so the search for
    // macOS wording at the end covers the rows and their buttons too.
    const auto texts = [](const WelcomeContent& c) {
        QStringList out{c.title, c.intro, c.footer.value_or(QString())};
        for (const WelcomeRow& r : c.rows)
            out << r.title << r.why << r.hint.value_or(QString()) << r.button;
        return out.join(u'\n');
    };

    // An X11 session: everything granted at once, nothing to ask for; what X11 does not give.
    f.accessibility = f.screen = true;
    // Kept until the end of the test, where its texts are searched together with those of the case
    // without a display.
    const WelcomeContent x11 = WelcomeContent::of(f);
    EXPECT_TRUE(x11.allNeeded);
    EXPECT_EQ(x11.finishLabel, "Done");
    EXPECT_TRUE(x11.intro.startsWith("This X11 session lets every app read the screen and watch and type keys"));
    ASSERT_EQ(x11.rows.size(), 3);
    EXPECT_EQ(x11.rows[0].title, "Keys and pasting");
    EXPECT_TRUE(x11.rows[0].why.endsWith("The desktop's accessibility shows other apps' controls, so a paste finds "
                                         "the chat app's message box."));
    EXPECT_EQ(x11.rows[2].why, "For screenshots. X11 lets every app read the screen.");
    EXPECT_EQ(x11.footer, Opt("Location and Calendar are not there on Linux, and Mail cannot be reached."));

    // No display: nothing granted, and nothing to press that could change it.
    f.accessibility = f.screen = false;
    // With settings panes, this flag together with missing permissions brings up the reopen links
    // and the reset hint. It is set here to show that neither appears when there is no pane the
    // user could have been sent to.
    f.sentToSettings = true;
    const WelcomeContent none = WelcomeContent::of(f);
    EXPECT_FALSE(none.allNeeded);
    EXPECT_EQ(none.finishLabel, "Later");
    EXPECT_TRUE(none.intro.contains("need an X11 session, which you pick when you log in"));
    EXPECT_FALSE(none.resetHint);
    for (const WelcomeRow& r : none.rows) {
        EXPECT_TRUE(r.button.isEmpty()) << qPrintable(r.title);
        EXPECT_FALSE(r.reopenLink) << qPrintable(r.title);
        // The microphone row is skipped: the X11 hint belongs to the two needed rows,
        // accessibility and screen.
        if (!r.optional) {
            EXPECT_EQ(r.hint, Opt("Needs an X11 session: Wayland keeps the screen and other apps' keys from every "
                                  "app, and nothing switches that on."));
        }
    }
    // The search is case-sensitive and matches parts of words. "Open" catches a button label that
    // begins with it, while "reopen" in running text would pass.
    for (const WelcomeContent& c : {x11, none})
        for (const char* mac : {"macOS", "System Settings", "Mac", "Open"})
            EXPECT_FALSE(texts(c).contains(QString::fromLatin1(mac))) << mac << "\n" << qPrintable(texts(c));
}

// Walks the window through the states a user can go through, from nothing granted to everything
// on, and checks symbols, links, hints and the finishing button together for each state.
TEST(WelcomeContent, StatesOfTheRowsTheResetHintAndTheFinishingButton)
{
    struct Case {
        const char* what;
        bool accessibility, screen, sent;
        // The microphone row stands for two permissions and gets its check mark when both are 3.
        // With microphone 3 and speech 0 it keeps the dashed circle.
        int mic, speech;
        // Per row (accessibility, microphone, screen): the symbol, and the relaunch link.
        QStringList symbols;
        QList<bool> links;
        // Tied to accessibility alone. After the trip to the settings it is true while
        // accessibility is missing; once that has arrived it is false, although the screen row
        // still shows its reopen link.
        bool resetHint;
        QString finish;
    };
    // A row not yet done shows a dashed circle if it is the optional one and a plain ring if it is
    // needed.
    const QString check = "checkmark.circle.fill", dashed = "circle.dashed", ring = "circle";
    const Case cases[] = {
        {"nothing granted", false, false, false, 0, 0, {ring, dashed, ring}, {false, false, false}, false, "Later"},
        {"sent to settings", false, false, true, 0, 0, {ring, dashed, ring}, {true, false, true}, true, "Later"},
        {"accessibility arrived", true, false, true, 0, 0, {check, dashed, ring}, {false, false, true}, false, "Later"},
        {"both on, microphone unasked",
         true,
         true,
         true,
         0,
         0,
         {check, dashed, check},
         {false, false, false},
         false,
         "Done"},
        {"microphone without speech",
         true,
         true,
         false,
         3,
         0,
         {check, dashed, check},
         {false, false, false},
         false,
         "Done"},
        {"all on", true, true, false, 3, 3, {check, check, check}, {false, false, false}, false, "Done"},
    };
    for (const Case& c : cases) {
        WelcomeContent::Facts f;
        f.edition = Flavor::hobbet;
        f.appName = "Zephle";
        f.accessibility = c.accessibility;
        f.screen = c.screen;
        f.sentToSettings = c.sent;
        f.mic = c.mic;
        f.speech = c.speech;
        const WelcomeContent content = WelcomeContent::of(f);
        ASSERT_EQ(content.rows.size(), 3) << c.what;
        for (int i = 0; i < 3; ++i) {
            const WelcomeRow& r = content.rows[i];
            EXPECT_EQ(r.symbol(), c.symbols[i]) << c.what << " row " << i;
            EXPECT_EQ(r.reopenLink, c.links[i]) << c.what << " row " << i;
            // A granted row shows no advice.
            EXPECT_EQ(r.hint.has_value(), !r.done && i != 1) << c.what << " row " << i;
        }
        EXPECT_EQ(content.resetHint, c.resetHint) << c.what;
        EXPECT_EQ(content.finishLabel, c.finish) << c.what;
        // Checks both directions: "Done" appears exactly when both needed permissions are on, and
        // "Later" in every other row of the table.
        EXPECT_EQ(content.allNeeded, c.finish == "Done") << c.what;
    }
}

TEST(ResetHint, TextsAndTheCopyReplacingTheWholePasteboard)
{
    EXPECT_EQ(ResetHint::explanation("Mossby"),
              "Switch on, but still not working? macOS is holding an old switch from an earlier Mossby. Reset it in "
              "Terminal, then reopen and turn Mossby on again:");
    EXPECT_EQ(ResetHint::reopenLabel("Mossby"), "Reopen Mossby");

    platform::MemoryPasteboard board;
    // One item with two representations. If copy() only replaced the text, the picture would stay
    // on the board and an app that prefers images would paste it instead of the command.
    board.writeItems({{{platform::PasteboardType::png, QByteArray("png")},
                       {platform::PasteboardType::string, QByteArray("earlier")}}});
    // The bundle identifier limits the reset to this one app; tccutil without it would reset the
    // Accessibility switch of every app.
    const QString command = Permissions::resetCommandFor(QStringLiteral("com.corvane.mossby"), Flavor::mossby);
    EXPECT_EQ(command, "tccutil reset Accessibility com.corvane.mossby");
    ResetHint::copy(board, command);
    ASSERT_EQ(board.items().size(), 1);
    // The type list must hold the string alone, which proves that the earlier picture is gone as
    // well as the earlier text.
    EXPECT_EQ(board.types(), QStringList{platform::PasteboardType::string});
    EXPECT_EQ(board.string(), Opt(command));
}

TEST(WelcomeContent, WithTheDesktopsAccessibilityOffTheKeysRowGivesTheCommandToCopy)
{
    WelcomeContent::Facts f;
    f.appName = "Zephle";
    f.persona = "Juno";
    f.permissionName = "Accessibility";
    f.edition = Flavor::hobbet;
    f.settingsPanes = false;
    f.screen = true; // an X11 session
    f.accessibility = false;
    // Taken before the command is filled in, so the two results differ in that one fact.
    const WelcomeContent without = WelcomeContent::of(f);
    EXPECT_FALSE(without.trustCommand) << "no command known: the session's own hint";
    f.trustCommand = "gsettings set org.gnome.desktop.interface toolkit-accessibility true";
    const WelcomeContent c = WelcomeContent::of(f);
    // The command is passed on to the window only while accessibility is off, since the row needs
    // it for its button and its hint.
    EXPECT_EQ(c.trustCommand, f.trustCommand);
    EXPECT_EQ(c.rows[0].button, "Copy Command");
    // The hint quotes the whole command, so the user can also type it by hand. It ends with
    // reopening the app, the step that follows the switch.
    EXPECT_EQ(c.rows[0].hint, Opt("This is the desktop's accessibility switch, for every app at once. Turn it on "
                                  "with \u201Cgsettings set org.gnome.desktop.interface toolkit-accessibility "
                                  "true\u201D in a terminal, then reopen Zephle."));
    EXPECT_TRUE(c.intro.contains("also needs the desktop's accessibility switched on"));
    // The screen is already granted here, so accessibility alone holds the window at unfinished.
    EXPECT_FALSE(c.allNeeded);
    EXPECT_FALSE(c.resetHint);
    // Switched on, the row is done and has nothing to copy.
    f.accessibility = true;
    // f.trustCommand is still set at this point, so the command disappears because the permission
    // is on and not because it is unknown.
    EXPECT_FALSE(WelcomeContent::of(f).trustCommand);
    EXPECT_TRUE(WelcomeContent::of(f).rows[0].done);
}

// A Wayland session: other apps' controls come over the desktop's accessibility as on X11, and
// the window says that no app is given the keys typed in another, so snippets are picked from
// the menu; accessibility switched off gives the command to copy, as on X11.
TEST(WelcomeContent, OnWaylandItSaysSnippetsComeFromTheMenu)
{
    WelcomeContent::Facts f;
    f.appName = "Zephle";
    f.persona = "Juno";
    f.permissionName = "Accessibility";
    f.edition = Flavor::hobbet;
    f.settingsPanes = false;
    // Separates this session from the X11 one above, which also has no settings panes; the intro
    // and the hints are chosen by it.
    f.wayland = true;
    f.accessibility = true;
    f.screen = true; // through the desktop's screenshot portal
    f.trustCommand = "gsettings set org.gnome.desktop.interface toolkit-accessibility true";
    const WelcomeContent on = WelcomeContent::of(f);
    EXPECT_TRUE(on.intro.startsWith("On this Wayland session Zephle reads other apps' controls"));
    EXPECT_TRUE(on.intro.contains("Wayland gives no app the keys typed in another, so typing ;name does not expand "
                                  "a snippet: pick one from the Snippets menu, which pastes it."));
    EXPECT_FALSE(on.intro.contains("X11 session lets"));
    ASSERT_FALSE(on.rows.isEmpty());
    EXPECT_TRUE(on.rows[0].done);
    // Unlike the macOS rows, where a granted row has no hint, this one is done and still carries
    // one: the limit on typed snippets comes from the session, and no switch lifts it.
    EXPECT_EQ(on.rows[0].hint, Opt("Snippets typed as ;name need an X11 session: Wayland gives no app the keys typed "
                                   "in another. The Snippets menu still pastes them."));
    EXPECT_FALSE(on.trustCommand);
    // Taken as the last row, so the check does not depend on how many rows stand before it.
    EXPECT_EQ(on.rows.last().why, "For screenshots. On Wayland they come through the desktop's screenshot portal.");

    f.accessibility = false;
    const WelcomeContent off = WelcomeContent::of(f);
    EXPECT_EQ(off.trustCommand, f.trustCommand);
    EXPECT_EQ(off.rows[0].button, "Copy Command");
    EXPECT_TRUE(off.rows[0].hint->contains(*f.trustCommand));
    // The sentence about snippets stays in the intro with accessibility off, because turning the
    // switch on would not change it.
    EXPECT_TRUE(off.intro.contains("so typing ;name does not expand a snippet"));
}

TEST(WelcomeModel, WhereTheDesktopTellsOfChangesNothingPollsAndEachChangeIsSeenAtOnce)
{
    // The permissions watcher, the trust gate and the Welcome's model all follow the desktop's
    // word: no timer is left running, and a switch reaches each of them before set() returns.
    GuardEnv env;
    // Set before the three followers are built, so that none of them starts out with a timer. The
    // pending count of 0 further down depends on it.
    env.privacy.setTellsChanges(true);
    Permissions permissions(env.deps());
    WelcomeModel model({&env.privacy, &permissions, &env.scheduler});
    TrustGate gate(env.privacy, env.scheduler);
    int changes = 0;
    QObject::connect(&model, &WelcomeModel::changed, [&changes] { ++changes; });
    QStringList ran;
    // Accessibility is not granted yet, so the callback is held and the gate reports that it is
    // waiting.
    gate.whenTrusted([&ran] { ran << "expander"; });
    model.start();
    EXPECT_TRUE(model.running());
    EXPECT_FALSE(model.polling());
    EXPECT_FALSE(permissions.polling());
    EXPECT_TRUE(gate.waiting());
    EXPECT_EQ(env.scheduler.pending(), 0u) << "no poll of any of the three";
    EXPECT_EQ(changes, 1);

    // The steps build on each other, so each row lists the state after the earlier ones too. The
    // granted screen does not release the callback; accessibility does, and withdrawing it again
    // leaves the list at one entry.
    const struct {
        const char* what;
        Permission permission;
        bool on;
        bool accessibility, screen;
        QStringList ran;
    } steps[] = {
        {"screen recording granted", Permission::screen, true, false, true, {}},
        {"accessibility granted", Permission::accessibility, true, true, true, {"expander"}},
        {"accessibility withdrawn", Permission::accessibility, false, false, true, {"expander"}},
    };
    for (const auto& s : steps) {
        const int before = changes;
        env.grant(s.permission, s.on);
        // No check() is called and the clock is not advanced between the grant and this line, so
        // the new value must have arrived during grant() itself.
        EXPECT_EQ(permissions.accessibility(), s.accessibility) << s.what;
        EXPECT_EQ(permissions.screen(), s.screen) << s.what;
        EXPECT_EQ(ran, s.ran) << s.what;
        // Asks for more than before and not for exactly one more, because a single switch may be
        // announced more than once.
        EXPECT_GT(changes, before) << s.what << ": the open window redraws";
        EXPECT_EQ(env.scheduler.pending(), 0u) << s.what;
    }
    // Accessibility is off again after the last step, yet the gate does not go back to waiting:
    // its callback has already run.
    EXPECT_FALSE(gate.waiting());

    // Hidden, the window is left alone.
    model.stop();
    const int hidden = changes;
    env.grant(Permission::accessibility);
    // stop() silences the model alone. The permissions go on following the desktop, as the next
    // line shows, so they are up to date when the window is opened again.
    EXPECT_EQ(changes, hidden);
    EXPECT_TRUE(permissions.accessibility());
}
