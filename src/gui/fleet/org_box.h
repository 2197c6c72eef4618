#pragma once
// The two pieces the org and teams charts are drawn with: a box (a title on at most two lines
// and a subtitle, on a translucent fill with a border of its tint, emphasised when focused) and
// a strip of connector lines from a parent down to its children.
#include "base/fleet/fleet_chart_geometry.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>

class QPainter;

struct OrgBox {
    QString title;
    QString subtitle;
    QColor tint;
    QSizeF size;
    bool focused = false;
    QColor fill;

    void paint(QPainter& painter, const QPointF& topLeft, const QFont& base, const QPalette& palette) const;
    // A strip `height` high whose left edge stands at `topLeft`.
    static void lines(QPainter& painter, const FleetLines& lines, const QPointF& topLeft, double height,
                      const QPalette& palette);
};
