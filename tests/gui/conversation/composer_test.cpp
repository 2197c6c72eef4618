// The message box driven with real keys and clicks: what Return and the send button hand on,
// the busy state that holds everything back, the screenshot chip, the text kept when a message
// cannot go, and hold-to-talk dictation over a scripted voice.
#include "gui/conversation/composer.h"
#include "fake_voice.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The rig plays the owner of the message box: it holds the text, which the composer reads and
// writes through two lambdas, and it records what the composer hands on, answering with accept.
// The tests type, click or call submit(), then compare the owner's text with what was sent and
// often with the field as well, so text that reaches only one side shows up. A test that changes
// the owner's text directly must call refresh() to carry it into the field.
struct ComposerRig {
    QString message; // the owner's text
    QStringList sent;
    bool accept = true;
    Voice* voice = nullptr;
    // Declared last so that it is destroyed first, while the text and the list its lambdas use
    // still exist. Those lambdas capture this, so a rig must stay where it was built.
    std::unique_ptr<Composer> composer;

    // The start text goes only into the owner's string; tests that pass one call refresh() before
    // they use the field.
    explicit ComposerRig(Voice* v = nullptr, const QString& start = {}) : message(start), voice(v)
    {
        composer = std::make_unique<Composer>(
            Composer::Binding{[this] { return message; }, [this](const QString& t) { message = t; }},
            [this](const QString& t) {
                // Recorded before the answer is given, so a refused message shows up in sent too.
                sent.append(t);
                return accept;
            },
            voice);
        composer->setPlaceholder("Message Pim…");
        composer->resize(420, 120);
        composer->show();
    }
    QPlainTextEdit* field() const { return composer->field(); }
    void type(const QString& text) { QTest::keyClicks(field(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(field(), k, m); }
};

QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

TEST(Composer, ReturnSendsAndShiftOrOptionReturnBreaksTheLine)
{
    struct Case {
        const char* name;
        QString typed;
        Qt::KeyboardModifiers modifiers;
        QStringList sent;
        QString left; // the field afterwards
    };
    // Trimming decides both whether something goes and what goes: "  hello  " is sent as "hello"
    // and empties the field, while three spaces send nothing and stay as typed.
    const Case cases[] = {
        {"plain Return sends the trimmed text", "  hello  ", Qt::NoModifier, {"hello"}, ""},
        {"Return on an empty field does nothing", "", Qt::NoModifier, {}, ""},
        {"Return on spaces only does nothing", "   ", Qt::NoModifier, {}, "   "},
        {"Shift-Return adds a line break", "one", Qt::ShiftModifier, {}, "one\n"},
        {"Option-Return adds a line break", "one", Qt::AltModifier, {}, "one\n"},
        {"Shift-Return in an empty field", "", Qt::ShiftModifier, {}, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposerRig rig;
        rig.type(c.typed);
        EXPECT_EQ(rig.message, c.typed); // typing lands in the owner's text
        rig.key(Qt::Key_Return, c.modifiers);
        EXPECT_EQ(rig.sent, c.sent);
        EXPECT_EQ(rig.message, c.left);
        EXPECT_EQ(rig.field()->toPlainText(), c.left);
    }
    // A line broken with Shift-Return goes as one message.
    ComposerRig rig;
    rig.type("first");
    rig.key(Qt::Key_Return, Qt::ShiftModifier);
    rig.type("second");
    // Key_Enter is the keypad's key, so this also checks that it sends as Return does.
    rig.key(Qt::Key_Enter);
    EXPECT_EQ(rig.sent, QStringList{"first\nsecond"});
}

TEST(Composer, SendButtonAndBusy)
{
    struct Case {
        const char* name;
        QString typed;
        bool image;
        bool busy;
        bool enabled;
        QStringList sent;
    };
    // The button and submit() judge blank text differently. Two spaces leave the button disabled,
    // two line breaks enable it, and neither sends anything. With a picture and no text, a
    // standard question is sent in place of the empty message.
    const Case cases[] = {
        {"empty", "", false, false, false, {}},
        {"spaces only", "  ", false, false, false, {}},
        {"line breaks only: enabled, sends nothing", "\n\n", false, false, true, {}},
        {"text", "hi", false, false, true, {"hi"}},
        {"screenshot and empty field", "", true, false, true, {"What's in this screenshot?"}},
        {"screenshot and text", "what is it", true, false, true, {"what is it"}},
        {"busy", "hi", false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposerRig rig(nullptr, c.typed);
        rig.composer->refresh();
        if (c.image)
            rig.composer->setImage(png(40, 20));
        rig.composer->setBusy(c.busy);
        EXPECT_EQ(rig.composer->sendButton()->isEnabled(), c.enabled);
        EXPECT_EQ(rig.field()->isEnabled(), !c.busy);
        // Called directly, this runs even where the button is disabled, so the busy row shows that
        // submit() itself holds "hi" back.
        rig.composer->submit(); // what the button or Return would do
        EXPECT_EQ(rig.sent, c.sent);
        // The owner's text is emptied only when something was sent; otherwise it must be exactly
        // what was typed, blanks included.
        EXPECT_EQ(rig.message, c.sent.isEmpty() ? c.typed : QString());
    }
    // A click on the enabled button sends.
    ComposerRig rig(nullptr, "by click");
    rig.composer->refresh();
    QTest::mouseClick(rig.composer->sendButton(), Qt::LeftButton);
    EXPECT_EQ(rig.sent, QStringList{"by click"});
}

TEST(Composer, AMessageThatCannotGoStaysInTheField)
{
    ComposerRig rig;
    rig.accept = false;
    rig.type("  keep me ");
    rig.key(Qt::Key_Return);
    EXPECT_EQ(rig.sent, QStringList{"keep me"});
    // Only the message handed on is trimmed; after a refusal the text keeps its outer spaces.
    EXPECT_EQ(rig.message, "  keep me ");
    EXPECT_EQ(rig.field()->toPlainText(), "  keep me ");
    rig.composer->setNote("It did not go.");
    EXPECT_TRUE(rig.composer->note()->isVisibleTo(rig.composer.get()));
    rig.composer->setNote({});
    EXPECT_FALSE(rig.composer->note()->isVisibleTo(rig.composer.get()));
}

TEST(Composer, ScreenshotChip)
{
    ComposerRig rig;
    int drops = 0;
    QObject::connect(rig.composer.get(), &Composer::imageDropped, [&] { ++drops; });
    EXPECT_FALSE(rig.composer->chip()->isVisibleTo(rig.composer.get()));
    // The width is the tighter limit here: 120/400 is 0.3 and 70/100 is 0.7, so the smaller factor
    // applies and the height becomes 30.
    rig.composer->setImage(png(400, 100));
    ASSERT_TRUE(rig.composer->chip()->isVisibleTo(rig.composer.get()));
    const auto* picture = rig.composer->chip()->findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    // Scaled to fit 120 × 70, keeping its shape.
    EXPECT_EQ(picture->pixmap().size(), QSize(120, 30));
    QTest::mouseClick(rig.composer->chip()->findChild<QToolButton*>("dropImage"), Qt::LeftButton);
    EXPECT_EQ(drops, 1);
    // Data that does not decode shows no chip, yet still counts for sending.
    rig.composer->setImage(QByteArray("not a picture"));
    EXPECT_FALSE(rig.composer->chip()->isVisibleTo(rig.composer.get()));
    EXPECT_TRUE(rig.composer->sendButton()->isEnabled());
    // The field is empty, so the picture alone kept the button enabled, and taking it away
    // disables the button.
    rig.composer->setImage(std::nullopt);
    EXPECT_FALSE(rig.composer->sendButton()->isEnabled());
}

TEST(Composer, TheOwnersTextComesInWithoutDisturbingTheCursor)
{
    ComposerRig rig;
    rig.type("hello world");
    QTextCursor c = rig.field()->textCursor();
    c.setPosition(5);
    rig.field()->setTextCursor(c);
    rig.composer->refresh(); // the same text: nothing moves
    EXPECT_EQ(rig.field()->textCursor().position(), 5);
    // The new text is five characters long, so position 5 is still valid, now at its end.
    // Replacing a field's whole text normally puts the cursor at the start, so the composer has to
    // restore it.
    rig.message = "hello"; // changed elsewhere (another chat pane of the window)
    rig.composer->refresh();
    EXPECT_EQ(rig.field()->toPlainText(), "hello");
    EXPECT_EQ(rig.field()->textCursor().position(), 5);
}

// Each row presses the button, feeds in live words, releases it and then delivers the final text.
// Heard words replace typed text rather than adding to it: "typed" becomes "turn the", then "turn
// the lights on".
TEST(Composer, HoldToTalk)
{
    {
        ComposerRig rig; // no voice: no talk button
        EXPECT_FALSE(rig.composer->talkButton()->isVisibleTo(rig.composer.get()));
    }
    struct Case {
        const char* name;
        QString typed;
        QStringList live;   // what the voice hears while held
        QString recognised; // the final text
        bool busyMidway;
        QStringList sent;
        QString left;
    };
    const Case cases[] = {
        {"heard and sent",
         "typed",
         {"turn the", "turn the lights on"},
         "turn the lights on",
         false,
         {"turn the lights on"},
         ""},
        {"nothing heard keeps the typed text", "typed", {}, "", false, {}, "typed"},
        {"a lone ellipsis is cleared", "", {"…"}, "", false, {}, ""},
        {"a turn starts working while held: filled, not sent", "", {"hello"}, "hello", true, {}, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVoice voice; // heard nothing yet: typed text stays until words come in
        ComposerRig rig(&voice, c.typed);
        rig.composer->refresh();
        QToolButton* talk = rig.composer->talkButton();
        ASSERT_TRUE(talk->isVisibleTo(rig.composer.get()));
        const int starts = voice.starts;
        QTest::mousePress(talk, Qt::LeftButton);
        EXPECT_EQ(voice.starts, starts + 1);
        EXPECT_TRUE(voice.listening());
        EXPECT_EQ(rig.field()->placeholderText(), "Listening…");
        for (const QString& words : c.live) {
            voice.hear(words);
            EXPECT_EQ(rig.message, words == "…" ? QString() : words);
        }
        // Busy begins between press and release, so the release must still end listening, and the
        // final text fills the field without being sent.
        if (c.busyMidway)
            rig.composer->setBusy(true);
        QTest::mouseRelease(talk, Qt::LeftButton);
        EXPECT_FALSE(voice.listening());
        // The final text arrives after the release, so what was sent and what is left are checked
        // only from here on.
        voice.recognise(c.recognised);
        EXPECT_EQ(rig.sent, c.sent);
        EXPECT_EQ(rig.message, c.left);
        EXPECT_EQ(rig.field()->placeholderText(), "Message Pim…");
    }
    // A press while busy starts no dictation, and its release sends nothing.
    FakeVoice voice;
    ComposerRig rig(&voice, "wait");
    rig.composer->refresh();
    rig.composer->setBusy(true);
    const int starts = voice.starts;
    QTest::mousePress(rig.composer->talkButton(), Qt::LeftButton);
    QTest::mouseRelease(rig.composer->talkButton(), Qt::LeftButton);
    EXPECT_EQ(voice.starts, starts);
    EXPECT_FALSE(voice.pending);
    EXPECT_EQ(rig.message, "wait");
}

TEST(Composer, TheFieldGrowsFromOneToEightLines)
{
    ComposerRig rig;
    const auto heightFor = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("line %1").arg(i));
        // Breaks go only between lines, so three lines hold two breaks and zero lines give an
        // empty text.
        rig.message = text.join('\n');
        rig.composer->refresh();
        // Lets layout work still waiting in the event queue run before the height is read.
        QCoreApplication::processEvents();
        return rig.field()->height();
    };
    // Heights are compared with each other, not with pixel numbers, because they depend on the
    // font.
    const int one = heightFor(1);
    const int three = heightFor(3);
    const int eight = heightFor(8);
    EXPECT_GT(three, one);
    EXPECT_GT(eight, three);
    EXPECT_EQ(heightFor(20), eight); // beyond eight lines it scrolls
    // An empty field keeps the height of one line, and the field must shrink back after the
    // twenty-line text.
    EXPECT_EQ(heightFor(0), one);
}
