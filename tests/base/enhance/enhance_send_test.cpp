// Sending the Enhance window's work: the send text, a pass into the simulated Claude app that
// lands (the window empties, the ask is marked sent, the next picture label follows on) and
// one that does not (everything kept, the words on the clipboard, the note in this desktop's
// words), and copying the rewrite.
#include "base/enhance/enhance_send.h"
#include "base/enhance/enhance_history.h"
#include "base/enhance/enhance_model.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/paster.h"
#include "enhance_history_home.h"
#include "support/paste_rig.h"

using SendModel = enhancetest::QuietModel;

namespace {

// Runs Enhance::send against PasteRig, a simulated desktop described by JSON. sendScene writes
// that JSON, a rig is built from it, a Paster from the rig's deps, and a SendDeps joins the Paster
// to callbacks that record what send asks for. rig.advance then lets the paste play out before the
// model, message box, clipboard and log are checked. The callbacks capture the test's locals by
// reference and SendDeps points at the Paster, so all of them must outlive the advance. The text
// helpers are checked on plain values, without a rig.
const QString sendMark = QString::fromUtf8("\xF0\x9F\x96\xBC");

// claudeOptions is pasted into the scene as raw JSON, so it must be a valid object, if only {}; it
// is ignored when claudeRunning is false. Claude starts behind the browser, so a send has to reach
// an app that is not in front.
QByteArray sendScene(const char* claudeOptions, bool claudeRunning = true)
{
    const QString apps = claudeRunning ? QStringLiteral(R"([{"template": "claude", "pid": 4101, "front": false,
        "options": %1}, {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
        "front": true, "options": {}}])")
                                             .arg(QLatin1String(claudeOptions))
                                       : QStringLiteral(R"([{"template": "browser", "bundle": "com.apple.Safari",
        "name": "Safari", "pid": 4102, "front": true, "options": {}}])");
    // The clipboard starts as "earlier", so other words found there later were put there by the
    // send or the copy under test.
    return QStringLiteral(R"({"permissions": {"accessibility": true}, "pasteboard": {"string": "earlier"},
        "apps": %1})")
        .arg(apps)
        .toUtf8();
}

} // namespace

