// The speech languages, the script tests, speakable lines and the language of a turn.
#include "base/speech/voice.h"

#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The list of identifiers is compared in order, so adding, dropping or moving a language means
// changing the size and the list together. named() and chosen() both end at English when they find
// no match: no value at all, an identifier outside the table such as it-IT, or a stored value that
// is not a string.
TEST(VoiceLanguage, TableAndFallback)
{
    const QList<VoiceLanguage>& all = VoiceLanguage::all();
    // An assertion rather than an expectation, since all.at(3) below needs at least four entries.
    ASSERT_EQ(all.size(), 10);
    QStringList ids;
    for (const VoiceLanguage& l : all)
        ids << l.id;
    EXPECT_EQ(ids,
              (QStringList{"en-US", "zh-CN", "zh-TW", "yue-CN", "ja-JP", "ko-KR", "es-MX", "fr-FR", "de-DE", "pt-BR"}));
    EXPECT_EQ(all.at(3).label, QString::fromUtf8("粵語"));

    const VoiceLanguage english{"en-US", "English"};
    EXPECT_EQ(VoiceLanguage::named(std::nullopt), english);
    EXPECT_EQ(VoiceLanguage::named(QString("it-IT")), english);
    EXPECT_EQ(VoiceLanguage::named(QString("de-DE")), (VoiceLanguage{"de-DE", "Deutsch"}));

    // The settings get a path in a fresh temporary folder, so the first check starts with nothing
    // stored.
    QTemporaryDir dir;
    platform::Defaults d("test", dir.filePath("d.json"));
    EXPECT_EQ(VoiceLanguage::chosen(d), english) << "nothing stored";
    d.set("voiceLanguage", QString("it-IT"));
    EXPECT_EQ(VoiceLanguage::chosen(d), english);
    d.set("voiceLanguage", QString("ko-KR"));
    EXPECT_EQ(VoiceLanguage::chosen(d).label, QString::fromUtf8("한국어"));
    // This replaces the stored ko-KR, so English here shows that the number was turned down and
    // that the earlier choice was not kept.
    d.set("voiceLanguage", qint64(3));
    EXPECT_EQ(VoiceLanguage::chosen(d), english) << "a number is no language";
}

// The two tests are independent and can both hold: 漢字とかな has Chinese characters and kana. Kana
// alone is not Chinese, Chinese characters alone are not Japanese, and Hangul is neither. One
// character is enough, as the single 㐀 among Latin letters shows.
TEST(Voice, ScriptTests)
{
    struct Case {
        const char* text;
        bool japanese;
        bool chinese;
    } cases[] = {
        {"こんにちは", true, false},     {"カタカナ", true, false},
        {"今天天气很好", false, true},   {"漢字とかな", true, true},
        {"㐀 extension A", false, true}, {"Hello", false, false},
        {"한국어", false, false},        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Voice::isJapanese(QString::fromUtf8(c.text)), c.japanese) << c.text;
        EXPECT_EQ(Voice::isChinese(QString::fromUtf8(c.text)), c.chinese) << c.text;
    }
}

