// The take to chat's self-test judges a briefing by four criteria: its length in words, that it
// reads aloud (no lists, tables, headings, code or links), that it covers what is open and
// what comes next, and that no key or token is in it.
#include "base/history/checks/brief_check.h"
#include "base/history/credentials.h"

#include <gtest/gtest.h>

namespace {

// `n` words that say what is open and what comes next, with `extra` in place of some of them.
QString briefing(qsizetype n, const QString& extra = {})
{
    QStringList words{"The", "form", "is", "still", "open", "and", "next", "is", "the", "receipt"};
    const qsizetype own = extra.isEmpty() ? 0 : BriefCheck::words(extra);
    while (words.size() + own < n)
        words << "word";
    return words.join(' ') + (extra.isEmpty() ? QString() : u' ' + extra);
}

TEST(BriefCheck, TheFourCriteria)
{
    struct Case {
        const char* name;
        QString text;
        std::array<bool, 4> passed;
    };
    const QList<Case> cases{
        {"249 words", briefing(249), {false, true, true, true}},
        {"250 words", briefing(250), {true, true, true, true}},
        {"450 words", briefing(450), {true, true, true, true}},
        {"451 words", briefing(451), {false, true, true, true}},
        {"spread over lines and tabs",
         briefing(300).replace(" word word ", "\nword\t\tword\n\n"),
         {true, true, true, true}},
        {"a heading line", briefing(300, "\n# Where it stands"), {true, false, true, true}},
        {"a link", briefing(300, "see http://example.com"), {true, false, true, true}},
        {"a link in capitals is still a word", briefing(300, "HTTP is fine"), {true, true, true, true}},
        {"a table", briefing(300, "a | b"), {true, false, true, true}},
        {"code", briefing(300, "```sh"), {true, false, true, true}},
        {"a dash list", briefing(300, "\n- first"), {true, false, true, true}},
        {"a star list", briefing(300, "\n* first"), {true, false, true, true}},
        {"an indented dash is no list line", briefing(300, "\n  - aside"), {true, true, true, true}},
        {"next without open", briefing(300).replace("open", "shut"), {true, true, false, true}},
        {"open without next", briefing(300).replace("next", "then"), {true, true, false, true}},
        {"OPEN and NEXT in capitals",
         briefing(300).replace("open", "OPEN").replace("next", "Next"),
         {true, true, true, true}},
        {"a removed key", briefing(300, "[removed]"), {true, true, true, false}},
        {"an Anthropic key", briefing(300, "sk-ant-api03-x"), {true, true, true, false}},
        {"a GitHub token", briefing(300, "ghp_abc"), {true, true, true, false}},
        {"an AWS access key id", briefing(300, "AKIAABCDEFGHIJKLMNOP"), {true, true, true, false}},
        {"AKIA and only 15 more", briefing(300, "AKIAABCDEFGHIJKLMNO"), {true, true, true, true}},
        {"a JSON Web Token", briefing(300, "eyJhbGciOiJIUzI1NiJ9.x"), {true, true, true, false}},
        {"eyJ too short for a token", briefing(300, "eyJabc.def"), {true, true, true, true}},
        {"a key prefix in another case", briefing(300, "SK-ANT-x"), {true, true, true, true}},
        {"nothing at all", QString(), {false, true, false, true}},
    };
    for (const Case& c : cases) {
        const QList<BriefCheck::Criterion> judged = BriefCheck::judge(c.text);
        ASSERT_EQ(judged.size(), 4) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(judged.at(i).passed, c.passed.at(i)) << c.name << ": " << qPrintable(judged.at(i).name);
    }
    const QList<BriefCheck::Criterion> names = BriefCheck::judge({});
    EXPECT_EQ(BriefCheck::line(names.at(0)), "FAIL about 300 to 400 words");
    EXPECT_EQ(BriefCheck::line(names.at(1)), "ok   reads aloud: no lists, tables, headings, code or links");
    EXPECT_EQ(names.at(2).name, "covers what's open and what's next");
    EXPECT_EQ(names.at(3).name, "no key or token in it");
}

TEST(BriefCheck, RemovingCredentialsLeavesNoneToFind)
{
    const QString text
        = "a sk-ant-api03-AbC_1-x b ghp_0123abcDEF c AKIAABCDEFGHIJKLMNOP d eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig e";
    EXPECT_TRUE(Credentials::found(text));
    EXPECT_EQ(Credentials::removed(text), "a [removed] b [removed] c [removed] d [removed] e");
    EXPECT_FALSE(Credentials::found(Credentials::removed(text)));
    EXPECT_EQ(Credentials::removed("nothing secret here"), "nothing secret here");
}

} // namespace
