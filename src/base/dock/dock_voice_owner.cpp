/*
 * Presents the voice agent in the form the dock reads: questions and gestures are passed straight
 * to the agent, and none of its state is copied here. The agent's changes and the dictation's live
 * words both come out as the one changed signal, on which a listener reads again what it shows.
 * The agent is held by reference, so it must outlive this object.
 */
#include "base/dock/dock_voice_owner.h"

#include "base/live/voice_agent.h"
#include "base/speech/voice.h"

DockVoiceOwner::DockVoiceOwner(VoiceAgent& agent, Voice* voice, std::function<bool()> keysHeardOnlyHere,
                               QObject* parent)
    : DockVoiceAgent(parent), agent_(agent), keysHeardOnlyHere_(std::move(keysHeardOnlyHere))
{
    connect(&agent_, &VoiceAgent::changed, this, &DockVoiceAgent::changed);
    // A null voice is allowed; then only the agent's own signal announces changes.
    if (voice)
        connect(voice, &Voice::heardChanged, this, &DockVoiceAgent::changed);
}

DockVoiceAgent::Phase DockVoiceOwner::phase() const
{
    // There is no default case, so a compiler that warns of unhandled values points here when the
    // agent gains a phase. Idle leaves the switch and ends at the last return.
    switch (agent_.phase()) {
    case VoiceAgent::Phase::listening:
        return Phase::listening;
    case VoiceAgent::Phase::thinking:
        return Phase::thinking;
    case VoiceAgent::Phase::speaking:
        return Phase::speaking;
    case VoiceAgent::Phase::idle:
        break;
    }
    return Phase::idle;
}

QString DockVoiceOwner::heard() const { return agent_.heard(); }
QString DockVoiceOwner::said() const { return agent_.said(); }
QString DockVoiceOwner::dictating() const { return agent_.dictating(); }
DockVoiceAgent::Hotkey DockVoiceOwner::hotkey() const { return {agent_.hotkey().id, agent_.hotkeyLabel()}; }

QList<DockVoiceAgent::Hotkey> DockVoiceOwner::hotkeys() const
{
    QList<Hotkey> out;
    for (const VoiceHotkey& k : VoiceHotkey::all())
        out.append({k.id, k.label});
    return out;
}

// An empty function counts as no, and is tested first because calling it would throw.
bool DockVoiceOwner::keysHeardOnlyHere() const { return keysHeardOnlyHere_ && keysHeardOnlyHere_(); }

void DockVoiceOwner::setHotkey(const QString& id) { agent_.setHotkey(id); }
VoiceAgent::Style DockVoiceOwner::style() const { return agent_.style(); }
void DockVoiceOwner::setStyle(VoiceAgent::Style style) { agent_.setStyle(style); }
bool DockVoiceOwner::enabled() const { return agent_.enabled(); }
void DockVoiceOwner::setEnabled(bool on) { agent_.setEnabled(on); }
QString DockVoiceOwner::model() const { return agent_.model(); }
void DockVoiceOwner::setModel(const QString& id) { agent_.setModel(id); }
void DockVoiceOwner::startTalking() { agent_.startTalking(); }
void DockVoiceOwner::stopTalking() { agent_.stopTalking(); }
void DockVoiceOwner::newConversation() { agent_.newConversation(); }
