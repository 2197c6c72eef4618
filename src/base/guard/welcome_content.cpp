/*
 * Turns one reading of the permissions, edition and names into the finished texts and rows of the
 * Welcome window. `of` chooses between two builders: its own body where the user grants access in
 * System Settings, and `withoutPanes` where the session decides. Both add their rows in the same
 * order, leave the microphone row out of editions without voice, and count only accessibility and
 * screen towards `allNeeded`. Nothing is kept between calls, so a changed permission shows only
 * once the caller builds again from fresh `Facts`.
 */
#include "base/guard/welcome_content.h"

#include "base/shell/edition_features.h"
#include "platform/privacy.h"

QString WelcomeRow::symbol() const
{
    // `done` is tested before `optional`, so a granted microphone row gets the filled checkmark
    // and not the dashed circle.
    if (done)
        return QStringLiteral("checkmark.circle.fill");
    return optional ? QStringLiteral("circle.dashed") : QStringLiteral("circle");
}

namespace {

// A desktop without System Settings: the session is the one switch, and what X11 does not
// give (a look inside other apps' windows) is said where it matters.
WelcomeContent withoutPanes(const WelcomeContent::Facts& f)
{
    const bool publicEdition = f.edition == Flavor::mossby;
    const QString& app = f.appName;
    const QString x11Needed = QStringLiteral("Needs an X11 session: Wayland keeps the screen and other apps' keys "
                                             "from every app, and nothing switches that on.");

    WelcomeContent c;
    c.title = QStringLiteral("Welcome to ") + app;
    // The microphone is left out on purpose: its row is optional, so leaving it off still lets the
    // button say "Done".
    c.allNeeded = f.accessibility && f.screen;
    // The intro may be assigned up to three times and the last one that applies wins: this choice
    // first, then the accessibility switch text, then the Wayland text. The order of the three
    // blocks therefore matters.
    c.intro = c.allNeeded
                  ? QStringLiteral("This X11 session lets every app read the screen and watch and type keys, so ") + app
                        + QStringLiteral(" can see what you point at and paste into Claude for you with nothing to "
                                         "switch on. You press Enter; it never types for you.")
                  : QStringLiteral("This session gives no app the screen or the keys: screenshots, pasting into "
                                   "Claude and snippets need an X11 session, which you pick when you log in. You "
                                   "press Enter; it never types for you.");
    // X11 without the desktop's accessibility: the keys and the screen are there, other apps'
    // controls are not (no message box to find, no menus to press) until it is switched on.
    const bool switchOff = (f.screen || f.wayland) && !f.accessibility && f.trustCommand;
    // With `wayland` true, `accessibility` false and a `trustCommand` given, `switchOff` is true,
    // yet the Wayland block below replaces this intro. The accessibility row still offers the
    // command, because it tests `switchOff` itself.
    if (switchOff)
        c.intro = QStringLiteral("This X11 session lets every app read the screen and type keys; to find Claude's "
                                 "message box and press its menus, ")
                  + app
                  + QStringLiteral(" also needs the desktop's accessibility switched on. You press Enter; it never "
                                   "types for you.");
    if (f.wayland)
        c.intro = QStringLiteral("On this Wayland session ") + app
                  + QStringLiteral(" reads other apps' controls through the desktop's accessibility. Wayland gives no "
                                   "app the keys typed in another, so typing ;name does not expand a snippet: pick one "
                                   "from the Snippets menu, which pastes it. You press Enter; it never types for you.");
    c.finishLabel = c.allNeeded ? QStringLiteral("Done") : QStringLiteral("Later");

    WelcomeRow keys;
    keys.kind = WelcomeRow::Kind::accessibility;
    keys.title = QStringLiteral("Keys and pasting");
    keys.why = publicEdition ? QStringLiteral("For the highlight keys and pasting pictures into Claude.")
                             : QStringLiteral("For the screenshot keys, pasting into Claude, snippets and Claude "
                                              "Commands.");
    // Three cases: granted, which lengthens `why`; off but with a command that switches it on; and
    // off with no such command, where an X11 session is the only advice left.
    if (f.accessibility) {
        keys.why += QStringLiteral(" The desktop's accessibility shows other apps' controls, so a paste finds the "
                                   "chat app's message box.");
    } else if (switchOff) {
        // Reading `*f.trustCommand` needs no check here, because `switchOff` is true only when the
        // command is present.
        keys.hint = QStringLiteral("This is the desktop's accessibility switch, for every app at once. Turn it on "
                                   "with \u201C")
                    + *f.trustCommand + QStringLiteral("\u201D in a terminal, then reopen ") + app + u'.';
        keys.button = QStringLiteral("Copy Command");
        // Handed on together with the button label, so the view has a command to copy exactly when
        // this row offers "Copy Command".
        c.trustCommand = f.trustCommand;
    } else {
        keys.hint = x11Needed;
    }
    // Runs after the three cases because it replaces the general X11 hint with the narrower one
    // about snippets. `switchOff` is excluded so that the hint holding the command is not
    // overwritten.
    if (f.wayland && !switchOff)
        keys.hint
            = QStringLiteral("Snippets typed as ;name need an X11 session: Wayland gives no app the keys typed in "
                             "another. The Snippets menu still pastes them.");
    keys.done = f.accessibility;
    c.rows << keys;

    if (editionOffers(f.edition, Feature::voice)) {
        WelcomeRow mic;
        mic.kind = WelcomeRow::Kind::microphone;
        mic.title = QStringLiteral("Microphone");
        mic.why = QStringLiteral("To talk to ") + f.persona
                  + QStringLiteral(" on this computer. Linux asks no app to be let in to the microphone; your "
                                   "voice stays on this computer.");
        mic.optional = true;
        // Both statuses must be authorised: with the microphone allowed and speech still
        // undecided, the row stays open.
        mic.done = f.mic == platform::AuthStatus::authorized && f.speech == platform::AuthStatus::authorized;
        c.rows << mic;
    }

    WelcomeRow screen;
    screen.kind = WelcomeRow::Kind::screen;
    screen.title = QStringLiteral("Screen");
    screen.why = publicEdition ? QStringLiteral("For Highlight.") : QStringLiteral("For screenshots.");
    // `why` grows only when the screen can be read, and Wayland is tested first because the X11
    // sentence would be untrue there. Without the screen, the row gets the hint instead.
    if (f.screen && f.wayland)
        screen.why += QStringLiteral(" On Wayland they come through the desktop's screenshot portal.");
    else if (f.screen)
        screen.why += QStringLiteral(" X11 lets every app read the screen.");
    else
        screen.hint = x11Needed;
    screen.done = f.screen;
    c.rows << screen;

    // Left unset for an edition without chat, so the view can tell "no footer" from an empty text.
    if (editionOffers(f.edition, Feature::chat))
        c.footer = QStringLiteral("Location and Calendar are not there on Linux, and Mail cannot be reached.");
    return c;
}

} // namespace

