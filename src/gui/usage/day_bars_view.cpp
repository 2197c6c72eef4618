/*
 * Draws the day axis of a bar chart by hand, taking pens, font and label brush from the chart's
 * own horizontal axis. Positions are worked out from the chart's present geometry at each paint,
 * so nothing has to be refreshed after a resize. Grid lines go in the background pass, behind the
 * bars; the axis line, ticks and dates go in the foreground pass. Without a horizontal axis
 * neither pass adds anything.
 */
#include "gui/usage/day_bars_view.h"

#include <QAbstractBarSeries>
#include <QChart>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

namespace {

constexpr double dayTick = 5; // the marks under the axis line, as Qt's axes draw them
constexpr double dayGap = 8;  // the least room between two dates

} // namespace

DayBarsView::DayBarsView(QChart* chart, QAbstractBarSeries* series, QList<QDate> days, QWidget* parent)
    : QChartView(chart, parent), series_(series), days_(std::move(days))
{
}

// Tick, a gap of 2 and one line of text, rounded up: a height of 14.3 gives 21.3, so 22.
// labelTop() uses the same tick and gap; change them together or the dates leave their margin.
int DayBarsView::room(const QFont& labels) { return int(std::ceil(dayTick + 2 + QFontMetricsF(labels).height())); }

QAbstractAxis* DayBarsView::dayAxis() const
{
    const QList<QAbstractAxis*> axes = chart()->axes(Qt::Horizontal, series_);
    return axes.isEmpty() ? nullptr : axes.first();
}

// The view shows the scene from its top left, unscaled: the scene's coordinates are the view's.
double DayBarsView::centre(qsizetype bar) const
{
    // Bar i is centred on the value i of the horizontal axis, so its index serves as the x value.
    return chart()->mapToScene(chart()->mapToPosition(QPointF(double(bar), 0), series_)).x();
}

double DayBarsView::labelTop() const { return chart()->mapToScene(chart()->plotArea().bottomLeft()).y() + dayTick + 2; }

double DayBarsView::labelHeight() const
{
    const QAbstractAxis* axis = dayAxis();
    return QFontMetricsF(axis ? axis->labelsFont() : font()).height();
}

QList<DayLabels::Placed> DayBarsView::labels() const
{
    const QAbstractAxis* axis = dayAxis();
    if (!axis || days_.isEmpty())
        return {};
    const QFontMetricsF metrics(axis->labelsFont());
    DayLabels::Room room;
    room.bars = days_.size();
    room.first = centre(0);
    // The pitch is averaged over the whole span: 10 bars with centres from 20 to 380 give 360 / 9
    // = 40. A single bar has no pitch, and the test avoids dividing by zero.
    room.pitch = days_.size() > 1 ? (centre(days_.size() - 1) - room.first) / double(days_.size() - 1) : 0;
    room.from = 0;
    // Dates may reach past the plot as far as the edge of the view.
    room.to = viewport()->width();
    room.gap = dayGap;
    const QLocale locale;
    return DayLabels::place(
        room,
        [&](qsizetype i) {
            const QDate& day = days_.at(i);
            return day.isValid() ? locale.toString(day, QStringLiteral("MMM d")) : QString();
        },
        [&](const QString& text) { return metrics.horizontalAdvance(text); },
        [&](const QString& text, double width) { return metrics.elidedText(text, Qt::ElideRight, width); });
}

QRectF DayBarsView::plot() const { return chart()->mapToScene(chart()->plotArea()).boundingRect(); }

QList<double> DayBarsView::boundaries() const
{
    // Where the days are far enough apart for a line between them to be seen.
    QList<double> out;
    const QRectF area = plot();
    const double pitch = days_.isEmpty() ? 0 : area.width() / double(days_.size());
    // A plot 800 wide with 400 days has a pitch of exactly 2 and still gets its lines; at 700 wide
    // it is 1.75 and gets none.
    if (pitch < 2)
        return out;
    out.reserve(days_.size() + 1);
    // Both outer edges count, so n days give n + 1 positions.
    for (qsizetype i = 0; i <= days_.size(); ++i)
        out.append(area.left() + double(i) * pitch);
    return out;
}

void DayBarsView::drawBackground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawBackground(painter, rect);
    const QAbstractAxis* axis = dayAxis();
    if (!axis || !axis->isGridLineVisible())
        return;
    const QRectF area = plot();
    painter->save();
    painter->setPen(axis->gridLinePen());
    for (const double x : boundaries())
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter->restore();
}

void DayBarsView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    const QAbstractAxis* axis = dayAxis();
    if (!axis || days_.isEmpty())
        return;
    const QRectF area = plot();
    painter->save();
    painter->setPen(axis->linePen());
    // Drawn even when the bars are too close for boundaries() to give any ticks.
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    for (const double x : boundaries())
        painter->drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + dayTick));
    painter->setFont(axis->labelsFont());
    painter->setPen(QPen(axis->labelsBrush(), 1));
    const double top = labelTop(), height = labelHeight();
    // The extra unit of width keeps rounding from clipping the last letter.
    for (const DayLabels::Placed& label : labels())
        painter->drawText(QRectF(label.left, top, label.width + 1, height), Qt::AlignLeft | Qt::AlignVCenter,
                          label.text);
    painter->restore();
}
