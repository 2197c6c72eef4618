// Cutting a streamed answer into spoken pieces, and the filler phrases while a tool runs.
#include "base/live/live_session.h"

#include <gtest/gtest.h>

namespace {

using Cut = LiveSession::Cut;

// The text before the end a rule found, or none.
std::optional<QString> upTo(const QString& text, std::optional<qsizetype> end)
{
    // A rule that found no end stays nullopt here. An empty string would read as a cut at position
    // 0 and hide the difference between the two.
    if (!end)
        return std::nullopt;
    // The end counts the characters to keep, so the mark is part of the result: for "Wow! Yes" the
    // expected "Wow!" stands for an end of 4.
    return text.left(*end);
}

// A full stop, question mark or exclamation mark ends a sentence once white space follows it; a
// line feed ends one by itself and stays in the text. In "It costs 3.5 dollars. Then" the first
// dot is passed over because a digit follows, and the second one cuts. "e.g. this" does cut after
// "e.g.": the rule knows no abbreviations.
TEST(LiveSessionPieces, SentenceEnd)
{
    struct Case {
        QString text;
        std::optional<QString> sentence;
    } cases[] = {
        {"", std::nullopt},
        {"Hello there. How", "Hello there."},
        {"How are you?", std::nullopt}, // the mark is last: the text may go on
        {"How are you? ", "How are you?"},
        {"Wow! Yes", "Wow!"},
        {"It costs 3.5 dollars. Then", "It costs 3.5 dollars."},
        {"It costs 3.", std::nullopt},
        {"e.g. this", "e.g."},
        {"a line\nnext", "a line\n"},
        {"\nrest", "\n"},
        {"no mark at all", std::nullopt},
        {QString::fromUtf8("今天天气很好。明天"), std::nullopt}, // full-width marks are ordinary characters
        {QString::fromUtf8("天气。\n明天"), QString::fromUtf8("天气。\n")},
        {QString::fromUtf8("Done.\u00a0Next"), "Done."},       // a no-break space is white space
        {QString::fromUtf8("Done.\u3000Next"), "Done."},       // so is the ideographic space
        {QString::fromUtf8("Done.\u0301 Next"), std::nullopt}, // a mark with an accent is another character
        {"Ok.\tGo", "Ok."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upTo(c.text, LiveSession::sentenceEnd(c.text)), c.sentence) << c.text.toStdString();
}

// A comma, semicolon or colon ends a phrase when white space follows and enough words stand before
// it: two are too few, three will do. In "Well, let me think about that, then" the first comma has
// one word before it, so the second one is taken.
TEST(LiveSessionPieces, PhraseEnd)
{
    struct Case {
        QString text;
        std::optional<QString> phrase;
    } cases[] = {
        {"", std::nullopt},
        {"Yes, of course", std::nullopt},
        {"Right now I think, yes", "Right now I think,"},
        {"Well, let me think about that, then", "Well, let me think about that,"},
        {"One two three; four", "One two three;"},
        {"One two three: four", "One two three:"},
        {"One two three,", std::nullopt}, // nothing follows the mark yet
        {"One two three,four", std::nullopt},
        {"One two. Three four five, six", std::nullopt}, // only before the first sentence mark
        {"  Leading   blanks, so", std::nullopt},        // leading blanks are no break, a run counts once
        {"  Leading   blanks   count, so", "  Leading   blanks   count,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upTo(c.text, LiveSession::phraseEnd(c.text)), c.phrase) << c.text.toStdString();
}

// Pieces come out trimmed, while the rest keeps its leading blank, so text that arrives later
// joins on unchanged. The last value of a cut says whether the turn has spoken: true if it was so
// before or if this cut gave a piece. That is why "\n\n" leaves it false and an empty text after
// earlier speech leaves it true.
TEST(LiveSessionPieces, Cut)
{
    // firstPhrase asks for an early first piece and has an effect only while spokeFirst is false.
    // With final no more text will come, so whatever is left, blanks aside, goes out.
    struct Case {
        const char* name;
        QString text;
        bool firstPhrase;
        bool spokeFirst;
        bool final;
        Cut cut;
    } cases[] = {
        {"a sentence and a start", "Hello there. How", false, false, false, {{"Hello there."}, " How", true}},
        {"a question waits for what follows", " How are you?", false, true, false, {{}, " How are you?", true}},
        {"the end delivers the rest", " How are you?", false, true, true, {{"How are you?"}, "", true}},
        {"several sentences at once",
         "One. Two! Three? Four",
         false,
         false,
         false,
         {{"One.", "Two!", "Three?"}, " Four", true}},
        {"a line end without a mark", "a line\nmore", false, false, false, {{"a line"}, "more", true}},
        {"an empty line gives no piece", "\n\n", false, false, false, {{}, "", false}},
        {"blanks only are never delivered", "  \t ", false, false, true, {{}, "", false}},
        {"nothing pending at the end", "", false, true, true, {{}, "", true}},
        {"the first phrase early",
         "Well, let me think about that, then",
         true,
         false,
         false,
         {{"Well, let me think about that,"}, " then", true}},
        {"only the first phrase of a turn",
         "Right now I think, yes",
         true,
         true,
         false,
         {{}, "Right now I think, yes", true}},
        {"first phrase then sentences",
         "So here we go, right. Next one. And",
         true,
         false,
         false,
         {{"So here we go,", "right.", "Next one."}, " And", true}},
        {"without the request no phrase",
         "Right now I think, yes",
         false,
         false,
         false,
         {{}, "Right now I think, yes", false}},
        {"Chinese only at line ends",
         QString::fromUtf8("你好。今天天气很好。"),
         false,
         false,
         false,
         {{}, QString::fromUtf8("你好。今天天气很好。"), false}},
        {"Chinese at the end of the turn",
         QString::fromUtf8("你好。今天天气很好。"),
         false,
         false,
         true,
         {{QString::fromUtf8("你好。今天天气很好。")}, "", true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveSession::cut(c.text, c.firstPhrase, c.spokeFirst, c.final), c.cut) << c.name;
}

// The first phrase fits the kind of tool, read from the last part of its name whatever the case;
// later ones depend on the number and language alone. Numbers 4 and 7 both give the phrase for
// nearly done, as three phrases taken in turn from 2 on would. A language without phrases, here
// "it", falls back to English, and number 0 is answered like 1.
TEST(LiveSessionPieces, Fillers)
{
    struct Case {
        const char* tool;
        int nth;
        const char* lang;
        const char* phrase;
    } cases[] = {
        {"WebFetch", 1, "de", "Einen Moment, ich lese die Seite."},
        {"weather", 2, "en", "Still on it."},
        {"anything", 3, "en", "One more look."},
        {"anything", 7, "fr", "Presque fini."},
        {"weather", 1, "it", "Checking the weather."},
        {"WebSearch", 1, "en", "Let me look that up."},
        {"mcp__calendar__free_time", 1, "en", "Checking your calendar."},
        {"mcp__zephle__calendar_events", 1, "zh", "我看看你的日历。"},
        {"mcp__zephle__hacker_news", 1, "ja", "ニュースを確認します。"},
        {"mcp__zephle__reddit", 1, "es", "Miro las noticias."},
        {"mcp__mail__MAIL_SEARCH", 1, "pt", "Vendo seu e-mail."},
        {"mcp__zephle__travel_time", 1, "ko", "지도를 확인할게요."},
        {"nearby", 1, "fr", "Je regarde la carte."},
        {"Bash", 1, "de", "Einen Moment."},
        {"Bash", 0, "en", "One moment."},
        {"weather", 2, "ko", "아직 찾고 있어요."},
        {"weather", 4, "zh", "快好了。"},
        {"search__weather__", 1, "en", "One moment."}, // the last part is empty: no kind
    };
    // The table holds UTF-8 bytes, so the expected phrase is decoded before it is compared.
    for (const Case& c : cases)
        EXPECT_EQ(LiveSession::filler(c.tool, c.nth, c.lang), QString::fromUtf8(c.phrase))
            << c.tool << " " << c.nth << " " << c.lang;
}

} // namespace
