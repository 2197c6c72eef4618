/*
 * Turns the unread count, the working state and the voice phase into what is painted on the icon.
 * No timer or state is kept: the pulse follows from the phase and the time passed in, which
 * referenceSeconds supplies in the unit scale takes.
 */
#include "base/dock/dock_icon_rules.h"

#include <cmath>
#include <numbers>

namespace DockIconRules {

Badge badge(qint64 unread, bool working)
{
    if (unread >= 1)
        return Badge::count;
    return working ? Badge::working : Badge::none;
}

QString countText(qint64 unread) { return unread >= 100 ? QStringLiteral("99+") : QString::number(unread); }

std::optional<QColor> glow(DockVoiceAgent::Phase phase, const QColor& red, const QColor& purple, const QColor& accent)
{
    QColor c;
    switch (phase) {
    case DockVoiceAgent::Phase::idle:
        return std::nullopt;
    case DockVoiceAgent::Phase::listening:
        c = red;
        break;
    case DockVoiceAgent::Phase::thinking:
        c = purple;
        break;
    case DockVoiceAgent::Phase::speaking:
        c = accent;
        break;
    }
    // Sets the alpha outright, so any transparency in the colour passed in is lost.
    c.setAlphaF(0.9f);
    return c;
}

Metrics metrics(double side)
{
    // Filled by position, so the order here must match the fields of Metrics.
    return {0.12 * side, 0.2 * side, 0.07 * side, 0.32 * side, 0.02 * side, 0.1 * side, 0.22 * side};
}

QColor badgeRed() { return QColor::fromRgbF(1.0f, 0.23f, 0.19f); }

double period(DockVoiceAgent::Phase phase)
{
    switch (phase) {
    case DockVoiceAgent::Phase::listening:
        return 1.2;
    case DockVoiceAgent::Phase::thinking:
        return 2.4;
    case DockVoiceAgent::Phase::speaking:
        return 1.8;
    case DockVoiceAgent::Phase::idle:
        break;
    }
    return 0;
}

double scale(DockVoiceAgent::Phase phase, double t)
{
    const double p = period(phase);
    // Idle has period 0; returning here keeps it out of the division below.
    if (p <= 0)
        return 1.0;
    // Maps the sine's -1 to 1 onto 0 to 1: listening peaks at 1.06 when t is 0.3 s and is back at
    // 1.0 at 0.9 s.
    return 1 + 0.06 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * t / p));
}

double referenceSeconds(qint64 unixMs)
{
    // 2001-01-01T00:00:00Z is 978307200 s after the Unix epoch.
    return double(unixMs) / 1000.0 - 978307200.0;
}

} // namespace DockIconRules
