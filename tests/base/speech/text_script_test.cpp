// The script a text is mostly written in, and emoji alone, as the choice of a voice reads them.
#include "base/speech/text_script.h"

#include <gtest/gtest.h>

namespace {

TEST(TextScript, TheScriptOfMostOfTheLetters)
{
    const struct {
        QString text;
        QString name; // "" for none
        QString language;
    } cases[] = {
        {"Hello, world 42", "", ""},
        {"", "", ""},
        {"... !? 123", "", ""},
        {QString::fromUtf8("مرحبا بالعالم"), "Arabic", "ar"},
        {QString::fromUtf8("سلام دنیا"), "Arabic", "ar"}, // Persian in Arabic letters
        {QString::fromUtf8("שָׁלוֹם"), "Hebrew", "he"},      // points are marks of the script
        {QString::fromUtf8("Привет, мир"), "Cyrillic", "ru"},
        {QString::fromUtf8("Γειά σου"), "Greek", "el"},
        {QString::fromUtf8("안녕하세요"), "Hangul", "ko-KR"},
        {QString::fromUtf8("नमस्ते"), "Devanagari", "hi"},
        {QString::fromUtf8("สวัสดี"), "Thai", "th"},
        {QString::fromUtf8("សួស្តី"), "Khmer", "km"},
        {QString::fromUtf8("The word Привет means hello"), "", ""}, // mostly Latin
        {QString::fromUtf8("Привет Bob"), "Cyrillic", "ru"},
        {QString::fromUtf8("Привет 12345678"), "", ""},   // digits count as Latin
        {QString::fromUtf8("١٢٣ مرحبا"), "Arabic", "ar"}, // Arabic digits are Arabic
        {QString::fromUtf8("你好"), "", ""},              // Chinese has its own voices
        {QString::fromUtf8("こんにちは"), "", ""},
        {QString::fromUtf8("😀🎉"), "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<TextScript> s = TextScript::of(c.text);
        EXPECT_EQ(s ? s->name : QString(), c.name) << c.text.toStdString();
        EXPECT_EQ(s ? s->language : QString(), c.language) << c.text.toStdString();
    }
}

TEST(TextScript, SymbolsAlone)
{
    for (const char* text : {"😀🎉", "👍🏽", "❤️", "👨‍👩‍👧", " ★ ", "+ = ×"})
        EXPECT_TRUE(TextScript::symbolsOnly(QString::fromUtf8(text))) << text;
    for (const char* text : {"", "   ", "...", "ok 👍", "1️⃣", "😀 مرحبا", "3 ★"})
        EXPECT_FALSE(TextScript::symbolsOnly(QString::fromUtf8(text))) << text;
}

} // namespace
