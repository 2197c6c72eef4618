#pragma once
// What the dock's voice tile needs of the hold-to-talk voice agent, which lives in the live
// voice sessions and installs itself into DockOwners once it exists. `changed` is emitted
// whenever any value read here moves.
#include "base/live/voice_agent.h"

#include <QList>
#include <QObject>
#include <QString>

class DockVoiceAgent : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, listening, thinking, speaking };
    struct Hotkey {
        QString id;
        QString label;
        bool operator==(const Hotkey&) const = default;
    };

    using QObject::QObject;

    virtual Phase phase() const = 0;
    // What the user said in this turn, and the agent's current or last answer.
    virtual QString heard() const = 0;
    virtual QString said() const = 0;
    // The live words of the dictation under way (the dictation object's own).
    virtual QString dictating() const = 0;
    virtual Hotkey hotkey() const = 0;
    virtual QList<Hotkey> hotkeys() const = 0;
    // Whether the talk keys are heard only inside our own windows (a Wayland desktop that binds
    // no shortcuts for apps), where a shortcut of the desktop's own, made with the command the
    // Settings window gives, stands in for them.
    virtual bool keysHeardOnlyHere() const = 0;
    virtual void setHotkey(const QString& id) = 0;
    virtual VoiceAgent::Style style() const = 0;
    virtual void setStyle(VoiceAgent::Style style) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    // "model.voice"; empty when unset.
    virtual QString model() const = 0;
    virtual void setModel(const QString& id) = 0;

    virtual void startTalking() = 0;
    virtual void stopTalking() = 0;
    virtual void newConversation() = 0;

signals:
    void changed();
};
