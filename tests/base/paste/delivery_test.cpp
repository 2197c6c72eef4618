// Delivering text and pictures on the simulated desktop: which app is reached, what is typed,
// the log and notices the user gets, and that the user's clipboard comes back.
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "support/paste_rig.h"

namespace {

// The defaults make the smooth case: Claude running, in front and trusted. A case names just the
// fields that differ, as in {.sheet = true, .latency = "0.05"}. Designated initializers must
// follow declaration order, so moving a field here can stop cases from compiling.
struct Scene {
    bool claude = true;
    // Counts only while claude is true. With Claude absent, json() puts Safari in front whatever
    // this says, so {.claude = false} needs no second field.
    bool claudeFront = true;
    bool grok = false;
    bool trusted = true;
    // Decides what the permission is called in the log: with 14 the cases expect "Accessibility",
    // with 27 "Device Control and Data Access".
    int major = 14;
    // A piece of JSON pasted in unquoted, hence a string here: "0.05" becomes a number of seconds,
    // while "\"never\"" becomes the JSON string that stands for text which doesn't land.
    const char* landing = "0.05";
    // Kept apart from landing so that a label can fail to land while the picture after it still
    // does.
    const char* pictureLanding = "0.2";
    // The "Claude in front after 300ms" log lines come from this value. It is also long enough to
    // bring out the notice that a delivery is under way, so changing it shifts both expectations.
    const char* activation = "0.3";
    bool sheet = false;
    bool panes = true;         // false: trust is a switch the person types, as on Linux
    bool insertText = true;    // the app's boxes take text through the accessibility interface
    const char* latency = "0"; // seconds each of the Claude app's accessibility answers takes

    // Builds the description of the desktop that PasteRig starts from. Safari is listed in every
    // scene, and is in front exactly when Claude isn't, so one app has the front in each scene.
    QByteArray json() const
    {
        QStringList apps;
        // The five values go in through one arg() call, which fills the markers in a single pass.
        // The options object is then placed whole into the Claude and Grok entries.
        const QString options
            = QStringLiteral(
                  R"({"landing": %1, "pictureLanding": %2, "activation": %3, "sheet": %4, "insertText": %5})")
                  .arg(QLatin1String(landing), QLatin1String(pictureLanding), QLatin1String(activation),
                       sheet ? "true" : "false", insertText ? "true" : "false");
        if (claude)
            apps << QStringLiteral(R"({"template": "claude", "pid": 4101, "front": %1, "latency": %3, "options": %2})")
                        .arg(claudeFront ? "true" : "false", options, QLatin1String(latency));
        if (grok)
            apps << QStringLiteral(R"({"template": "grok", "pid": 4201, "options": %1})").arg(options);
        apps << QStringLiteral(R"({"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
                                   "front": %1, "options": {"activation": 0}})")
                    .arg(claude && claudeFront ? "false" : "true");
        // Chained arg() calls fill the lowest marker left: major takes %1, trust takes %2, and the
        // last call takes %3 and %4 together. The list of apps goes in with that last call, so no
        // later pass can mistake something inside it for a marker.
        return QStringLiteral(R"({"os": {"major": %1}, "permissions": {"accessibility": %2, "panes": %4},
                                  "pasteboard": {"string": "earlier clipboard"}, "apps": [%3]})")
            .arg(major)
            .arg(trusted ? "true" : "false")
            .arg(apps.join(u','), panes ? "true" : "false")
            .toUtf8();
    }
};

// Two calls with the default colour stand for the same picture, which the repeat test relies on.
// Another colour makes a picture that counts as new.
QByteArray png(QColor color = Qt::red) { return PasteRig::png(color); }

// One desktop with a paster wired to it. Member order matters: other is built from rig's desktop,
// and paster takes the address of other and hooks that use attached and chatTakes, so paster comes
// last and is destroyed first.
struct Route {
    PasteRig rig;
    OtherApp other{rig.desktop->workspace(), rig.desktop->windowList()};
    QList<QByteArray> attached;
    // Read when the hook is called, not when it is made, so a test may change it after building
    // the Route and before delivering.
    bool chatTakes = true;
    Paster paster;

