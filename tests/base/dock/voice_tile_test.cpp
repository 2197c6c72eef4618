// What the voice tile shows in each phase of the voice agent, and what a press and a release do.
#include "base/dock/voice_tile.h"

#include <gtest/gtest.h>

using Phase = DockVoiceAgent::Phase;
using Hue = VoiceTile::Hue;

TEST(VoiceTile, EachPhaseItsBadgeTitleAndDetail)
{
    const struct {
        const char* what;
        Phase phase;
        QString heard, said, dictating;
        VoiceTile tile;
    } cases[] = {
        {"idle before any answer: the talk key",
         Phase::idle,
         "",
         "",
         "",
         {Hue::accent, "mic", "Talk to Pim", "Hold here, or Fn + Control"}},
        {"idle after an answer keeps it",
         Phase::idle,
         "hi",
         "Hello there.",
         "",
         {Hue::accent, "mic", "Talk to Pim", "Hello there."}},
        {"listening with nothing recognised",
         Phase::listening,
         "",
         "old",
         "",
         {Hue::red, "waveform", "Listening\u2026", "say something"}},
        {"listening as words arrive",
         Phase::listening,
         "",
         "",
         "what is",
         {Hue::red, "waveform", "Listening\u2026", "what is"}},
        {"thinking shows what was said",
         Phase::thinking,
         "what is up",
         "",
         "x",
         {Hue::purple, "ellipsis", "Thinking\u2026", "what is up"}},
        {"speaking shows the answer",
         Phase::speaking,
         "q",
         "All good.",
         "",
         {Hue::accent, "speaker.wave.2.fill", "Speaking", "All good."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceTile::of(c.phase, c.heard, c.said, c.dictating, "Fn + Control", "Pim"), c.tile) << c.what;
    EXPECT_EQ(VoiceTile::tooltip("Fn + Control"), "Hold to talk, let go to send. Or hold Fn + Control anywhere");

    // Where the talk keys are heard only in our own windows (Wayland without the desktop's
    // shortcuts for apps), the words name the tile and the person's own shortcut, not the keys;
    // an answer still shows over them.
    EXPECT_EQ(VoiceTile::of(Phase::idle, "", "", "", "Fn + Control", "Pim", true),
              (VoiceTile{Hue::accent, "mic", "Talk to Pim", "Hold here, or your own shortcut"}));
    EXPECT_EQ(VoiceTile::of(Phase::idle, "hi", "Hello there.", "", "Fn + Control", "Pim", true).detail, "Hello there.");
    EXPECT_EQ(VoiceTile::tooltip("Fn + Control", true),
              "Hold to talk, let go to send. In other apps, use the shortcut you made in your desktop's keyboard "
              "settings with the commands in Settings › Voice");

    // A press starts a turn unless one is listening (the agent itself refuses while thinking);
    // a release sends only a listening turn.
    EXPECT_TRUE(VoiceTile::pressStarts(Phase::idle));
    EXPECT_TRUE(VoiceTile::pressStarts(Phase::speaking));
    EXPECT_TRUE(VoiceTile::pressStarts(Phase::thinking));
    EXPECT_FALSE(VoiceTile::pressStarts(Phase::listening));
    EXPECT_TRUE(VoiceTile::releaseSends(Phase::listening));
    for (Phase p : {Phase::idle, Phase::thinking, Phase::speaking})
        EXPECT_FALSE(VoiceTile::releaseSends(p));
}
