// The voice agent's styles, its session prompt and the model choices every picker offers.
#include "base/live/voice_agent.h"
#include "base/models/model_catalogue.h"

#include "base/models/model_name.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Style = VoiceAgent::Style;
using Model = ModelOption;

// Checks the fixed texts of the voice agent and the list of models a picker shows. The first two
// tests call pure functions: a style is turned into its stored word and label and back, and the
// prompt is compared as one whole string. The remaining tests share a fixture with a temporary
// directory, write a models file there or leave it absent, and compare the resulting list with one
// built-in default list. A file can change labels in that list, but not its identifiers, order or
// length.
TEST(VoiceAgent, Styles)
{
    struct Case {
        Style style;
        const char* raw;
        const char* label;
    } cases[] = {
        {Style::brief, "brief", "Brief (one sentence)"},
        {Style::normal, "normal", "Normal (a few sentences)"},
        {Style::detailed, "detailed", "Detailed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoiceAgent::rawValue(c.style), c.raw);
        EXPECT_EQ(VoiceAgent::label(c.style), c.label);
        // The stored word has to lead back to the same style, or a saved choice would be lost on
        // the next read.
        EXPECT_EQ(VoiceAgent::style(c.raw), c.style);
    }
    // Lookup is case-sensitive, and an unknown word gives no style. Choosing a fallback is left to
    // storedStyle, which turns both a missing and an unknown value into normal.
    EXPECT_EQ(VoiceAgent::style("Brief"), std::nullopt);
    EXPECT_EQ(VoiceAgent::storedStyle(std::nullopt), Style::normal);
    EXPECT_EQ(VoiceAgent::storedStyle(QString("chatty")), Style::normal);
    EXPECT_EQ(VoiceAgent::storedStyle(QString("detailed")), Style::detailed);
}

TEST(VoiceAgent, Prompt)
{
    const VoiceLanguage english{"en-US", "English"};
    const VoiceLanguage german{"de-DE", "Deutsch"};
    const QString head
        = "You're talking with the user by voice; every word you write is read aloud by a speech engine. ";
    // Starts and ends with a line feed, so the text that follows it in a prompt begins on a line
    // of its own.
    const QString lang = "\nAnswer in the language the user just spoke; if they switch languages, switch with them.\n";
    struct Case {
        const char* name;
        Style style;
        VoiceLanguage language;
        bool whisper;
        QString middle;
    } cases[] = {
        {"brief, English", Style::brief, english, false, "Answer in one short sentence." + lang},
        {"normal, German, platform recognizer", Style::normal, german, false,
         "Answer in one to three short sentences." + lang + "They usually speak Deutsch."},
        {"detailed, German, Whisper", Style::detailed, german, true,
         "Answer in a short spoken paragraph, up to about six sentences." + lang},
    };
    // The usual-language sentence appears for German with the platform recognizer, but neither for
    // English nor with Whisper. Without it, the line feed ending the language line meets the one
    // added here, which leaves an empty line before the rules.
    for (const Case& c : cases)
        EXPECT_EQ(VoiceAgent::prompt(c.style, c.language, c.whisper),
                  head + c.middle + "\n" + VoiceAgent::speechRules())
            << c.name;
    // The rules line as it stands, also for the brief style that contradicts it.
    EXPECT_EQ(VoiceAgent::speechRules().size(), 640);
    EXPECT_TRUE(VoiceAgent::speechRules().startsWith("Write for the ear: plain spoken sentences"));
    EXPECT_TRUE(VoiceAgent::speechRules().contains("two or three sentences, then stop."));
    EXPECT_FALSE(VoiceAgent::speechRules().contains('\n'));
}

// GoogleTest builds a new fixture for each test, so each starts with an empty directory and no
// models file until write() is called.
class VoiceAgentModels : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("models.json"); }
    // Opening with WriteOnly truncates, so a second call replaces the earlier content. The file
    // closes when f goes out of scope, so the bytes are on disk before the catalogue reads them. A
    // failed ASSERT leaves only this helper, not the calling test.
    void write(const QByteArray& bytes)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QList<Model> defaults()
    {
        return {{"", "Claude Code's default"},
                {"opus", "Opus 5.5"},
                {"fable", "Fable 5.1"},
                {"sonnet", "Sonnet 5"},
                {"haiku", "Haiku 4.5"}};
    }
};

TEST_F(VoiceAgentModels, WithoutAFileTheKnownIdentifiers)
{
    EXPECT_EQ(ModelCatalogue::pickable(file()), defaults());
    // Skips the first entry, whose empty id names no model. For the others, the label must be what
    // ModelName makes of the known identifier, which keeps the two tables in step.
    for (const Model& m : defaults().mid(1))
        EXPECT_EQ(ModelName::pretty(ModelCatalogue::knownAs().value(m.id)), m.label);
}

TEST_F(VoiceAgentModels, TheFileRenamesOnlyTheLabels)
{
    // The trailing eight-digit group is dropped from the label, so claude-sonnet-5-5-20260101
    // reads Sonnet 5.5. The unknown key adds no row, and models the file omits keep their default
    // label.
    write(R"({"opus": "claude-opus-6-1", "sonnet": "claude-sonnet-5-5-20260101", "other": "x"})");
    QList<Model> want = defaults();
    want[1].label = "Opus 6.1";
    want[3].label = "Sonnet 5.5";
    EXPECT_EQ(ModelCatalogue::pickable(file()), want);
}

TEST_F(VoiceAgentModels, AFileThatIsNotAnObjectOfTextsCountsAsEmpty)
{
    // One value that is not text voids the whole object: the valid opus entry beside the number 4
    // is ignored too. The others are an array, plain words and an object without its closing
    // brace.
    for (const QByteArray& bytes :
         {QByteArray(R"({"opus": "claude-opus-6-1", "haiku": 4})"), QByteArray(R"(["claude-opus-6-1"])"),
          QByteArray("not json"), QByteArray(R"({"opus": "claude-opus-6-1")")}) {
        write(bytes);
        EXPECT_EQ(ModelCatalogue::pickable(file()), defaults()) << bytes.constData();
    }
}

} // namespace