    // The target is stored after the paster has been built, so the cases also depend on the paster
    // looking it up at delivery and not in its constructor.
    explicit Route(const Scene& s, PasteTarget target = PasteTarget::claude, Flavor edition = Flavor::hobbet)
        : rig(s.json()), paster(deps(edition), &other, hooks())
    {
        other.start();
        PasteTargets::store(*rig.defaults, target);
    }
    // Sets the edition in the rig's own deps before they are handed over. It runs in the
    // initializer list, which works because rig is already built by then.
    PasteDeps deps(Flavor edition)
    {
        rig.deps.edition = edition;
        return rig.deps;
    }
    Paster::Hooks hooks()
    {
        Paster::Hooks h;
        // Stands in for the assistant's chat. Returning false means that no agent took the
        // picture, and the paster then has to leave it on the clipboard. The lambda holds this, so
        // a Route must stay where it was built.
        h.attachToChat = [this](const QByteArray& bytes) {
            if (!chatTakes)
                return false;
            attached << bytes;
            return true;
        };
        return h;
    }
};

} // namespace

// Runs one text through each target and each obstacle, and compares everything the user could
// notice. The text either goes in and the old clipboard returns, or it stays on the clipboard for
// the user to paste by hand.
TEST(Delivery, TextReachesTheTargetOrWaitsOnTheClipboard)
{
    const QString t = QStringLiteral("the report");
    const struct {
        const char* name;
        Scene scene;
        PasteTarget target;
        QStringList log;
        // An empty {} here is a null QString, which Qt treats as equal to an empty one, so it
        // means that nothing reached the box.
        QString box;       // the Claude box's text at the end
        QString clipboard; // 3 s later
        // Each entry is the notice followed by how long it shows: "(3 s)" for the usual ones, "(8
        // s)" where it also carries a command to type, "(10 s)" for the sign that a delivery is
        // under way.
        QStringList notices;
        // Stays empty when the paste went through the Edit menu. Keys appear only for Safari,
        // which has no Paste item, next to the log line "sent ⌘V".
        QStringList keys;
        // Goes with the clipboard column: 1 in the cases where the text is left there, 0 where the
        // user's own clipboard came back.
        int pops;
    } cases[] = {
        {"Claude in front with its box focused",
         {},
         PasteTarget::claude,
         {"paste text into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "pressed Edit > Paste"},
         t,
         "earlier clipboard",
         {},
         {},
         0},
        {"Claude behind Safari comes forward",
         {.claudeFront = false},
         PasteTarget::claude,
         {"bringing Claude forward (front was com.apple.Safari)", "Claude in front after 300ms",
          "paste text into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "pressed Edit > Paste"},
         t,
         "earlier clipboard",
         // Bringing Claude forward took 300 ms: the delivery says it is under way.
         {"Pasting into Claude… (10 s)"},
         {},
         0},
        // As on Linux, which has no Claude app, with no chat app set: the text waits on the
        // clipboard, and the notice says none is set and which setting names one, in this
        // desktop's words.
        {"Claude not running",
         {.claude = false},
         PasteTarget::claude,
         {"Claude not running, nothing pasted", "text left on the clipboard: no app to paste into"},
         {},
         t,
         {"No chat app is set: name yours in the chatApps.claude setting, by its desktop-file id (such as "
          "org.xfce.mousepad). Till then it is on the clipboard: press Ctrl+V where you want it. (3 s)"},
         {},
         1},
        {"Grok Bot not running",
         {},
         PasteTarget::grok,
         {"Grok Bot not running, nothing pasted", "text left on the clipboard: no app to paste into"},
         {},
         t,
         {"Grok Bot isn't running, so it is on the clipboard: press Ctrl+V where you want it. (3 s)"},
         {},
         1},
        {"no accessibility trust",
         {.trusted = false},
         PasteTarget::claude,
         {"copied text (no Accessibility to paste it)"},
         {},
         t,
         {"Copied. Press Ctrl+V to paste it. (3 s)"},
         {},
         1},
        {"no trust where it is a switch the person types",
         {.trusted = false, .panes = false},
         PasteTarget::claude,
         {"copied text (no Accessibility to paste it)",
          "Accessibility is off; to switch it on, run: switch-accessibility on"},
         {},
         t,
         {"Copied. Press Ctrl+V to paste it. Accessibility is off; to switch it on, run: switch-accessibility on (8 "
          "s)"},
         {},
         1},
        {"no trust on a system that renamed the permission",
         {.trusted = false, .major = 27},
         PasteTarget::claude,
         {"copied text (no Device Control and Data Access to paste it)"},
         {},
         t,
         {"Copied. Press Ctrl+V to paste it. (3 s)"},
         {},
         1},
        {"a sheet hides the box and the focus is in the search field",
         {.sheet = true},
         PasteTarget::claude,
         {"paste text into com.anthropic.claudefordesktop", "focus in Claude: AXTextField / Search",
          "prompt box: not found", "paste: focus isn't Claude's message box (AXTextField / Search), nothing typed",
          "text left on the clipboard: nowhere safe to paste"},
         {},
         t,
         {"Copied. Click in Claude's message box and press Ctrl+V. (3 s)"},
         {},
         1},
        {"the app in front, which has no Paste menu item",
         {.claudeFront = false},
         PasteTarget::front,
         {"paste text into com.apple.Safari", "no Paste menu item, sent ⌘V"},
         {},
         "earlier clipboard",
         {},
         {"down 9 1048576", "up 9 1048576"},
         0},
        {"the assistant's chat target sends text to the app in front",
         {.claudeFront = false},
         PasteTarget::chat,
         {"paste text into com.apple.Safari", "no Paste menu item, sent ⌘V"},
         {},
         "earlier clipboard",
         {},
         {"down 9 1048576", "up 9 1048576"},
         0},
        {"only the clipboard", {}, PasteTarget::clipboard, {"copied text to the clipboard"}, {}, t, {}, {}, 1},
    };
    // A new Route for each case gives it its own desktop, log and clipboard, so nothing carries
    // over from the case before.
    for (const auto& c : cases) {
        Route r(c.scene, c.target);
        // Must come before the delivery, which looks at the focus first: the expected log reads
        // "focus in Claude: AXTextField / Search" and the text is then held back.
        if (c.scene.sheet) // the user left the focus in the search field
            r.rig.desktop->accessibility().setAttribute(r.rig.sim->find(4101, "AXTextField", "Search"), "AXFocused",
                                                        true);
        // Despite its name, this delivers to the stored target, so the same call serves the Grok,
        // front, chat and clipboard cases.
        r.paster.pasteIntoClaude(t);
        // Enough for the slowest case here: 300 ms to bring Claude forward, 50 ms for the text to
        // land, and about a second until the clipboard is given back.
        r.rig.advance(3);
        // Joining the lines checks their order and number as well as their words, and std::string
        // makes a failure print as readable text.
        EXPECT_EQ(r.rig.log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString()) << c.name;
        // Without Claude there is no process 4101 whose box could be read.
        if (c.scene.claude) {
            EXPECT_EQ(r.rig.boxText(4101), c.box) << c.name;
        }
        EXPECT_EQ(r.rig.clipboard(), c.clipboard) << c.name;
        EXPECT_EQ(r.rig.notices.join(u'\n').toStdString(), c.notices.join(u'\n').toStdString()) << c.name;
        // The sign that it was under way went once the text was in.
        EXPECT_EQ(r.rig.withdrawn, c.notices.filter(QStringLiteral("Pasting into")).isEmpty()
                                       ? QStringList{}
                                       : QStringList{QStringLiteral("Pasting into Claude…")})
            << c.name;
        EXPECT_EQ(r.rig.keys().join(u'\n').toStdString(), c.keys.join(u'\n').toStdString()) << c.name;
        EXPECT_EQ(r.rig.pops(), c.pops) << c.name;
    }
}

// Where keys into another app need the user's approval (a Wayland session), text goes in at the
// caret of the box through the app's accessibility: no key, no menu press, and the clipboard
// never touched. A box that refuses it takes the paste, and the clipboard comes back after.
TEST(Delivery, TextGoesInAtTheCaretWhereKeysNeedApproval)
{
    const QString t = QStringLiteral("the report");
    const struct {
        const char* name;
        Scene scene;
        PasteTarget target;
        QStringList log;
        // Whether the clipboard was written at all, even if it was put right afterwards.
        bool clipboardTouched;
        QStringList keys;
    } cases[] = {
        {"Claude in front with its box focused",
         {},
         PasteTarget::claude,
         {"paste text into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "put the text in at the caret of AXTextArea"},
         false,
         {}},
        {"the focus in the search field: the box is found, focused and filled",
         {.claudeFront = false},
         PasteTarget::claude,
         {"bringing Claude forward (front was com.apple.Safari)", "Claude in front after 300ms",
          "paste text into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "put the text in at the caret of AXTextArea"},
         false,
         {}},
        {"a box that refuses the text takes the paste",
         {.insertText = false},
         PasteTarget::claude,
         {"paste text into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "the box took no text at its caret (-25205)", "pressed Edit > Paste"},
         true,
         {}},
    };
    for (const auto& c : cases) {
        Route r(c.scene, c.target);
        // Has to be set before the delivery, since it decides the route: the caret is tried first,
        // and the menu paste is left for a box that refuses.
        r.rig.sim->setKeysReachApps(false);
        // The text alone can't show whether the clipboard was used, because a paste that restores
        // it also ends with "earlier clipboard". The change count differs after any write, so it
        // tells the two apart.
        const qint64 count = r.rig.pasteboard().changeCount();
        r.paster.pasteIntoClaude(t);
        r.rig.advance(3);
        EXPECT_EQ(r.rig.log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString()) << c.name;
        EXPECT_EQ(r.rig.boxText(4101), t) << c.name;
        EXPECT_EQ(r.rig.clipboard(), "earlier clipboard") << c.name;
        EXPECT_EQ(r.rig.pasteboard().changeCount() != count, c.clipboardTouched) << c.name;
        // Empty in all three cases: even the fallback goes through the Edit menu and not through
        // keys.
        EXPECT_EQ(r.rig.keys(), c.keys) << c.name;
        // Bringing Claude forward takes 300 ms: only then is the delivery said to be under way,
        // and the sign goes once the text is in.
        const QStringList sign = c.scene.claudeFront ? QStringList{} : QStringList{"Pasting into Claude… (10 s)"};
        EXPECT_EQ(r.rig.notices, sign) << c.name;
        EXPECT_EQ(r.rig.withdrawn.size(), sign.size()) << c.name;
        EXPECT_FALSE(r.paster.queue().busy()) << c.name;
    }

    // A picture: its label at the caret, the picture by the paste, the clipboard given back.
    Route r({});
    r.rig.sim->setKeysReachApps(false);
    r.paster.pasteImageIntoClaude(png());
    r.rig.advance(3);
    // Both log lines are needed, as the two halves take different routes: the label is text and
    // can go in at the caret, the picture can't.
    EXPECT_TRUE(r.rig.logHas("put the text in at the caret of AXTextArea")) << qPrintable(r.rig.log.join('\n'));
    EXPECT_TRUE(r.rig.logHas("pressed Edit > Paste")) << qPrintable(r.rig.log.join('\n'));
    EXPECT_TRUE(r.rig.boxText(4101).startsWith(QStringLiteral("🖼 1"))) << qPrintable(r.rig.boxText(4101));
    EXPECT_EQ(r.rig.clipboard(), "earlier clipboard");
}

// A delivery not in after 300 ms says so, and takes the sign back once it is in or stays on the
// clipboard, whose own notice follows; a quick one shows nothing.
TEST(Delivery, ADeliveryStillGoingAfter300MsSaysItIsUnderWay)
{
    // The rig records a shown notice with its duration and a withdrawn one without, so " (10 s)"
    // is added for notices but not for withdrawn.
    const QString sign = QStringLiteral("Pasting into Claude…");
    const struct {
        const char* name;
        Scene scene;
        QStringList notices;
        QString box;
    } cases[] = {
        {"quick", {}, {}, QStringLiteral("the report")},
        {"an app slow to answer", {.latency = "0.05"}, {sign + " (10 s)"}, QStringLiteral("the report")},
        {"slow, and the box hidden: the text stays on the clipboard",
         {.sheet = true, .latency = "0.05"},
         {sign + " (10 s)", "Copied. Click in Claude's message box and press Ctrl+V. (3 s)"},
         {}},
    };
    for (const auto& c : cases) {
        Route r(c.scene);
        if (c.scene.sheet)
            r.rig.desktop->accessibility().setAttribute(r.rig.sim->find(4101, "AXTextField", "Search"), "AXFocused",
                                                        true);
        r.paster.pasteIntoClaude(QStringLiteral("the report"));
        // The slow app's answers move the clock on as well: the clipboard is back by then.
        r.rig.advance(6);
        EXPECT_EQ(r.rig.notices, c.notices) << c.name;
        // Exactly one withdrawal for one sign, also when the text ends up on the clipboard.
        // Otherwise "Pasting into Claude…" would stay up beside the notice that says to paste by
        // hand.
        EXPECT_EQ(r.rig.withdrawn, c.notices.isEmpty() ? QStringList{} : QStringList{sign}) << c.name;
        EXPECT_EQ(r.rig.boxText(4101), c.box) << c.name;
        EXPECT_FALSE(r.paster.queue().busy()) << c.name;
    }
}

// Looks at the clipboard on both sides of the moment it is given back, then checks that a copy
// made by the user in between wins over the restore.
TEST(Delivery, TheUsersClipboardIsBackASecondAfterThePasteUnlessTheyCopied)
{
    Route r({});
    r.paster.pasteIntoClaude(QStringLiteral("one"));
    // Half a second in, the text landed long ago (50 ms) but must still be on the clipboard, as an
    // app may read it late.
    r.rig.advance(0.5);
    EXPECT_EQ(r.rig.clipboard(), "one");
    // Now 1.1 s after the paste, just past the second.
    r.rig.advance(0.6);
    EXPECT_EQ(r.rig.clipboard(), "earlier clipboard");

    Route copied({});
    copied.paster.pasteIntoClaude(QStringLiteral("two"));
    copied.rig.advance(0.5);
    // The copy falls between the paste and the restore. By 1.5 s the restore would have been due,
    // and carrying it out would destroy what the user just copied.
    copied.rig.sim->copy(QStringLiteral("the user copied this"));
    copied.rig.advance(1);
    EXPECT_EQ(copied.rig.clipboard(), "the user copied this");
}

// If the second delivery started while the first still had its text on the clipboard, it would
// save "first " as the user's clipboard and put that back at the end. Deliveries therefore wait
// their turn.
TEST(Delivery, TwoDeliveriesCloseTogetherLeaveTheUsersClipboardAtTheEnd)
{
    Route r({});
    r.paster.pasteIntoClaude(QStringLiteral("first "));
    // 100 ms is after the first text has landed but well before its clipboard is restored, so the
    // second call arrives in the middle of a delivery.
    r.rig.advance(0.1);
    r.paster.pasteIntoClaude(QStringLiteral("second"));
    r.rig.advance(0.5);
    // The second waits until the first has put the clipboard back.
    EXPECT_EQ(r.rig.boxText(4101), "first ");
    // Leaves time for the first restore, the second paste and the second restore, one after the
    // other.
    r.rig.advance(5);
    EXPECT_EQ(r.rig.boxText(4101), "first second");
    EXPECT_EQ(r.rig.clipboard(), "earlier clipboard");
    EXPECT_FALSE(r.paster.queue().busy());
}

// A picture for Claude is two pastes, a label and then the image, and the image waits for the
// label to show up in the box. The other cases cover where the picture goes when Claude can't take
// it, and that an app in front gets no label.
TEST(Delivery, PicturesGetTheirLabelFirstAndTheChatsOtherRoutes)
{
    // The space at the end belongs to the label and is compared too.
    const QString label1 = QStringLiteral("\U0001F5BC 1 ");
    const struct {
        const char* name;
        Scene scene;
        PasteTarget target;
        Flavor edition;
        bool chatTakes;
        QStringList log;
        QString box;
        int pictures; // pictures that landed in Claude
        // Stays 0 in the Grok Bot and mossby cases although chatTakes is true there: the chat
        // steps in for a missing Claude, and only in an edition that has it.
        int attached; // pictures the assistant's chat took
        // True where the picture is left for the user to paste. Where it is false, the earlier
        // text must be back on the clipboard.
        bool pngOnClipboard;
        int pops;
    } cases[] = {
        {"label seen, then the picture",
         {},
         PasteTarget::claude,
         Flavor::hobbet,
         true,
         {"paste image into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "pressed Edit > Paste", "label in after 60ms", "pressed Edit > Paste"},
         label1,
         1,
         0,
         false,
         0},
        {"a label that never lands is pasted twice, then the picture",
         {.landing = "\"never\""},
         PasteTarget::claude,
         Flavor::hobbet,
         true,
         {"paste image into com.anthropic.claudefordesktop", "focus in Claude: AXTextArea",
          "prompt box: already focused", "pressed Edit > Paste",
          "label not in after 400ms, pasting it again (already focused)", "pressed Edit > Paste",
          "label still not in, pasting the picture anyway", "pressed Edit > Paste"},
         {},
         1,
         0,
         false,
         0},
        {"Claude quit: the assistant's chat takes it",
         {.claude = false},
         PasteTarget::claude,
         Flavor::hobbet,
         true,
         {},
         {},
         0,
         1,
         false,
         0},
        {"Claude quit and no chat agent: the clipboard, never another agent",
         {.claude = false},
         PasteTarget::claude,
         Flavor::hobbet,
         false,
         {"no chat agent to take the screenshot", "copied image to the clipboard"},
         {},
         0,
         0,
         true,
         1},
        {"Claude quit in an edition without the chat",
         {.claude = false},
         PasteTarget::claude,
         Flavor::mossby,
         true,
         {"copied image to the clipboard"},
         {},
         0,
         0,
         true,
         1},
        {"Grok Bot quit",
         {},
         PasteTarget::grok,
         Flavor::hobbet,
         true,
         {"copied image to the clipboard"},
         {},
         0,
         0,
         true,
         1},
        {"the app in front gets it unlabelled",
         {.claudeFront = false},
         PasteTarget::front,
         Flavor::hobbet,
         true,
         {"paste image into com.apple.Safari", "no Paste menu item, sent ⌘V"},
         {},
         0,
         0,
         false,
         0},
    };
    for (const auto& c : cases) {
        Route r(c.scene, c.target, c.edition);
        // Works after construction because the hook reads the flag through the Route when it is
        // called.
        r.chatTakes = c.chatTakes;
        r.paster.pasteImageIntoClaude(png());
        r.rig.advance(3);
        EXPECT_EQ(r.rig.log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString()) << c.name;
        if (c.scene.claude) {
            EXPECT_EQ(r.rig.boxText(4101), c.box) << c.name;
        }
        // Counts what really arrived in an app, not what was sent. The kind is checked so that the
        // label's own landing isn't counted, and each match adds 1.
        int landed = 0;
        for (const QJsonObject& e : r.rig.effects(QStringLiteral("landed")))
            landed += e.value(QStringLiteral("kind")).toString() == QLatin1String("picture");
        EXPECT_EQ(landed, c.pictures) << c.name;
        EXPECT_EQ(r.attached.size(), c.attached) << c.name;
        const QStringList types = r.rig.pasteboard().types();
        EXPECT_EQ(types.contains(platform::PasteboardType::png), c.pngOnClipboard) << c.name;
        // A picture left behind must be offered as both PNG and TIFF, so that an app which reads
        // just one of them can still paste it.
        if (c.pngOnClipboard)
            EXPECT_TRUE(types.contains(platform::PasteboardType::tiff)) << c.name;
        else
            EXPECT_EQ(r.rig.clipboard(), "earlier clipboard") << c.name;
        EXPECT_EQ(r.rig.pops(), c.pops) << c.name;
    }
}

// Red is sent at 0 s, 1.9 s and 4.4 s, blue at 1.9 s. The second red falls inside the two seconds
// and is dropped, which leaves three pastes and one "same image again" in the log.
TEST(Delivery, TheSamePictureWithinTwoSecondsIsPastedOnce)
{
    Route r({});
    r.paster.pasteImageIntoClaude(png());
    r.rig.advance(1.9);
    r.paster.pasteImageIntoClaude(png());
    r.paster.pasteImageIntoClaude(png(Qt::blue)); // another picture goes through
    r.rig.advance(2.5);
    r.paster.pasteImageIntoClaude(png()); // more than 2 s after the first
    // Time for the last paste to finish and restore, so that the clipboard check below sees the
    // final state.
    r.rig.advance(4);
    EXPECT_EQ(r.rig.logStarting("same image again").size(), 1);
    EXPECT_EQ(r.rig.logStarting("paste image into").size(), 3);
    EXPECT_EQ(r.rig.clipboard(), "earlier clipboard");
}

// The start time is used up by the first delivery. Otherwise the second would report a time that
// includes its wait in the queue.
TEST(Delivery, OnlyTheFirstDeliveryAfterAMouseUpIsTimed)
{
    Route r({});
    // Pretends the mouse was released 300 ms before the delivery was asked for.
    r.paster.setStartedAt(r.rig.clock.nowMs() - 300);
    r.paster.pasteImageIntoClaude(png());
    // A different colour, or it would be dropped as a repeat and the count of one would prove
    // nothing.
    r.paster.pasteImageIntoClaude(png(Qt::green));
    r.rig.advance(5);
    const QStringList timed = r.rig.logStarting("label + image pasted ");
    // Stops the test here on a wrong count, since timed[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(timed.size(), 1) << qPrintable(r.rig.log.join('\n'));
    // 300 ms had passed before the call and the label took 60 ms to be seen, which makes 360. The
    // 200 ms the picture itself needs to land is not part of it.
    EXPECT_EQ(timed[0], "label + image pasted 360ms after mouse-up");
}

// The expander first removes the abbreviation and then pastes the full text, so both steps must
// hit the box the user typed in. With another app in front it has to do neither.
TEST(Delivery, TheSnippetExpanderTypesOnlyIntoTheFocusedMessageBox)
{
    {
        Route r({});
        r.rig.sim->type(QStringLiteral("hi ;sig"));
        // 4 is the length of ";sig", the characters to take away, and 4101 is the process that
        // must be in front.
        r.paster.paste(QStringLiteral("Best, Ann"), 4, 4101);
        r.rig.advance(0.2);
        // Four pairs of key 51 for the four characters, then the paste. This route sends keys even
        // though Claude has an Edit > Paste item, and the deletions must come first or they would
        // eat into the new text.
        EXPECT_EQ(r.rig.keys(), QStringList({"down 51 0", "up 51 0", "down 51 0", "up 51 0", "down 51 0", "up 51 0",
                                             "down 51 0", "up 51 0", "down 9 1048576", "up 9 1048576"}));
        EXPECT_EQ(r.rig.boxText(4101), "hi Best, Ann");
        // 1.2 s after the call, so the restore is due here as for other pastes.
        r.rig.advance(1);
        EXPECT_EQ(r.rig.clipboard(), "earlier clipboard");
    }
    {
        Route r({.claudeFront = false});
        r.paster.paste(QStringLiteral("Best, Ann"), 3, 4101);
        r.rig.advance(2);
        // No deletions either: sent now, they would erase text in Safari.
        EXPECT_TRUE(r.rig.keys().isEmpty());
        // Comparing the whole log also shows that Claude was not brought forward, unlike in an
        // ordinary delivery.
        EXPECT_EQ(r.rig.log, QStringList{"snippet: its app isn't in front, nothing typed"});
    }
}
