#pragma once
// The application's icon as the dock draws it, as rules: the glow of the voice agent's phase,
// the slow pulse while it is busy, and the one mark over the top-right corner (the unread
// count before the working mark).
#include "base/dock/dock_voice_agent.h"

#include <QColor>
#include <QString>
#include <optional>

namespace DockIconRules {

enum class Badge { none, count, working };
Badge badge(qint64 unread, bool working);
// "99+" from 100 on, else the count.
QString countText(qint64 unread);

// The glow's colour: none while idle; red listening, purple thinking, the accent speaking,
// each at 90%.
std::optional<QColor> glow(DockVoiceAgent::Phase phase, const QColor& red, const QColor& purple, const QColor& accent);

// Sizes relative to the icon's side.
struct Metrics {
    double glowRadius;
    double fontSize;
    double padding;
    double minSide;
    double offset;
    double markPadding;
    double cornerRadius; // of the grey square drawn when there is no icon picture
};
Metrics metrics(double side);
// The badge's fill: red 1.0, green 0.23, blue 0.19.
QColor badgeRed();

// The pulse: the scale at absolute time t (seconds since 1 January 2001, UTC), between 1.0 and
// 1.06, with a period of 1.2 s listening, 2.4 s thinking and 1.8 s speaking; 1.0 while idle.
double period(DockVoiceAgent::Phase phase);
double scale(DockVoiceAgent::Phase phase, double t);
// Seconds since 1 January 2001, UTC, of a moment in milliseconds since the Unix epoch.
double referenceSeconds(qint64 unixMs);

} // namespace DockIconRules