// In a table the separator row vanishes, cells are joined with ", " and the row ends in a full
// stop. An empty cell between filled ones keeps its place, but a row of nothing else is dropped.
// The lines that remain also go through the rewriting for speech, which is why "$5k & more" comes
// out in words.
TEST(Voice, PlainLines)
{
    struct Case {
        const char* name;
        QString markdown;
        QString plain;
    } cases[] = {
        {"fenced code goes with both fences", "Before\n```swift\nlet x = 1\n```\nAfter", "Before\nAfter"},
        {"an unclosed fence drops the rest", "Before\n```\ncode\nmore", "Before"},
        {"table", "| a | b |\n|---|:--:|\n| 1 | 2 |", "a, b.\n1, 2."},
        {"row of empty cells", "| | |", ""},
        {"empty cells stay", "| a | | c |", "a, , c."},
        {"heading", "# Title", "Title"},
        {"quote", "> quoted", "quoted"},
        {"bullet", "- item", "item"},
        {"rule", "---", ""},
        {"numbered item stays", "1. item", "1. item"},
        {"emphasis", "**bold** and snake_case", "bold and snakecase"},
        {"link keeps its text", "See [the docs](https://example.com/a) now", "See the docs now"},
        {"bare address vanishes", "Go to https://example.com/x?y=1 today", "Go to today"},
        {"address alone drops the line", "https://example.com", ""},
        {"empty lines and blanks go", "  one  \n\n\t\ntwo", "one\ntwo"},
        {"every line break splits", QString("a\rb\u2028c\u0085d"), "a\nb\nc\nd"},
        {"kept lines are spoken", "- It costs $5k & more", "It costs 5 thousand dollars and more"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Voice::plain(c.markdown), c.plain) << c.name;
}

// Money has to be recognised before the general decimal rule: "$3.50" becomes dollars and cents,
// while a bare "3.5" becomes "3 point 5". With a scale letter the decimal is kept, so "$1.5M" is
// "1 point 5 million dollars". Capitals matter for "vs": "VS Code" stays as it is.
TEST(Voice, SpokenForTheEar)
{
    struct Case {
        const char* text;
        const char* spoken;
    } cases[] = {
        {"$5k", "5 thousand dollars"},
        {"$1.5M", "1 point 5 million dollars"},
        {"$12", "12 dollars"},
        {"$3.50", "3 dollars and 50 cents"},
        {"$1,000.50", "1,000 dollars and 50 cents"},
        {"10–12", "10 to 12"},
        {"10 - 12", "10 to 12"},
        {"2024-05-01", "2024 to 05 to 01"},
        {"72°F", "72 degrees"},
        {"50 %", "50 percent"},
        {"3 hrs", "3 hours"},
        {"1 hr", "1 hours"},
        {"2.5 km", "2 point 5 kilometers"},
        {"5 min", "5 minutes"},
        {"3 mi away", "3 miles away"},
        {"6ft", "6 feet"},
        {"A & B", "A and B"},
        {"e.g.", "for example"},
        {"i.e. this", "that is this"},
        {"A vs B", "A versus B"},
        {"A vs. B", "A versus B"},
        {"canvas vs", "canvas versus"},
        {"VS Code", "VS Code"},
        {"a   b", "a  b"}, // one pass: three blanks become two
        {"version 3.5", "version 3 point 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Voice::spoken(QString::fromUtf8(c.text)), QString::fromUtf8(c.spoken)) << c.text;
}

// Without a Whisper model the detected "de" is ignored and the chosen language decides. With one,
// the detected language wins, and an empty detection falls back on the chosen language.
TEST(Voice, SpokenLanguage)
{
    const VoiceLanguage yue{"yue-CN", QString::fromUtf8("粵語")};
    const VoiceLanguage french{"fr-FR", "Français"};
    struct Case {
        const char* name;
        std::optional<QString> whisper;
        QString detected;
        VoiceLanguage chosen;
        QString spoken;
    } cases[] = {
        {"platform recognizer: the chosen language", std::nullopt, "de", yue, "yu"},
        {"Whisper with a detected language", QString("small"), "de", french, "de"},
        {"Whisper before any detection", QString("small"), "", french, "fr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Voice::spokenLanguage(c.whisper, c.detected, c.chosen), c.spoken) << c.name;
}

// Kana decides first, so 漢字とかな is "ja" although it has Chinese characters too and "zh" was spoken.
// The spoken language matters only when the script leaves a choice: "Hello" turns "zh" into "en"
// but leaves "fr" alone, and "12:30" has no letters, so "zh" stands.
TEST(Voice, LanguageOfAText)
{
    struct Case {
        const char* text;
        const char* spoken;
        const char* language;
    } cases[] = {
        {"こんにちは", "en", "ja"}, {"今天天气很好", "en", "zh"}, {"漢字とかな", "zh", "ja"},
        {"Hello", "zh", "en"},      {"12:30", "zh", "zh"},        {"Hello", "fr", "fr"},
        {"é", "zh", "en"},          {"\u0301", "zh", "en"}, // a mark is a letter here
    };
    for (const Case& c : cases)
        EXPECT_EQ(Voice::languageOf(QString::fromUtf8(c.text), c.spoken), c.language) << c.text << " / " << c.spoken;
}

} // namespace
