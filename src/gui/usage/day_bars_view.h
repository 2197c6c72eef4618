#pragma once
// A chart of one bar per day whose days the view draws itself: Qt Charts draws the bars and the
// count axis; the view draws the grid line between bars, the axis line with its ticks, and the
// dates that fit (DayLabels), in plain text. Qt's category axis measures every day's label as
// rich text at each layout, most of what a year of bars cost, and shows none once bars are
// narrower than 2 px; this draws the few that can be read.
#include "base/usage/day_labels.h"

#include <QChartView>
#include <QDate>
#include <QList>

class QAbstractBarSeries;

class DayBarsView : public QChartView {
    Q_OBJECT
public:
    // `chart` holds `series` and a hidden value axis across its bars; `days` are the bars' days,
    // oldest first.
    DayBarsView(QChart* chart, QAbstractBarSeries* series, QList<QDate> days, QWidget* parent = nullptr);

    const QList<QDate>& days() const { return days_; }
    // The dates as drawn at the present size, in the view's coordinates, oldest first.
    QList<DayLabels::Placed> labels() const;
    // The top of the dates' line and its height.
    double labelTop() const;
    double labelHeight() const;
    // What the dates need under the plot, for the chart's bottom margin.
    static int room(const QFont& labels);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    QAbstractAxis* dayAxis() const;
    double centre(qsizetype bar) const;
    // The plot in the view's coordinates, and the lines between days across it.
    QRectF plot() const;
    QList<double> boundaries() const;

    QAbstractBarSeries* series_;
    QList<QDate> days_;
};
