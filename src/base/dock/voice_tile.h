#pragma once
// What the dock's voice tile shows in each phase of the voice agent: the badge's colour and
// symbol, the title and the detail line, and its tooltip.
#include "base/dock/dock_voice_agent.h"

#include <QString>

struct VoiceTile {
    enum class Hue { accent, red, purple };

    Hue hue = Hue::accent;
    QString symbol;
    QString title;
    QString detail;
    bool operator==(const VoiceTile&) const = default;

    // `dictating` is the live dictation's words, `persona` the assistant's name. Where the talk
    // keys are heard only in our own windows (`keysHeardOnlyHere`) the words name the tile and
    // the person's own desktop shortcut instead of keys nothing hears.
    static VoiceTile of(DockVoiceAgent::Phase phase, const QString& heard, const QString& said,
                        const QString& dictating, const QString& hotkeyLabel, const QString& persona,
                        bool keysHeardOnlyHere = false);
    static VoiceTile of(const DockVoiceAgent& agent, const QString& persona);
    static QString tooltip(const QString& hotkeyLabel, bool keysHeardOnlyHere = false);
    static QString tooltip(const DockVoiceAgent& agent);
    // A press (or a move while held) starts a turn unless one is being listened to; a release
    // ends only a turn that is listening.
    static bool pressStarts(DockVoiceAgent::Phase phase);
    static bool releaseSends(DockVoiceAgent::Phase phase);
};
