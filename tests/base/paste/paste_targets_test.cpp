// The paste route's foundations: the stored target and its labels, picture numbering, the
// saved clipboard, the last other app, and bringing the target's app to the front.
#include "base/paste/chat_apps.h"
#include "base/paste/other_app.h"
#include "base/paste/paste_target.h"
#include "base/paste/picture_labels.h"
#include "base/paste/saved_pasteboard.h"
#include "base/paste/target_picker.h"
#include "support/paste_rig.h"

#include <QVariant>

using platform::RunningApp;

namespace {
// Claude and Safari, Safari in front; Claude comes forward `activation` after it is asked.
QByteArray claudeBehindSafari(const char* activation = "0.3", const char* front = "safari")
{
    // %1 is used twice, so Claude and Grok Bot share one activation delay. It is inserted as raw
    // JSON: 0.3 becomes a number, while "never" has to bring its own quotes. The front name turns
    // on the flag of the one app it matches, and a name that matches none leaves all three flags
    // false.
    return QStringLiteral(R"({"apps": [
        {"template": "claude", "pid": 4101, "front": %2, "options": {"activation": %1}},
        {"template": "grok", "pid": 4201, "front": %3, "options": {"activation": %1}},
        {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": %4,
         "windows": [{"title": "Docs", "frame": [80, 60, 1100, 760]}]}]})")
        .arg(QLatin1String(activation), QLatin1String(front) == QLatin1String("claude") ? "true" : "false",
             QLatin1String(front) == QLatin1String("grok") ? "true" : "false",
             QLatin1String(front) == QLatin1String("safari") ? "true" : "false")
        .toUtf8();
}
} // namespace

TEST(PasteTarget, TheStoredChoiceFallsBackToClaude)
{
    // One rig serves all the cases, so each has to overwrite or remove the value the previous one
    // stored.
    PasteRig rig("{}");
    const struct {
        QVariant stored; // invalid: absent
        PasteTarget expected;
    } cases[] = {
        {QVariant(), PasteTarget::claude},
        {QStringLiteral("grok"), PasteTarget::grok},
        {QStringLiteral("chat"), PasteTarget::chat},
        {QStringLiteral("front"), PasteTarget::front},
        {QStringLiteral("clipboard"), PasteTarget::clipboard},
        {QStringLiteral("Front"), PasteTarget::claude}, // no raw value
        {QStringLiteral("nowhere"), PasteTarget::claude},
        {qint64(3), PasteTarget::claude}, // not a string
    };
    for (const auto& c : cases) {
        // An invalid QVariant stands for a missing key, so the key is removed rather than set to
        // an empty value, which would be a different case.
        if (c.stored.isValid())
            rig.defaults->set(QStringLiteral("pasteTarget"), c.stored);
        else
            rig.defaults->remove(QStringLiteral("pasteTarget"));
        EXPECT_EQ(PasteTargets::current(*rig.defaults), c.expected) << qPrintable(c.stored.toString());
    }
}

