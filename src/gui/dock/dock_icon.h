#pragma once
// The application's icon as the dock draws it: the picture with the voice agent's glow and
// pulse, and over its top-right corner the red count of unread runs ("99+" from 100) or, with
// none, the working mark.
#include "base/dock/dock_voice_agent.h"

#include <QRectF>
#include <QRegion>

class QPainter;
class QPalette;
class QIcon;

namespace gui::DockIcon {

struct Signals {
    DockVoiceAgent::Phase phase = DockVoiceAgent::Phase::idle;
    qint64 unread = 0;
    bool working = false;
};

// Paints the icon into `frame` (its side the icon's size); `picture` is the application's
// icon, drawn inside its artwork margin; `scale` is the pulse at this moment. A null picture
// draws a grey rounded square.
void paint(QPainter& p, const QRectF& frame, const QIcon& picture, const Signals& s, double scale,
           const QPalette& palette, const QRectF& bounds);
// Where the count badge lies for a count in a frame; empty without a count.
QRectF badgeRect(const QRectF& frame, qint64 unread, const QRectF& bounds);
// What `paint` covers with opaque pixels, whatever the pulse: the rounded tile, the badge or
// the working mark, and while the voice agent is busy its glow. A window cut to it shows no
// see-through ground, which a display without a compositor draws black.
QRegion shape(const QRectF& frame, const Signals& s, const QRectF& bounds);

} // namespace gui::DockIcon
