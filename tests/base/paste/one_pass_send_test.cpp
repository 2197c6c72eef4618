// The one-pass send: its pacing over a fake app, and the real pass on the simulated desktop
// with the outcome the caller gets; a pass that did not reach the box never says it did.
#include "base/paste/one_pass_send.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "support/paste_rig.h"

#include <QRegularExpression>

namespace {

// Checks a send that pastes pictures one by one and then the words. One test hands the pacing loop
// fake paste and read callbacks under a manual clock, so its waits are measured in simulated time.
// The others build a desktop from a JSON scene, run a Paster and a send on it, and advance the rig
// until the result is due. The table-driven one compares that result, the log's last line and the
// clipboard two seconds later with each row, using a fresh rig per case so that no clipboard, log
// or stored target carries over.
QByteArray png(int shade) { return PasteRig::png(QColor(shade, 0, 0)); }

QByteArray claudeScene(const char* options, bool trusted = true, bool claudeFront = true,
                       const char* safariOptions = "{}")
{
    // The multi-argument arg() fills all five places in one pass, so a percent sign inside the
    // inserted options is not taken for a place. The options go in as raw JSON and must be
    // complete objects. %4 and %5 get opposite values, so exactly one of the two apps starts in
    // front.
    return QStringLiteral(R"({"permissions": {"accessibility": %3}, "pasteboard": {"string": "earlier clipboard"},
        "apps": [{"template": "claude", "pid": 4101, "front": %4, "options": %1},
                 {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
                  "front": %5, "options": %2}]})")
        .arg(QLatin1String(options), QLatin1String(safariOptions), trusted ? "true" : "false",
             claudeFront ? "true" : "false", claudeFront ? "false" : "true")
        .toUtf8();
}

} // namespace

TEST(OnePassSend, EachPictureOnceInOrderThenTheWords)
{
    // A fake app that shows a picture `shows` seconds after its paste and the words 0.03 s after.
    const struct {
        const char* name;
        int pictures;
        // Seconds from a picture's paste to its landing. Against the 0.3 s limit passed to
        // runSend, 0.1 is seen in time and 0.8 is not, so two slow pictures cost 2 × 0.3 = 0.6 s.
        double shows;
        // False makes the size read as nullopt, so no landing can be noticed: pictures that show
        // after 0.05 s still cost the full 0.3 s each.
        bool readable;
        bool text;
        QString note;
        double atLeast; // seconds the pass takes at least
    } cases[] = {
        {"2 pictures shown after 0.1 s", 2, 0.1, true, true, {}, 0.2},
        {"slow to show (0.8 s)", 2, 0.8, true, true, ", 2 of 2 pictures not seen landing (went on after 0.3 s)", 0.6},
        {"a composer that cannot be read", 2, 0.05, false, true,
         ", 2 of 2 pictures not seen landing (went on after 0.3 s)", 0.6},
        {"words only", 0, 0.1, true, true, {}, 0.02},
        {"pictures only", 2, 0.05, true, false, {}, 0.1},
    };
    for (const auto& c : cases) {
        foundation::ManualClock clock;
        foundation::ManualScheduler scheduler(clock);
        struct Fake {
            int shown = 0;
            bool words = false;
            QStringList order;
        } fake;
        SendIO io;
        io.pasteOne = [&](int i) {
            fake.order << QStringLiteral("p%1").arg(i + 1);
            // The landing runs off the same manual scheduler as the pass, so both move together in
            // the stepping loop and no real time is spent.
            scheduler.after(qint64(c.shows * 1000), [&] { ++fake.shown; });
        };
        io.pasteText = [&] {
            fake.order << QStringLiteral("text");
            scheduler.after(30, [&] { fake.words = true; });
        };
        io.size = [&]() -> std::optional<int> {
            // Each landed picture adds 3 to a base of 10, so two give 10, 13, 16. The words leave
            // the size alone and are reported by textLanded instead.
            return c.readable ? std::optional<int>(10 + 3 * fake.shown) : std::nullopt;
        };
        io.textLanded = [&] { return fake.words; };
        std::optional<QString> note;
        const qint64 start = clock.nowMs();
        qint64 end = 0;
        OnePassSend::runSend(c.pictures, c.text, io, 0.3, scheduler, clock, [&](const QString& n) {
            note = n;
            end = clock.nowMs();
        });
        // At most 1000 steps of 5 ms, 5 simulated seconds against a slowest expected pass of about
        // 0.6 s; a pass that never reports ends at the assertion instead of hanging the test.
        for (int i = 0; i < 1000 && !note; ++i)
            scheduler.advance(5);
        ASSERT_TRUE(note) << c.name;
        QStringList expected;
        for (int k = 1; k <= c.pictures; ++k)
            expected << QStringLiteral("p%1").arg(k);
        if (c.text)
            expected << "text";
        EXPECT_EQ(fake.order, expected) << c.name;
        EXPECT_EQ(*note, c.note) << c.name;
        EXPECT_GE((end - start) / 1000.0, c.atLeast) << c.name;
        // An upper bound where landings can be seen in time: two pictures at 0.1 s must finish
        // between 0.2 and 0.5 s, which rules out a pass that sits out the full 0.3 s for each.
        if (c.shows < 0.3 && c.readable) {
            EXPECT_LT((end - start) / 1000.0, c.atLeast + 0.1 * (c.pictures + 1)) << c.name;
        }
    }
}

