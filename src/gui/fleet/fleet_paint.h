#pragma once
// What the fleet views draw alike: the status dot, the text colours they share, the dimmed
// fill of a card, each from the palette it is drawn in, and their small symbol buttons.
#include "base/fleet/fleet_node.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>

class QPainter;
class QToolButton;
class QWidget;

namespace FleetPaint {

// A filled dot of the status word's colour, `diameter` points across, centred on `centre`.
void dot(QPainter& painter, const QPointF& centre, double diameter, const QString& status, const QPalette& palette);
QColor statusColor(const QString& status, const QPalette& palette);
// The accent, and the accent at the opacity of a focused row's ground.
QColor accent(const QPalette& palette);
QColor focusGround(const QPalette& palette);
// The faint fill of a card: the quaternary foreground at 40%.
QColor cardFill(const QPalette& palette);
QColor text(const QPalette& palette);
// A small borderless button showing a symbol, its tooltip also its accessible name.
QToolButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent);

} // namespace FleetPaint
