// The echo and mid-thought tests of what a caller said.
#include "base/phone/phone_talk.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneTalk, Echo)
{
    struct Case {
        const char* heard;
        const char* said;
        bool echo;
    } cases[] = {
        {"", "hello world", false},
        {"hello world", "", false},
        {"!!!", "hello", false},
        {"the weather is nice today", "the weather is nice", true}, // 4 of 5
        {"the weather is nice today", "the weather", false},        // 2 of 5
        {"one two three four five", "one two three", true},         // exactly 0.6
        {"one two three four five six", "one two three", false},    // one half
        {"Hello, world!", "hello world", true},
        {"yes yes yes no", "yes", true},    // a repeated word counts each time
        {"don't", "don t", true},           // an apostrophe splits a word
        {"Grüße 2024", "grüße 2024", true}, // letters and numbers of any script
        {"今天 天气", "今天", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhoneTalk::isEcho(QString::fromUtf8(c.heard), QString::fromUtf8(c.said)), c.echo)
            << c.heard << " / " << c.said;
    EXPECT_EQ(PhoneTalk::words("Don't STOP-me now"), (QStringList{"don", "t", "stop", "me", "now"}));
}

TEST(PhoneTalk, MidThought)
{
    struct Case {
        const char* text;
        bool open;
    } cases[] = {
        {"I went and", true},
        {"so,", true},
        {"um…", true},
        {"Wait...", true},
        {"well -", true},
        {"I went and.", false},
        {"I went to the store", false},
        {"I went to the", true},
        {"I'm", true},
        {"", false},
        {"   \n ", false},
        {"Is it?", false},
        {"好的。", false},
        {"真的？", false},
        {"I want THE", true},
        {"and then (the", true},  // punctuation trimmed from the last word
        {"wait for it —", false}, // an em dash is judged by the last word
        {"to the—", true},
        {"  and  \n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhoneTalk::midThought(QString::fromUtf8(c.text)), c.open) << c.text;
}

} // namespace
