#pragma once
// The dock's view of the hold-to-talk voice agent: its phase, texts and settings as the voice
// tile and the floating icon's glow read them, and the tile's gestures.
#include "base/dock/dock_voice_agent.h"

#include <functional>

class VoiceAgent;
class Voice;

class DockVoiceOwner final : public DockVoiceAgent {
    Q_OBJECT
public:
    // `voice` is the one whose dictation the tile shows as it goes (none: no live words);
    // `keysHeardOnlyHere` asks the desktop whether the talk keys are heard outside our windows.
    DockVoiceOwner(VoiceAgent& agent, Voice* voice, std::function<bool()> keysHeardOnlyHere, QObject* parent = nullptr);

    Phase phase() const override;
    QString heard() const override;
    QString said() const override;
    QString dictating() const override;
    Hotkey hotkey() const override;
    QList<Hotkey> hotkeys() const override;
    bool keysHeardOnlyHere() const override;
    void setHotkey(const QString& id) override;
    VoiceAgent::Style style() const override;
    void setStyle(VoiceAgent::Style style) override;
    bool enabled() const override;
    void setEnabled(bool on) override;
    QString model() const override;
    void setModel(const QString& id) override;
    void startTalking() override;
    void stopTalking() override;
    void newConversation() override;

private:
    VoiceAgent& agent_;
    std::function<bool()> keysHeardOnlyHere_;
};