TEST(PasteTarget, LabelsNameTheAppAndTheEditionsChat)
{
    const struct {
        PasteTarget target;
        // Decides whether Claude's label mentions the chat as the fallback when Claude is closed;
        // the two claude rows differ in nothing else.
        bool chatAllowed;
        const char* label;
    } cases[] = {
        {PasteTarget::claude, true, "Claude's message box (Hobbet's Chat if Claude is closed)"},
        {PasteTarget::claude, false, "Claude's message box"},
        {PasteTarget::grok, true, "Grok Bot's message box"},
        {PasteTarget::chat, true, "Hobbet's Chat"},
        {PasteTarget::front, true, "The app in front"},
        {PasteTarget::clipboard, false, "Clipboard (you press ⌘V where you want it)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteTargets::label(c.target, QStringLiteral("Hobbet"), c.chatAllowed), QString::fromUtf8(c.label));
    QStringList raws;
    for (PasteTarget t : PasteTargets::all())
        raws << PasteTargets::rawValue(t);
    // Pins both the order of the choices and their exact stored spelling. A renamed raw value
    // would make a choice already stored under the old one read back as Claude.
    EXPECT_EQ(raws, QStringList({"claude", "grok", "chat", "front", "clipboard"}));
}

TEST(PictureLabels, NumberingRunsWhileLabelsFollowWithinFiveMinutes)
{
    const QString pic = QStringLiteral("\U0001F5BC ");
    const struct {
        const char* name;
        QVariant lines; // "screenshots.lines"; invalid: absent
        // Seconds the clock moves before each label, so the first entry precedes the first label.
        // With 0, 299, 300 the second label comes 299 s after the first and counts on to 2, while
        // the third comes exactly 300 s after the second and starts again at 1.
        QList<double> gaps;
        // A label that starts the count has no line breaks before it; later ones are preceded by
        // the set number, which is 1 when unset or not a number and is held between 0 and 5.
        QStringList labels;
    } cases[] = {
        {"100 s apart", {}, {0, 100, 100}, {pic + "1 ", "\n" + pic + "2 ", "\n" + pic + "3 "}},
        {"a gap of 300 s starts again", {}, {0, 299, 300}, {pic + "1 ", "\n" + pic + "2 ", pic + "1 "}},
        {"7 lines count as 5", qint64(7), {0, 1}, {pic + "1 ", "\n\n\n\n\n" + pic + "2 "}},
        {"-1 lines count as 0", qint64(-1), {0, 1}, {pic + "1 ", pic + "2 "}},
        {"a text is no number of lines", QStringLiteral("3"), {0, 1}, {pic + "1 ", "\n" + pic + "2 "}},
    };
    for (const auto& c : cases) {
        PasteRig rig("{}");
        if (c.lines.isValid())
            rig.defaults->set(QStringLiteral("screenshots.lines"), c.lines);
        // Fresh defaults and a fresh numbering for each case, so every first label is number 1.
        PictureLabels labels(*rig.defaults, rig.clock);
        QStringList got;
        for (double gap : c.gaps) {
            rig.clock.advance(qint64(gap * 1000));
            got << labels.next();
        }
        EXPECT_EQ(got, c.labels) << c.name;
    }
}

TEST(PictureLabels, AZeroTimeRestartsAndContinuingPicksUpAfterTheEnhancersPictures)
{
    PasteRig rig("{}");
    PictureLabels labels(*rig.defaults, rig.clock);
    const QString pic = QStringLiteral("\U0001F5BC ");
    EXPECT_EQ(labels.next(), pic + "1 ");
    // The snippet expander writes 0 when the user sends the message.
    rig.defaults->set(QStringLiteral("pictures.at"), 0.0);
    // The same PictureLabels object restarts, so it reads the time from the defaults at each call
    // rather than relying on a copy of its own. Without the zero this would be number 2, since the
    // clock has not moved.
    EXPECT_EQ(labels.next(), pic + "1 ");
    labels.continueAfter(4);
    // Continuing after 4 gives 5, with the line break of a running count, although the last label
    // handed out here was 1.
    EXPECT_EQ(labels.next(), "\n" + pic + "5 ");
    // The number is written back as an integer, so another user of the same defaults can carry the
    // count on.
    EXPECT_EQ(rig.defaults->object(QStringLiteral("pictures.n")), QVariant(qint64(5)));

    EXPECT_TRUE(labels.numberPictures());
    rig.defaults->set(QStringLiteral("screenshots.number"), QStringLiteral("no"));
    EXPECT_TRUE(labels.numberPictures()); // only a Bool says no
    rig.defaults->set(QStringLiteral("screenshots.number"), false);
    EXPECT_FALSE(labels.numberPictures());
}

TEST(SavedPasteboard, ItComesBackOnlyWhileNobodyCopiedSince)
{
    PasteRig rig("{}");
    platform::Pasteboard& pb = rig.pasteboard();
    // One item with two representations: the save has to keep both under a single item, not split
    // them into two or keep just the text.
    rig.sim->copyItems({platform::PasteboardItem{{platform::PasteboardType::string, "earlier"},
                                                 {platform::PasteboardType::png, "PNGBYTES"}}});
    const SavedPasteboard saved = SavedPasteboard::save(pb);
    ASSERT_EQ(saved.items.size(), 1);
    EXPECT_EQ(saved.items[0].size(), 2);

    pb.clearContents();
    pb.setString(QStringLiteral("pasted"));
    // Read after our own write, since that write changes the count too. restore() compares this
    // number with the current count to tell whether anyone has copied since.
    const qint64 ours = pb.changeCount();
    EXPECT_TRUE(saved.restore(pb, ours));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier"));
    EXPECT_EQ(pb.data(platform::PasteboardType::png), QByteArray("PNGBYTES"));

    // Somebody copied after our write: the newer contents win.
    pb.clearContents();
    pb.setString(QStringLiteral("pasted again"));
    // A fresh count is needed for the second round, because the restore and the writes after it
    // have moved the clipboard on.
    const qint64 again = pb.changeCount();
    rig.sim->copy(QStringLiteral("the user's new copy"));
    EXPECT_FALSE(saved.restore(pb, again));
    EXPECT_EQ(pb.string(), QStringLiteral("the user's new copy"));

    // An empty clipboard saved comes back empty.
    pb.clearContents();
    const SavedPasteboard nothing = SavedPasteboard::save(pb);
    pb.setString(QStringLiteral("x"));
    // Nothing was copied after "x", so the restore goes ahead and has to clear it even though
    // there are no saved items to write.
    EXPECT_TRUE(nothing.restore(pb, pb.changeCount()));
    EXPECT_TRUE(pb.types().isEmpty());
}

TEST(OtherApp, TheLastOtherAppFollowsActivationsButNeverThisOne)
{
    // This application in front at launch: the window list decides, past a background-only
    // process's window to the next regular app's.
    PasteRig rig(R"({"apps": [
        {"bundle": "com.example.helper", "name": "Helper", "pid": 4501, "policy": "accessory",
         "windows": [{"title": "tip", "frame": [0, 0, 200, 100]}]},
        {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4502,
         "windows": [{"title": "Docs", "frame": [80, 60, 1100, 760]}]},
        {"template": "browser", "bundle": "com.apple.mail", "name": "Mail", "pid": 4503,
         "windows": [{"title": "Inbox", "frame": [90, 70, 900, 600]}]}]})");
    // The order of activation sets the stacking: from the front, Helper, Safari, Mail. Helper is
    // an accessory process and is passed over, so the expected answer is Safari, pid 4502, not
    // Mail.
    rig.sim->activate(QStringLiteral("com.apple.mail"));
    rig.sim->activate(QStringLiteral("com.apple.Safari"));
    rig.sim->activate(QStringLiteral("com.example.helper"));
    rig.turnToSelf();
    OtherApp other(rig.desktop->workspace(), rig.desktop->windowList());
    // Asked before start(), so the answer comes from the window list alone and not from any
    // activation that was followed.
    EXPECT_EQ(other.topWindowApp()->pid, 4502);
    other.start();
    ASSERT_TRUE(other.last());
    EXPECT_EQ(other.last()->pid, 4502);

    rig.sim->activate(QStringLiteral("com.apple.mail"));
    // Advancing by zero lets what is already due run, so the activation reaches the listener
    // without the clock moving.
    rig.advance(0);
    EXPECT_EQ(other.last()->pid, 4503);
    rig.turnToSelf();
    // This application coming forward must not replace Mail, or a paste would be aimed at this one
    // instead of the app the user came from.
    EXPECT_EQ(other.last()->pid, 4503);
}

