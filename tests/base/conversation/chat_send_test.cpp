// The composer's rules (when it may send, what it sends, Return, dictation) and one composer's
// sending: the message on its way until its run is published, a refused or failed launch that
// leaves the text in the field, and late answers of a launch nobody waits for.
#include "base/conversation/chat_send.h"

#include <gtest/gtest.h>

// Checks the composer's pure rules with tables, then follows ChatSender through one send at a
// time. A send calls a start function, which may refuse or take the message and answer later with
// a run id or with none. The sender waits from the launch until a published list holds that id, or
// until the answer is none. The tests hold the answer function themselves, so they decide the
// order in which answers and published runs arrive.
TEST(ComposerRules, WhatASubmitSendsAndWhenSendIsEnabled)
{
    struct Case {
        const char* message;
        bool image, busy;
        bool enabled;
        std::optional<QString> sent;
    };
    // The button ignores only blanks and tabs, while a submit also trims line breaks, so "\n\n"
    // enables the button but yields no text. Breaks inside the text are kept, as in "a\nb". A
    // picture alone gets a stock question, and a busy composer neither enables nor sends, whatever
    // it holds.
    const Case cases[] = {
        {"", false, false, false, std::nullopt},
        {"  \t ", false, false, false, std::nullopt},
        // Line breaks enable the button yet send nothing; the text stays.
        {"\n\n", false, false, true, std::nullopt},
        {"  hello there \n", false, false, true, "hello there"},
        {"", true, false, true, "What's in this screenshot?"},
        {" \n", true, false, true, "What's in this screenshot?"},
        {"what is this", true, false, true, "what is this"},
        {"hello", false, true, false, std::nullopt},
        {"", true, true, false, std::nullopt},
        {"a\nb", false, false, true, "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ComposerRules::sendEnabled(c.message, c.image, c.busy), c.enabled);
        EXPECT_EQ(ComposerRules::submitText(c.message, c.image, c.busy), c.sent);
    }
}

TEST(ComposerRules, ReturnAndDictation)
{
    using K = ComposerRules::ReturnKey;
    // Return submits only when both flags are false. Either one alone is enough to make it a line
    // break.
    EXPECT_EQ(ComposerRules::onReturn(false, false), K::submit);
    EXPECT_EQ(ComposerRules::onReturn(true, false), K::lineBreak);
    EXPECT_EQ(ComposerRules::onReturn(false, true), K::lineBreak);
    EXPECT_EQ(ComposerRules::onReturn(true, true), K::lineBreak);

    EXPECT_EQ(ComposerRules::liveText("…"), "");
    EXPECT_EQ(ComposerRules::liveText("turn the"), "turn the");

    struct Case {
        const char* heard;
        const char* message;
        ComposerRules::Dictated result;
    };
    // Heard text replaces the message as a whole and is not appended, so "turn the" does not
    // appear twice. The flag is true only when something was heard.
    const Case cases[] = {
        {"turn the lights on", "turn the", {"turn the lights on", true}},
        {"", "typed before", {"typed before", false}}, // nothing heard keeps what is there
        {"", "…", {"", false}},                        // a lone ellipsis is cleared
        {"", "", {"", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ComposerRules::dictated(c.heard, c.message), c.result);
    }
}

TEST(ChatSend, AFailedMessageGoesBackIntoTheField)
{
    struct Case {
        const char* sent;
        const char* field;
        const char* result;
    };
    // A blank field is simply replaced. Other text stays below the failed message, on a line of
    // its own, unless it already begins with that message: "hello again" is left as it is, without
    // a second "hello".
    const Case cases[] = {
        {"hello", "", "hello"},
        {"hello", "  \n", "hello"},
        {"hello", "and more", "hello\nand more"},
        {"hello", "hello again", "hello again"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatSend::restored(c.sent, c.field), c.result) << c.field;
}

namespace {

// Stands in for the composer: the sender reads and writes field through callbacks and reports
// changes by raising the counter. The callbacks hold this, so the rig must not be copied or moved.
struct SenderRig {
    QString field;
    int changes = 0;
    ChatSender sender{{[this] { return field; }, [this](const QString& t) { field = t; }, [this] { ++changes; }}};
    ChatSender::Started started; // the last launch's answer
    QStringList launched;

    // With false the launch is refused and nothing is recorded. With true the text is noted and
    // the answer function is kept in started, so the test can call it whenever it likes. A later
    // launch overwrites it.
    ChatSender::Start start(bool goes)
    {
        return [this, goes](const QString& text, ChatSender::Started s) {
            if (!goes)
                return false;
            launched.append(text);
            started = std::move(s);
            return true;
        };
    }
};

Run run(const QString& id)
{
    Run r;
    r.id = id;
    return r;
}

} // namespace

TEST(ChatSender, WaitsUntilItsRunIsPublished)
{
    SenderRig rig;
    int arrived = 0;
    ASSERT_TRUE(rig.sender.send("hi", rig.start(true), "refused", [&] { ++arrived; }));
    EXPECT_EQ(rig.launched, QStringList{"hi"});
    EXPECT_TRUE(rig.sender.waiting());
    // Following has to be asked for with the last argument of send(), which is left out here.
    EXPECT_FALSE(rig.sender.following());
    // Runs published before the launch answered, or other runs, end nothing.
    rig.sender.published({run("20260101-000000")});
    EXPECT_TRUE(rig.sender.waiting());
    // The answer only tells which run to look for. The wait goes on until that id turns up in a
    // published list.
    rig.started(QStringLiteral("20260102-000000"));
    EXPECT_TRUE(rig.sender.waiting());
    rig.sender.published({run("20260101-000000")});
    EXPECT_TRUE(rig.sender.waiting());
    EXPECT_EQ(arrived, 0);
    rig.sender.published({run("20260102-000000"), run("20260101-000000")});
    EXPECT_FALSE(rig.sender.waiting());
    EXPECT_EQ(arrived, 1);
    // Publishing the same run again must not call the arrival callback a second time.
    rig.sender.published({run("20260102-000000")});
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(rig.sender.note().isEmpty());
    EXPECT_TRUE(rig.field.isEmpty());
}

TEST(ChatSender, TextIsKeptWhenNothingCanBeSent)
{
    struct Case {
        const char* name;
        bool goes;        // the launch could be made at all
        // Here start returns true, yet send() must return false, because the launch has already
        // failed by then.
        bool failsAtOnce; // its answer "none" came before `start` returned
        bool failsLater;
        bool returned;
        const char* note;
        const char* field; // after the answer, with "typed" in the field meanwhile
    };
    const Case cases[] = {
        {"refused", false, false, false, false, "refused", "typed"},
        {"failed at once", true, true, false, false,
         "That message didn't go out. It's back in the field; the log says why.", "typed"},
        {"failed later", true, false, true, true,
         "That message didn't go out. It's back in the field; the log says why.", "hi\ntyped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderRig rig;
        rig.field = "typed";
        ChatSender::Start start = rig.start(c.goes);
        // Replaces the rig's start with one that answers inside the call, before send() has
        // returned to its caller.
        if (c.failsAtOnce)
            start = [](const QString&, ChatSender::Started s) {
                s(std::nullopt);
                return true;
            };
        // "hi" is passed in while the field holds "typed", which shows who restores the text. When
        // send() returns false the field is left as it was. After a true return the sender itself
        // must put "hi" back, giving "hi\ntyped".
        const bool went = rig.sender.send("hi", start, "refused", {}, true);
        EXPECT_EQ(went, c.returned);
        if (c.failsLater) {
            EXPECT_TRUE(rig.sender.following());
            rig.started(std::nullopt);
        }
        EXPECT_FALSE(rig.sender.waiting());
        EXPECT_EQ(rig.sender.note(), c.note);
        EXPECT_EQ(rig.field, c.field);
        EXPECT_GT(rig.changes, 0);
    }
}

TEST(ChatSender, LateAnswersOfAnEarlierSendOrAGoneSenderAreIgnored)
{
    SenderRig rig;
    ASSERT_TRUE(rig.sender.send("first", rig.start(true), "refused"));
    // A copy is needed because the second launch overwrites rig.started.
    ChatSender::Started first = rig.started;
    first(QStringLiteral("20260101-000001"));
    rig.sender.published({run("20260101-000001")});
    ASSERT_FALSE(rig.sender.waiting());
    ASSERT_TRUE(rig.sender.send("second", rig.start(true), "refused"));
    first(std::nullopt); // the first launch's answer again: not the second's
    EXPECT_TRUE(rig.sender.waiting());
    // Had the old answer been taken for the second launch, "second" would have been put back here.
    EXPECT_TRUE(rig.field.isEmpty());

    // Declared outside the block so that it outlives both the sender and the field its callbacks
    // refer to.
    ChatSender::Started orphan;
    {
        QString field;
        ChatSender gone({[&] { return field; }, [&](const QString& t) { field = t; }, {}});
        gone.send(
            "x",
            [&](const QString&, ChatSender::Started s) {
                orphan = std::move(s);
                return true;
            },
            "refused");
    }
    orphan(std::nullopt); // nothing left to tell; must not touch the destroyed field
    // The test passes by getting here: there is no state left to compare after the call.
    SUCCEED();
}
