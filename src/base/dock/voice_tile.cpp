#include "base/dock/voice_tile.h"

using Phase = DockVoiceAgent::Phase;

VoiceTile VoiceTile::of(Phase phase, const QString& heard, const QString& said, const QString& dictating,
                        const QString& hotkeyLabel, const QString& persona)
{
    switch (phase) {
    case Phase::idle:
        return {Hue::accent, "mic", QStringLiteral("Talk to ") + persona,
                said.isEmpty() ? QStringLiteral("Hold here, or ") + hotkeyLabel : said};
    case Phase::listening:
        return {Hue::red, "waveform", QStringLiteral("Listening\u2026"),
                dictating.isEmpty() ? QStringLiteral("say something") : dictating};
    case Phase::thinking:
        return {Hue::purple, "ellipsis", QStringLiteral("Thinking\u2026"), heard};
    case Phase::speaking:
        return {Hue::accent, "speaker.wave.2.fill", QStringLiteral("Speaking"), said};
    }
    return {};
}

VoiceTile VoiceTile::of(const DockVoiceAgent& a, const QString& persona)
{
    return of(a.phase(), a.heard(), a.said(), a.dictating(), a.hotkey().label, persona);
}

QString VoiceTile::tooltip(const QString& hotkeyLabel)
{
    return QStringLiteral("Hold to talk, let go to send. Or hold ") + hotkeyLabel + QStringLiteral(" anywhere");
}

bool VoiceTile::pressStarts(Phase phase) { return phase != Phase::listening; }

bool VoiceTile::releaseSends(Phase phase) { return phase == Phase::listening; }