TEST(OtherApp, AnotherAppInFrontAtLaunchIsTakenAsItIs)
{
    PasteRig rig(claudeBehindSafari());
    OtherApp other(rig.desktop->workspace(), rig.desktop->windowList());
    other.start();
    ASSERT_TRUE(other.last());
    EXPECT_EQ(other.last()->bundleId, QStringLiteral("com.apple.Safari"));
}

TEST(TargetPicker, TheTargetsAppComesForwardOrTheReasonIsLogged)
{
    const struct {
        const char* name;
        PasteTarget target;
        QByteArray scene;
        bool selfInFront;
        std::optional<qint64> handed; // the app handed over; none: no app
        // The time the app is in front plus the 0.15 s settling time given to pick(): 0.3 + 0.15 =
        // 0.45, and 0.05 + 0.15 = 0.2. When it never comes, giving up at 2.05 s leads to 2.2 s. An
        // app already in front, or none running, skips the settling time and is due at 0.
        double at;                    // seconds after the pick
        QStringList log;
    } cases[] = {
        {"Claude already in front: at once, no log",
         PasteTarget::claude,
         claudeBehindSafari("0.3", "claude"),
         false,
         4101,
         0,
         {}},
        {"Claude comes forward after 0.3 s",
         PasteTarget::claude,
         claudeBehindSafari("0.3"),
         false,
         4101,
         0.45,
         {"bringing Claude forward (front was com.apple.Safari)", "Claude in front after 300ms"}},
        {"Grok Bot never comes forward: 2 s, then anyway",
         PasteTarget::grok,
         claudeBehindSafari("\"never\""),
         false,
         4201,
         2.05 + 0.15,
         {"bringing Grok Bot forward (front was com.apple.Safari)",
          "Grok Bot still not in front after 2 s, pasting anyway"}},
        {"Claude not running",
         PasteTarget::claude,
         R"({"apps": [{"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
              "front": true}]})",
         false,
         std::nullopt,
         0,
         {"Claude not running, nothing pasted"}},
        {"the app in front is taken as it is", PasteTarget::front, claudeBehindSafari(), false, 4102, 0, {}},
        {"this app in front: the last other one comes forward",
         PasteTarget::clipboard,
         claudeBehindSafari("0"),
         true,
         4102,
         0.2,
         {"Safari in front after 50ms"}},
    };
    for (const auto& c : cases) {
        PasteRig rig(c.scene);
        OtherApp other(rig.desktop->workspace(), rig.desktop->windowList());
        // Has to run while Safari is still in front; that is how the case with this application in
        // front knows which app to bring back.
        other.start();
        if (c.selfInFront)
            rig.turnToSelf();
        TargetPicker picker(rig.deps, &other);
        // Two layers: the outer one says whether the callback has run, the inner one whether it
        // brought an app. A single optional could not tell "no app" from "not called yet".
        std::optional<std::optional<RunningApp>> got;
        double gotAt = -1;
        const double start = rig.elapsed();
        picker.pick(c.target, 0.15, [&](std::optional<RunningApp> app) {
            got = app;
            gotAt = rig.elapsed() - start;
        });
        // Even a pick that is due at 0 s must call back later, from the scheduler, so callers can
        // finish their own setup after pick() returns.
        EXPECT_FALSE(got) << c.name << ": handed over inside the call";
        // Up to 300 steps of 10 ms, 3 simulated seconds, which leaves room for the slowest case at
        // 2.2 s.
        for (int i = 0; i < 300 && !got; ++i)
            rig.advance(0.01);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->has_value() ? std::optional<qint64>((*got)->pid) : std::nullopt, c.handed) << c.name;
        // Time is sampled in 10 ms steps, so the tolerance is one step and a little for rounding.
        EXPECT_NEAR(gotAt, c.at, 0.011) << c.name;
        EXPECT_EQ(rig.log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString()) << c.name;
    }
}

TEST(TargetPicker, AQuitLastAppLeavesThisOneInFront)
{
    PasteRig rig(claudeBehindSafari());
    // No other app was ever active: this one stays the app handed over.
    OtherApp other(rig.desktop->workspace(), rig.desktop->windowList());
    // start() is deliberately not called on the OtherApp, so it has no last app to offer when this
    // application comes forward.
    rig.turnToSelf();
    TargetPicker picker(rig.deps, &other);
    std::optional<RunningApp> got;
    picker.pick(PasteTarget::front, 0.15, [&](std::optional<RunningApp> app) { got = app; });
    // No settling time is due here: nothing has to be brought forward, so the 0.15 s is skipped
    // and a zero advance is enough.
    rig.advance(0);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pid, rig.sim->selfPid());
    // Being handed this application must not lead to a request to activate any app.
    EXPECT_EQ(rig.count(QStringLiteral("activate")), 0);
}