WelcomeContent WelcomeContent::of(const Facts& f)
{
    // Everything below speaks of macOS and its settings panes, so the other platforms have to
    // leave here.
    if (!f.settingsPanes)
        return withoutPanes(f);
    const bool publicEdition = f.edition == Flavor::mossby;
    const QString& app = f.appName;

    WelcomeContent c;
    c.title = QStringLiteral("Welcome to ") + app;
    c.intro = QStringLiteral("A few switches in macOS, so it can see what you point at and paste into Claude for you. "
                             "You press Enter; it never types for you.");
    c.allNeeded = f.accessibility && f.screen;
    c.finishLabel = c.allNeeded ? QStringLiteral("Done") : QStringLiteral("Later");

    // A required row that is off gets the relaunch link once the user has been to System
    // Settings; an optional one never does.
    const auto finished = [&f](WelcomeRow r) {
        if (r.done)
            r.hint.reset();
        r.reopenLink = !r.done && !r.optional && f.sentToSettings;
        return r;
    };

    WelcomeRow access;
    access.kind = WelcomeRow::Kind::accessibility;
    access.title = f.permissionName;
    access.why = publicEdition ? QStringLiteral("For the highlight keys and pasting pictures into Claude.")
                               : QStringLiteral("For the screenshot keys, pasting into Claude, snippets and Claude "
                                                "Commands.");
    // Covers the case where the switch looks on in System Settings while the permission still
    // reads as off. `finished` drops the text once access is granted.
    access.hint = QStringLiteral("Already on there? After an update macOS can keep the old copy's switch: remove ")
                  + app + QStringLiteral(" with \u2212 and add it back with +, then reopen ") + app + u'.';
    access.button = QStringLiteral("Open");
    access.done = f.accessibility;
    c.rows << finished(access);
    // The same condition that gives the accessibility row its reopen link, since that row is never
    // optional: still off after a visit to System Settings. The two therefore appear and vanish
    // together.
    c.resetHint = !f.accessibility && f.sentToSettings;

    if (editionOffers(f.edition, Feature::voice)) {
        WelcomeRow mic;
        mic.kind = WelcomeRow::Kind::microphone;
        mic.title = QStringLiteral("Microphone and Speech Recognition");
        mic.why
            = QStringLiteral("To talk to ") + f.persona + QStringLiteral(" on this Mac. Your voice stays on the Mac.");
        mic.button = QStringLiteral("Allow");
        // Must be set before `finished` runs: it is what keeps the reopen link off this row, even
        // after a visit to System Settings.
        mic.optional = true;
        // One row stands for two permissions, so a single refusal keeps it open and its "Allow"
        // button in use.
        mic.done = f.mic == platform::AuthStatus::authorized && f.speech == platform::AuthStatus::authorized;
        c.rows << finished(mic);
    }

    WelcomeRow screen;
    screen.kind = WelcomeRow::Kind::screen;
    screen.title = QStringLiteral("Screen & System Audio Recording");
    // The parentheses make the edition choose only the first sentence; the notice about quitting
    // and reopening follows in both editions.
    screen.why = (publicEdition ? QStringLiteral("For Highlight.") : QStringLiteral("For screenshots."))
                 + QStringLiteral(" macOS will ask you to quit and reopen ") + app
                 + QStringLiteral(" after; this window comes back.");
    screen.hint = QStringLiteral("When you take a screenshot, macOS may also ask to let ") + app
                  + QStringLiteral(" \u201Cbypass the system private window picker\u201D. Choose Allow.");
    screen.button = QStringLiteral("Open");
    screen.done = f.screen;
    c.rows << finished(screen);

    if (editionOffers(f.edition, Feature::chat))
        c.footer = QStringLiteral("Location, Calendar and Mail are asked for only when you turn on what uses them.");
    return c;
}
