// Read-aloud buttons over one shared voice: each shows "Stop" exactly while its own text is
// spoken, whichever button started it.
#include "gui/conversation/speak_button.h"
#include "fake_voice.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(SpeakButton, FollowsWhatTheVoiceSpeaks)
{
    FakeVoice voice;
    SpeakButton a("run-1", "First answer", &voice);
    SpeakButton same("run-1", "First answer", &voice);
    SpeakButton b("run-2", "**Second** answer", &voice);
    const auto labels = [&] { return QStringList{a.text(), same.text(), b.text()}; };
    EXPECT_EQ(labels(), (QStringList{"Read aloud", "Read aloud", "Read aloud"}));

    QTest::mouseClick(&a, Qt::LeftButton);
    ASSERT_EQ(voice.spoken.size(), 1);
    EXPECT_EQ(voice.spoken.last(), (std::pair<QString, QString>{"First answer", "run-1"}));
    // The same identifier is the same text: both buttons can stop it.
    EXPECT_EQ(labels(), (QStringList{"Stop", "Stop", "Read aloud"}));

    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(voice.spoken.last(), (std::pair<QString, QString>{"**Second** answer", "run-2"}));
    EXPECT_EQ(labels(), (QStringList{"Read aloud", "Read aloud", "Stop"}));

    voice.finishSpeaking(); // it ended by itself
    EXPECT_EQ(labels(), (QStringList{"Read aloud", "Read aloud", "Read aloud"}));

    QTest::mouseClick(&same, Qt::LeftButton);
    EXPECT_TRUE(a.speaking());
    QTest::mouseClick(&a, Qt::LeftButton); // "Stop"
    EXPECT_FALSE(voice.speakingID().has_value());
    EXPECT_EQ(voice.spoken.size(), 3);
    EXPECT_EQ(labels(), (QStringList{"Read aloud", "Read aloud", "Read aloud"}));
}