TEST(OnePassSend, TheOutcomeSaysWhatArrived)
{
    const QString words = QStringLiteral("See \U0001F5BC 1 and\n\n\U0001F5BC 2:  fix it");
    const struct {
        const char* name;
        QByteArray scene;
        // None of the scenes contains Grok Bot, so choosing grok gives the missing-app case even
        // while Claude runs.
        PasteTarget target;
        int pictures;
        QString text;
        bool selfInFront;
        bool ok;
        QString why;
        QString lastLog;
        // A pass logged as NOT sent leaves its own contents behind: the words, or "<no text>" when
        // it had just pictures. Success or an early stop ends with the earlier clipboard.
        QString clipboard; // 2 s after the outcome
    } cases[] = {
        {"two pictures and words into Claude",
         claudeScene(R"({"pictureLanding": 0.1})"),
         PasteTarget::claude,
         2,
         words,
         false,
         true,
         {},
         "send: seen in Claude's message box",
         "earlier clipboard"},
        {"words only",
         claudeScene("{}"),
         PasteTarget::claude,
         0,
         words,
         false,
         true,
         {},
         "send: seen in Claude's message box",
         "earlier clipboard"},
        {"Claude not running", claudeScene("{}"), PasteTarget::grok, 1, words, false, false, "Grok Bot isn't running.",
         "Grok Bot not running, nothing pasted", "earlier clipboard"},
        {"no trust",
         claudeScene("{}", false),
         PasteTarget::claude,
         1,
         words,
         false,
         false,
         "Zephle needs Accessibility to paste.",
         {},
         "earlier clipboard"},
        {"the box hidden by a sheet", claudeScene(R"({"sheet": true})"), PasteTarget::claude, 1, words, false, false,
         "Couldn't find Claude's message box.", "send: Claude's message box not found, nothing typed",
         "earlier clipboard"},
        {"words that never land", claudeScene(R"({"landing": "never"})"), PasteTarget::claude, 0, words, false, false,
         "The words didn't show up in Claude's message box.",
         "send: NOT sent: The words didn't show up in Claude's message box.", words},
        {"pictures that never land",
         claudeScene(R"({"pictureLanding": "never"})"),
         PasteTarget::claude,
         2,
         {},
         false,
         false,
         "The pictures didn't show up in Claude's message box.",
         "send: NOT sent: The pictures didn't show up in Claude's message box.",
         "<no text>"},
        {"the app in front takes the paste",
         claudeScene("{}", true, false),
         PasteTarget::front,
         1,
         words,
         false,
         true,
         {},
         "send: pasted into Safari, not checked",
         "earlier clipboard"},
        {"the app in front never comes forward: nothing was pasted",
         claudeScene("{}", true, false, R"({"activation": "never"})"), PasteTarget::front, 1, words, true, false,
         "Couldn't paste into Safari.", "send: NOT sent: Couldn't paste into Safari.", words},
    };
    for (const auto& c : cases) {
        PasteRig rig(c.scene);
        OtherApp other(rig.desktop->workspace(), rig.desktop->windowList());
        // Started before this application comes forward, so the last other app is already known
        // when selfInFront is set.
        other.start();
        if (c.selfInFront)
            rig.turnToSelf();
        // send() takes no target; the pass learns it from the defaults, so the choice has to be
        // stored first.
        PasteTargets::store(*rig.defaults, c.target);
        Paster paster(rig.deps, &other);
        OnePassSend send(paster);
        QList<QByteArray> pictures;
        for (int i = 0; i < c.pictures; ++i)
            pictures << png(100 + i);
        std::optional<Sent> sent;
        send.send(pictures, c.text, [&](Sent s) { sent = s; });
        for (int i = 0; i < 1000 && !sent; ++i)
            rig.advance(0.01);
        ASSERT_TRUE(sent) << c.name;
        EXPECT_EQ(sent->ok, c.ok) << c.name;
        EXPECT_EQ(sent->why, c.why) << c.name;
        // With an empty log the index is -1, for which QList::value returns an empty string; that
        // is what the untrusted case expects.
        EXPECT_EQ(rig.log.value(rig.log.size() - 1), c.lastLog) << c.name << "\n" << qPrintable(rig.log.join('\n'));
        // A pass that ran says how long it took; one stopped before it began has no note.
        if (c.lastLog.startsWith("send: seen") || c.lastLog.startsWith("send: NOT")
            || c.lastLog.startsWith("send: pasted")) {
            // Matches a bare duration such as "412ms", or one followed by a comma and a remark
            // such as the count of pictures not seen landing.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ms(, .*)?$")).match(sent->note).hasMatch())
                << c.name << ": " << qPrintable(sent->note);
        }
        rig.advance(2);
        EXPECT_EQ(rig.clipboard(), c.clipboard) << c.name;
    }
}

TEST(OnePassSend, WordsLandingBesideTheSameWordsStillCount)
{
    PasteRig rig(claudeScene("{}"));
    // The box already holds the words before the send, so merely finding them there would prove
    // nothing; the pass has to notice a second copy.
    rig.sim->type(QStringLiteral("fix it"));
    Paster paster(rig.deps, nullptr);
    OnePassSend send(paster);
    std::optional<Sent> sent;
    send.send({}, QStringLiteral("fix it"), [&](Sent s) { sent = s; });
    rig.advance(3);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->ok) << qPrintable(sent->why);
    // Both copies must be there: a send that claimed success without pasting would leave just one.
    EXPECT_EQ(rig.boxText(4101), "fix itfix it");
}
