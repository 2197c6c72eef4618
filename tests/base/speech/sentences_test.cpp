// The pieces a voice speaks: sentences as the text services find them, and long ones cut at a
// clause break, a space or a length, never inside a character.
#include "base/speech/sentences.h"

#include <gtest/gtest.h>

namespace {

// `clause` repeated `times` times, one sentence without a full stop.
QString runOn(const QString& clause, int times)
{
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << clause;
    return parts.join(QLatin1Char(' '));
}

TEST(Sentences, ShortSentencesStayWhole)
{
    EXPECT_EQ(Sentences::spoken("One.  Two!\n\nThree?"), (QStringList{"One.", "Two!", "Three?"}));
    EXPECT_EQ(Sentences::spoken(" \n "), QStringList());
    const QString exactly = QString(Sentences::longest - 1, 'a') + '.';
    EXPECT_EQ(Sentences::spoken(exactly), QStringList{exactly}) << "a sentence of the longest length is whole";
}

TEST(Sentences, ALongSentenceIsCutAtClausesSpacesOrALength)
{
    const QString commas = runOn("the parts arrive in the order they were written,", 30); // 1400 characters and more
    const QString spaces = runOn("and then another word", 70);
    const QString noSpace(1400, 'a');
    const QString emoji = QString::fromUtf8("👍🏽").repeated(100); // four code units each
    const QString chinese = QString::fromUtf8("我们今天下午去公园散步，").repeated(40);
    const struct {
        const char* name;
        QString text;
        QString ends; // how every piece but the last ends
    } cases[] = {
        {"at its commas", commas, ","},
        {"at spaces without a comma", spaces, ""},
        {"at the length without a space", noSpace, "a"},
        {"never inside a character", emoji, ""},
        {"at full-width commas", chinese, QString::fromUtf8("，")},
    };
    for (const auto& c : cases) {
        const QStringList pieces = Sentences::spoken(c.text);
        ASSERT_GT(pieces.size(), 1) << c.name;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            EXPECT_LE(pieces[i].size(), Sentences::longest) << c.name << " piece " << i;
            // The first piece may end at an earlier clause break, for an early first sound.
            const qsizetype atLeast = i == 0 && pieces.size() > 1 ? Sentences::firstShortest
                                      : i + 1 < pieces.size()     ? Sentences::shortest
                                                                  : 0;
            EXPECT_GT(pieces[i].size(), atLeast) << c.name << " piece " << i;
            if (i + 1 < pieces.size() && !c.ends.isEmpty()) {
                EXPECT_TRUE(pieces[i].endsWith(c.ends)) << c.name << ": " << pieces[i].toStdString();
            }
        }
        const bool spaced = c.text.contains(' ');
        EXPECT_EQ(pieces.join(spaced ? " " : ""), c.text) << c.name << ": nothing lost or changed";
        if (QString(c.name) == "at spaces without a comma") {
            for (const QString& p : pieces)
                for (const QString& w : p.split(' '))
                    EXPECT_TRUE(QStringList({"and", "then", "another", "word"}).contains(w))
                        << "cut between words: " << w.toStdString();
        }
        if (QString(c.name) == "never inside a character") {
            for (const QString& p : pieces)
                EXPECT_EQ(p.size() % 4, 0) << "whole emoji only";
        }
    }
    EXPECT_EQ(Sentences::spoken(noSpace).first().size(), Sentences::longest);
}

// The first piece holds the first sound: a long first sentence ends its first piece at an early
// clause break; later sentences, a short first one and one without such a break stay as before.
TEST(Sentences, TheFirstPieceEndsAtAnEarlyClauseBreak)
{
    const QString first = "The meeting moved to Thursday at ten, and the agenda now covers the budget, the hiring plan "
                          "and the launch.";
    const QString later = "It covers the budget, the hiring plan and the launch, and the room is booked for two hours.";
    EXPECT_EQ(Sentences::spoken(first + " " + later),
              (QStringList{"The meeting moved to Thursday at ten,",
                           "and the agenda now covers the budget, the hiring plan and the launch.", later}));
    EXPECT_EQ(Sentences::spoken("Short, and sweet."), QStringList{"Short, and sweet."});
    EXPECT_EQ(Sentences::spoken("Yes, the meeting moved to Thursday at ten and the agenda grew a lot."),
              QStringList{"Yes, the meeting moved to Thursday at ten and the agenda grew a lot."})
        << "a break within the first few characters is too early to cut at";
    const QString unbroken = "The meeting moved to Thursday at ten and the agenda now covers the budget too.";
    EXPECT_EQ(Sentences::spoken(unbroken), QStringList{unbroken});
}

} // namespace
