#pragma once
// An agent's status dot: the red dot of unread results, or the working mark (the accent
// colour's ring behind one filled half).
#include "base/dock/agent_tile.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QPalette;

namespace gui::AgentDot {

void paint(QPainter& p, const QRectF& rect, AgentTile::Dot dot, const QPalette& palette);
inline constexpr double side = 9;

} // namespace gui::AgentDot
