/*
 * Turns the voice agent's phase and texts into the tile's look, and decides what a press and a
 * release do. The overloads taking an agent only read its current values and pass them to the
 * plain-value ones, so the wording can be had without an agent. Nothing is kept between calls: a
 * tile made earlier doesn't follow later changes.
 */
#include "base/dock/voice_tile.h"

using Phase = DockVoiceAgent::Phase;

VoiceTile VoiceTile::of(Phase phase, const QString& heard, const QString& said, const QString& dictating,
                        const QString& hotkeyLabel, const QString& persona, bool keysHeardOnlyHere)
{
    switch (phase) {
    case Phase::idle:
        // A non-empty `said` takes the place of the hint, so the idle tile tells how to talk only
        // when there is nothing else to show.
        if (!said.isEmpty())
            return {Hue::accent, "mic", QStringLiteral("Talk to ") + persona, said};
        return {Hue::accent, "mic", QStringLiteral("Talk to ") + persona,
                keysHeardOnlyHere ? QStringLiteral("Hold here, or your own shortcut")
                                  : QStringLiteral("Hold here, or ") + hotkeyLabel};
    case Phase::listening:
        return {Hue::red, "waveform", QStringLiteral("Listening\u2026"),
                dictating.isEmpty() ? QStringLiteral("say something") : dictating};
    case Phase::thinking:
        return {Hue::purple, "ellipsis", QStringLiteral("Thinking\u2026"), heard};
    case Phase::speaking:
        return {Hue::accent, "speaker.wave.2.fill", QStringLiteral("Speaking"), said};
    }
    // Reached only for a value outside the four phases: an accent tile with empty texts.
    return {};
}

VoiceTile VoiceTile::of(const DockVoiceAgent& a, const QString& persona)
{
    return of(a.phase(), a.heard(), a.said(), a.dictating(), a.hotkey().label, persona, a.keysHeardOnlyHere());
}

QString VoiceTile::tooltip(const QString& hotkeyLabel, bool keysHeardOnlyHere)
{
    if (keysHeardOnlyHere)
        return QStringLiteral("Hold to talk, let go to send. In other apps, use the shortcut you made in your "
                              "desktop's keyboard settings with the commands in Settings › Voice");
    return QStringLiteral("Hold to talk, let go to send. Or hold ") + hotkeyLabel + QStringLiteral(" anywhere");
}

QString VoiceTile::tooltip(const DockVoiceAgent& a) { return tooltip(a.hotkey().label, a.keysHeardOnlyHere()); }

bool VoiceTile::pressStarts(Phase phase) { return phase != Phase::listening; }

bool VoiceTile::releaseSends(Phase phase) { return phase == Phase::listening; }
