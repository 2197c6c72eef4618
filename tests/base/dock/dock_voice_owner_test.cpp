// The dock's view of the voice agent: the phases the tile and the icon's glow read, the
// settings it changes through the agent, and the tile's gestures.
#include "base/dock/dock_voice_owner.h"

#include "base/live/voice_agent_rig.h"

#include <QSignalSpy>

namespace {

using Phase = DockVoiceAgent::Phase;

// The steps form one conversation on one owner, so their order matters: each starts in the phase
// the step before it left. Dropping or moving one changes what the later rows must expect.
TEST(DockVoiceOwner, FollowsTheAgentsPhaseAndTexts)
{
    voicetest::Rig rig;
    DockVoiceOwner owner(*rig.agent, &rig.voice, {});
    // Counts the signal through the base type, the one the tile knows, so the step loop can tell
    // whether an action announced itself.
    QSignalSpy changed(&owner, &DockVoiceAgent::changed);
    struct Step {
        const char* name;
        std::function<void()> act;
        Phase phase;
        QString heard, said;
    } steps[] = {
        {"at the start", [] {}, Phase::idle, "", ""},
        {"a press of the tile", [&] { owner.startTalking(); }, Phase::listening, "", ""},
        {"its release",
         [&] {
             // The release comes first and the recognised words after it; the turn is expected in
             // thinking, with those words as heard, once both have happened.
             owner.stopTalking();
             rig.voice.recognise("how far is the moon");
         },
         Phase::thinking, "how far is the moon", ""},
        {"the first sentence", [&] { rig.session().say("t1", "Far."); }, Phase::speaking, "how far is the moon",
         "Far."},
        {"a new conversation", [&] { owner.newConversation(); }, Phase::idle, "", ""},
    };
    for (const Step& s : steps) {
        // The count is taken before the action, and the check below asks for more rather than
        // exactly one more, so a step may signal several times. The first step does nothing and is
        // exempt.
        const qsizetype before = changed.size();
        s.act();
        EXPECT_EQ(owner.phase(), s.phase) << s.name;
        EXPECT_EQ(owner.heard(), s.heard) << s.name;
        EXPECT_EQ(owner.said(), s.said) << s.name;
        if (std::string(s.name) != "at the start") {
            EXPECT_GT(changed.size(), before) << s.name << ": the tile is told";
        }
    }
}

TEST(DockVoiceOwner, ItsSettingsAreTheAgents)
{
    voicetest::Rig rig;
    bool onlyHere = false;
    // The lambda captures the flag by reference, so flipping it later reaches the same owner
    // without building a new one.
    DockVoiceOwner owner(*rig.agent, &rig.voice, [&] { return onlyHere; });
    QStringList ids;
    for (const DockVoiceAgent::Hotkey& k : owner.hotkeys())
        ids << k.id;
    EXPECT_EQ(ids, (QStringList{"fn+control", "fn", "fn+option", "control+option", "right-command"}));
    EXPECT_EQ(owner.hotkey(), (DockVoiceAgent::Hotkey{"fn+control", "Fn + Control"}));
    owner.setHotkey("fn+option");
    EXPECT_EQ(rig.agent->hotkey().id, "fn+option");
    owner.setStyle(VoiceAgent::Style::detailed);
    EXPECT_EQ(rig.agent->style(), VoiceAgent::Style::detailed);
    EXPECT_EQ(owner.model(), "");
    owner.setModel("haiku");
    EXPECT_EQ(owner.model(), "haiku");
    // The choice must also land in the stored defaults under this key, not just in the owner.
    EXPECT_EQ(rig.defaults.object("model.voice"), QVariant("haiku"));
    owner.setEnabled(false);
    EXPECT_FALSE(rig.agent->enabled());
    EXPECT_FALSE(owner.enabled());
    // Whether the talk keys are heard outside our windows is the desktop's, asked as it is read.
    EXPECT_FALSE(owner.keysHeardOnlyHere());
    onlyHere = true;
    EXPECT_TRUE(owner.keysHeardOnlyHere());
}

} // namespace
