/*
 * Checks that text is counted and cut by whole user-perceived characters and never inside one. A
 * table runs the count, prefix, suffix and drop-last functions over the same texts, from plain
 * letters to joined emoji, flags and Hangul. Separate tests cover counts that are zero, negative
 * or too large, and prefixes of 40, where a character may straddle the cut.
 */
#include "base/foundation/graphemes.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// The expected pieces are written out as UTF-8 rather than computed, so an error shared by two of
// the functions cannot hide. In a text of two characters or fewer, first2 and last2 are both the
// whole text.
struct GraphemeCase {
    const char* name;
    const char* text; // UTF-8
    qsizetype count;
    const char* first2;     // graphemePrefix(text, 2)
    const char* last2;      // graphemeSuffix(text, 2)
    const char* backspaced; // graphemeDropLast(text)
};

// Makes GoogleTest print the name of a failing case instead of the bytes of the struct.
void PrintTo(const GraphemeCase& c, std::ostream* os) { *os << c.name; }

class GraphemesTest : public ::testing::TestWithParam<GraphemeCase> {};

TEST_P(GraphemesTest, CountsAndCutsWholeCharacters)
{
    const GraphemeCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(graphemeCount(text), c.count);
    EXPECT_EQ(graphemePrefix(text, 2), QString::fromUtf8(c.first2));
    EXPECT_EQ(graphemeSuffix(text, 2), QString::fromUtf8(c.last2));
    EXPECT_EQ(graphemeDropLast(text), QString::fromUtf8(c.backspaced));
}

// Some literals are split because a hex escape takes every hex digit that follows: "\x81" and "a"
// in one literal would be read as a single escape, \x81a. CombiningMarks shows the counting: e
// with one mark, a with two marks and a plain o are six code points but three characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, GraphemesTest,
    ::testing::Values(
        GraphemeCase{"Empty", "", 0, "", "", ""}, GraphemeCase{"Ascii", "abc", 3, "ab", "bc", "ab"},
        GraphemeCase{"SingleLetter", "a", 1, "a", "a", ""},
        GraphemeCase{"CombiningMarks",
                     "e\xCC\x81"
                     "a\xCC\x88\xCC\x81"
                     "o",
                     3,
                     "e\xCC\x81"
                     "a\xCC\x88\xCC\x81",
                     "a\xCC\x88\xCC\x81"
                     "o",
                     "e\xCC\x81"
                     "a\xCC\x88\xCC\x81"},
        // Man, ZWJ, woman, ZWJ, girl: one family.
        GraphemeCase{"ZwjFamily", "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2,
                     "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                     "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "x"},
        // Two flags: regional indicators pair up, never across flags.
        GraphemeCase{"Flags", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7!", 3,
                     "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
                     "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7!",
                     "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},
        // Thumbs up with a skin tone, then a rainbow flag (white flag, VS16, ZWJ, rainbow).
        GraphemeCase{"ModifierAndVariation",
                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", 2,
                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88",
                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88",
                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
        GraphemeCase{"CrLfIsOne", "a\r\nb", 3, "a\r\n", "\r\nb", "a\r\n"},
        // Hangul jamo L V T form one syllable.
        GraphemeCase{"HangulJamo",
                     "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                     "b",
                     2,
                     "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                     "b",
                     "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                     "b",
                     "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(GraphemeLimitsTest, CountsOutOfRange)
{
    // The emoji takes two UTF-16 units, so the QString has size 4 but holds three characters. A
    // prefix of 3 therefore has to give the whole text, and a suffix of 1 both units.
    const QString text = QString::fromUtf8("ab\xF0\x9F\x98\x80");
    EXPECT_EQ(graphemePrefix(text, 0), QString());
    EXPECT_EQ(graphemePrefix(text, -1), QString());
    EXPECT_EQ(graphemePrefix(text, 3), text);
    EXPECT_EQ(graphemePrefix(text, 99), text);
    EXPECT_EQ(graphemeSuffix(text, 0), QString());
    EXPECT_EQ(graphemeSuffix(text, 1), QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(graphemeSuffix(text, 99), text);
    // Zero and negative counts mean that nothing is dropped, so the text comes back whole, while
    // for a prefix the same counts give an empty string.
    EXPECT_EQ(graphemeDropLast(text, 0), text);
    EXPECT_EQ(graphemeDropLast(text, -2), text);
    // Removes the emoji and the b, which is three units for two characters.
    EXPECT_EQ(graphemeDropLast(text, 2), QString("a"));
    EXPECT_EQ(graphemeDropLast(text, 3), QString());
    EXPECT_EQ(graphemeDropLast(text, 99), QString());
    EXPECT_EQ(graphemeDropLast(QString(), 1), QString());
}

} // namespace

// Long plain texts are cut without the boundary finder; the character after the cut still decides.
TEST(GraphemeLimitsTest, LongPrefixesKeepWholeCharacters)
{
    // A text of exactly the requested length; the cases below vary what stands at or before the
    // cut.
    const QString forty(40, u'x');
    struct Case {
        const char* name;
        QString text;
        qsizetype units; // of graphemePrefix(text, 40)
    } cases[] = {
        {"longer plain text", forty + "yyyy", 40},
        {"shorter plain text", QString(12, u'x'), 12},
        {"exactly forty", forty, 40},
        {"a mark after the fortieth joins it", forty + QString::fromUtf8("\xCC\x81") + "z", 41},
        {"CR LF as the fortieth", QString(39, u'x') + "\r\nz", 41},
        {"a CR before the cut", QString(10, u'x') + "\r\n" + QString(40, u'y'), 41},
        {"a letter beyond ASCII inside", QString::fromUtf8("\xC3\xA9") + QString(45, u'x'), 40},
    };
    // The expected units follow from the characters kept. With a mark after forty letters it is 40
    // + 1 = 41; with CR LF as the fortieth, 39 + 2 = 41; with CR LF earlier, 10 + 2 + 29 = 41. The
    // accented letter is one UTF-16 unit, so that case stays at 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString prefix = graphemePrefix(c.text, 40);
        EXPECT_EQ(prefix, c.text.left(c.units));
        // Counting the result again ties the two functions together; the minimum covers the text
        // of 12, which is shorter than the limit.
        EXPECT_EQ(graphemeCount(prefix), std::min<qsizetype>(40, graphemeCount(c.text)));
    }
}
