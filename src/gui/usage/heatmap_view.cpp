/*
 * Paints the activity grid into a widget of fixed size and answers hovering over it. Painting and
 * the hover help ask the same grid for a day's value and use the same 13-point step from cell to
 * cell, so the help speaks of the square that was drawn there. Both take a negative value as no
 * day to show.
 */
#include "gui/usage/heatmap_view.h"

#include "base/look/palette.h"
#include "gui/shell/shown.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

HeatmapView::HeatmapView(const ActivityReport& report, const QDate& today, const QLocale& locale, QWidget* parent)
    : QWidget(parent),
      report_(report),
      grid_(ActivityHeatmap::of(report, today, locale.firstDayOfWeek())),
      locale_(locale)
{
    setObjectName(QStringLiteral("usage:heatmap"));
    // sizeHint() reads grid_, which the initializer list has filled by now.
    setFixedSize(sizeHint());
}

QRectF HeatmapView::cell(int column, int row) { return QRectF(column * (side + gap), row * (side + gap), side, side); }

// The last square has no gap after it: seven rows take 7 * 13 - 3 = 88 points.
QSize HeatmapView::sizeHint() const { return {grid_.columns * (side + gap) - gap, 7 * (side + gap) - gap}; }

void HeatmapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor none = Palette::secondary().in(palette());
    none.setAlphaF(0.15);
    for (int c = 0; c < grid_.columns; ++c)
        for (int r = 0; r < 7; ++r) {
            const qint64 v = grid_.value(report_, c, r);
            if (v < 0)
                continue;
            QColor fill = accent;
            if (v == 0)
                fill = none;
            else
                fill.setAlphaF(grid_.strength(v));
            QPainterPath square;
            square.addRoundedRect(cell(c, r), 2, 2);
            p.fillPath(square, fill);
        }
}

bool HeatmapView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(e)->pos();
        // A gap belongs to the square on its left or above it: x = 25 gives column 1, whose square
        // spans 13 to 23.
        const int c = at.x() / (side + gap), r = at.y() / (side + gap);
        const qint64 v = c < grid_.columns && r < 7 ? grid_.value(report_, c, r) : -1;
        if (v >= 0)
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               gui::Shown::words(ActivityHeatmap::dayText(grid_.date(c, r), v, locale_)), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}