TEST(EnhanceSend, TheSendTextIsTheWordsThenALinePerPicture)
{
    struct Case {
        const char* name;
        QString words;
        QStringList notes;
        int lines;
        QString text;
    };
    // The number is how many newlines part neighbouring pictures: 1 starts a new line, 2 leaves an
    // empty line, 0 puts them on one line with a space. The gap between the words and the first
    // picture is an empty line whatever the number, and is absent when there are no words. An
    // empty note still leaves its picture's number and the space after it.
    const Case cases[] = {
        {"words alone", "Fix the chart", {}, 1, "Fix the chart"},
        {"pictures alone, one line between",
         "",
         {"the red bar", ""},
         1,
         sendMark + " 1 the red bar\n" + sendMark + " 2 "},
        {"no lines: one line of pictures",
         "Fix it",
         {"a", "b", "c"},
         0,
         "Fix it\n\n" + sendMark + " 1 a " + sendMark + " 2 b " + sendMark + " 3 c"},
        {"two lines: an empty line between",
         "Fix it",
         {"a", "b"},
         2,
         "Fix it\n\n" + sendMark + " 1 a\n\n" + sendMark + " 2 b"},
        {"notes are trimmed", "w", {"  spaced \n"}, 1, "w\n\n" + sendMark + " 1 spaced"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Enhance::sendText(c.words, c.notes, c.lines), c.text) << c.name;

    SendModel s;
    // Both fields are trimmed, and the rewrite wins only if something is left of it: " \n " trims
    // to nothing, so the ask is used.
    s.model.setDraft("  the ask \n");
    EXPECT_EQ(Enhance::sendWords(s.model), "the ask");
    s.model.setResult(" \n ");
    EXPECT_EQ(Enhance::sendWords(s.model), "the ask") << "a blank rewrite sends the ask";
    s.model.setResult(" the prompt ");
    EXPECT_EQ(Enhance::sendWords(s.model), "the prompt");
}

TEST(EnhanceSend, ALandedSendEmptiesTheWindowAndMarksTheAskSent)
{
    PasteRig rig(sendScene(R"({"pictureLanding": 0.1})"));
    Paster paster(rig.deps, nullptr);
    SendModel s;
    EnhanceModel& m = s.model;
    m.setDraft("rough ask");
    m.setResult("The prompt.");
    for (int i = 0; i < 3; ++i)
        m.attach(PasteRig::png(QColor(100 + i, 0, 0)));
    // Only the first picture gets a note, so the other two labels in the box end in a bare space.
    m.setShotNote(0, "first");
    m.setNote(QStringLiteral("an old note"));

    QStringList saves, events;
    Enhance::SendDeps d;
    d.paster = &paster;
    // Takes the place of the history: the first save gives the model an entry, which the second
    // save then finds. The draft is read inside the callback, so the list shows what the model
    // held at each save.
    d.save = [&](EnhanceModel& mm, bool sent) {
        saves << QStringLiteral("%1 %2").arg(sent ? "sent" : "unsent", mm.draft());
        if (!mm.entry())
            mm.setEntry(QStringLiteral("20260101-000000"));
    };
    d.hide = [&] { events << "hide"; };
    d.reopen = [&] { events << "reopen"; };
    Enhance::send(m, d);
    EXPECT_EQ(events, QStringList{"hide"});
    rig.advance(10);

    // The "sent" save still sees "rough ask", so it has to run before the model is emptied; the
    // other way round it would record an empty ask.
    EXPECT_EQ(saves, (QStringList{"unsent rough ask", "sent rough ask"}));
    // The rewrite goes into the box rather than the draft, followed by one line per picture.
    EXPECT_EQ(rig.boxText(4101), "The prompt.\n\n" + sendMark + " 1 first\n" + sendMark + " 2 \n" + sendMark + " 3 ");
    int pictures = 0;
    for (const QJsonObject& e : rig.effects("landed"))
        pictures += e.value("kind").toString() == "picture";
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(rig.logStarting("enhance: sent 3 pictures (").size(), 1) << qPrintable(rig.log.join("\n"));
    EXPECT_TRUE(m.draft().isEmpty());
    EXPECT_TRUE(m.result().isEmpty());
    EXPECT_TRUE(m.shots().isEmpty());
    // The entry made by the save and the old note set above both have to be gone, so the next ask
    // starts without them.
    EXPECT_FALSE(m.entry() || m.note() || m.problem());
    EXPECT_EQ(events, QStringList{"hide"}) << "the window stays hidden";
    EXPECT_EQ(paster.labels().next().trimmed(), sendMark + " 4") << "the next picture follows the three sent";
}

TEST(EnhanceSend, ASendThatDidNotLandKeepsEverythingAndCopiesTheWords)
{
    struct Case {
        const char* name;
        QByteArray scene;
        PasteTarget target;
        QString why;
        QString app;     // empty: none set
        QString shown{}; // the note's reason where it is not `why`
    };
    // `why` is the reason the log gives in every case. The note gives the same one except in the
    // first case, where `shown` replaces it and the empty `app` leaves the closing advice without
    // an app's name.
    const Case cases[] = {
        // No chat app set and no Claude app here: the note says so and names the setting.
        {"no chat app set", sendScene("{}", false), PasteTarget::claude, "Claude isn't running.", QString(),
         ChatAppWords::noneSet()},
        {"the second chat app not running", sendScene("{}"), PasteTarget::grok, "Grok Bot isn't running.", "Grok Bot"},
        {"the box hidden by a sheet", sendScene(R"({"sheet": true})"), PasteTarget::claude,
         "Couldn't find Claude's message box.", "Claude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteRig rig(c.scene);
        // SendDeps is given no target, so the case's choice reaches the send through the rig's
        // defaults.
        PasteTargets::store(*rig.defaults, c.target);
        Paster paster(rig.deps, nullptr);
        SendModel s;
        EnhanceModel& m = s.model;
        m.setDraft("rough ask");
        m.attach(PasteRig::png(Qt::red));
        m.setShotNote(0, "see here");
        // With an entry already set, the check below can tell that a failed send keeps the ask
        // tied to the same one.
        m.setEntry(QStringLiteral("20260101-000000"));
        QStringList saves, events;
        Enhance::SendDeps d;
        d.paster = &paster;
        d.save = [&](EnhanceModel&, bool sent) { saves << (sent ? "sent" : "unsent"); };
        d.hide = [&] { events << "hide"; };
        d.reopen = [&] { events << "reopen"; };
        Enhance::send(m, d);
        rig.advance(10);

        EXPECT_EQ(saves, QStringList{"unsent"});
        // The window hides before the outcome is known, so a failure has to bring it back.
        EXPECT_EQ(events, (QStringList{"hide", "reopen"}));
        EXPECT_EQ(m.draft(), "rough ask");
        EXPECT_EQ(m.shots().size(), 1);
        EXPECT_EQ(m.entry(), QStringLiteral("20260101-000000"));
        // For the second case this reads "Not sent: Grok Bot isn't running. Nothing here was
        // cleared, and the words are on the clipboard: click in Grok Bot's message box and press
        // Ctrl+V."
        EXPECT_EQ(m.note(), "Not sent: " + (c.shown.isEmpty() ? c.why : c.shown)
                                + " Nothing here was cleared, and the words are on the clipboard: "
                                + (c.app.isEmpty() ? QStringLiteral("press Ctrl+V where you want them.")
                                                   : "click in " + c.app + "'s message box and press Ctrl+V."));
        // The same text a landed send would have put in the box, picture label included, replaces
        // "earlier".
        EXPECT_EQ(rig.clipboard(), "rough ask\n\n" + sendMark + " 1 see here");
        EXPECT_TRUE(rig.logHas("enhance: not sent (" + c.why + "); kept, and the words copied"))
            << qPrintable(rig.log.join("\n"));
    }
}

TEST(EnhanceSend, NothingToSendDoesNothingAndCopyTakesTheRewriteAsItStands)
{
    PasteRig rig(sendScene("{}"));
    Paster paster(rig.deps, nullptr);
    SendModel s;
    s.model.setDraft(" \n ");
    int saves = 0;
    Enhance::SendDeps d;
    // hide and reopen stay unset here; the save count and the box show that nothing happened.
    d.paster = &paster;
    d.save = [&](EnhanceModel&, bool) { ++saves; };
    Enhance::send(s.model, d);
    rig.advance(5);
    EXPECT_EQ(saves, 0);
    // Claude is running in this scene, so the empty box comes from the blank draft and not from a
    // missing app.
    EXPECT_EQ(rig.boxText(4101), "");

    s.model.setResult("  padded prompt \n");
    Enhance::copy(s.model, paster);
    // Unlike sendWords, copy does not trim: the spaces and the newline stay.
    EXPECT_EQ(rig.clipboard(), "  padded prompt \n");
    EXPECT_EQ(rig.pops(), 1);
}
