/*
 * Holds the callbacks and the voice agent that features install, and tells listeners through one
 * signal. Each setter stores first and emits afterwards, so a slot that reads back sees the new
 * value.
 */
#include "base/dock/dock_owners.h"

#include "base/dock/dock_voice_agent.h"

DockOwners& DockOwners::shared()
{
    // Allocated once and never deleted, so it outlives static objects torn down at exit.
    static auto* owners = new DockOwners;
    return *owners;
}

void DockOwners::setSettings(std::function<void()> open)
{
    settings_ = std::move(open);
    emit changed();
}

void DockOwners::setGuide(std::function<void()> start)
{
    guide_ = std::move(start);
    emit changed();
}

void DockOwners::setEnhance(std::function<void()> open)
{
    enhance_ = std::move(open);
    emit changed();
}

void DockOwners::setTakeToChat(std::function<void()> start)
{
    takeToChat_ = std::move(start);
    emit changed();
}

void DockOwners::setBoard(Board board)
{
    board_ = std::move(board);
    emit changed();
}

void DockOwners::setVoice(DockVoiceAgent* agent)
{
    // Without this, the old agent's destruction would still emit changed, and setting the same
    // agent twice would connect it twice.
    if (voice_)
        disconnect(voice_, nullptr, this, nullptr);
    // A QPointer is cleared before destroyed is emitted, so voice() is already null when that
    // signal arrives.
    voice_ = agent;
    // A voice agent that goes away takes its tile with it.
    if (agent)
        connect(agent, &QObject::destroyed, this, &DockOwners::changed);
    emit changed();
}

void DockOwners::setEditSnippets(std::function<void(const LensStore&)> open)
{
    editSnippets_ = std::move(open);
    emit changed();
}
