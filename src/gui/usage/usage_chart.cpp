/*
 * Turns daily usage counts into finished chart widgets. Both public builders take the same path: a
 * chart is themed first, the bar sets are filled while the tallest day is tracked, and the count
 * axis is scaled from that tallest day. The series and both axes join the chart before they are
 * attached to each other, and the view is dressed last. Single bars get their dates from a
 * category axis, while stacked bars sit on a hidden numeric axis and leave the dates to their
 * view.
 */
#include "gui/usage/usage_chart.h"

#include "gui/usage/day_bars_view.h"

#include "base/look/palette.h"
#include "base/usage/usage_numbers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace UsageChart {

// Without a parent the scheme is read from a default palette, so a chart can be made before it has
// a place in a window.
QChart* themed(const QWidget* parent)
{
    auto* chart = new QChart;
    const bool dark = Palette::schemeOf(parent ? parent->palette() : QPalette()) == Palette::Scheme::dark;
    chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    return chart;
}

void dress(QChartView* view, int height)
{
    // The view must already hold its chart, since half of these settings go to the chart and half
    // to the view. Both backgrounds are switched off, and the view's own made transparent, so that
    // the window shows through.
    QChart* chart = view->chart();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 8, 0, 0)); // room for the top mark's label
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(height);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFrameShape(QFrame::NoFrame);
}

} // namespace UsageChart

namespace {

QChart* usageChart(QWidget* parent) { return UsageChart::themed(parent); }

QChartView* usageChartView(QChart* chart, int height, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    UsageChart::dress(view, height);
    return view;
}

// A count axis from 0 to a round number at or above `top`, its marks labelled as compact
// counts (1.2M, 300k) at four even steps.
QCategoryAxis* usageCountAxis(qint64 top)
{
    // At least 1, so that a top of zero still gives log10 a valid argument and the axis a height.
    const double quarter = std::max(1.0, double(top) / 4.0);
    // The step is the first of 1, 2, 2.5, 5 or 10 times the power of ten below a quarter of the
    // top. For 1,300,000 the quarter is 325,000 and the power 100,000; 100,000, 200,000 and
    // 250,000 are too small, so the step is 500,000 and the axis ends at 2,000,000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(quarter)));
    double step = magnitude;
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= quarter)
            break;
    }
    auto* axis = new QCategoryAxis;
    axis->setTruncateLabels(false);
    axis->setRange(0, step * 4);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i <= 4; ++i)
        axis->append(UsageNumbers::compact(qint64(step * i)), step * i);
    return axis;
}

// A bar chart's axes (the days and the counts up to `top`) and its view.
QChartView* usageBarsView(QChart* chart, QAbstractBarSeries* series, const QStringList& days, qint64 top, int height,
                          const QString& name, QWidget* parent)
{
    // Qt Charts attaches a series only to axes of its own chart, so the series and both axes are
    // added before attachAxis is called.
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    // A date wider than its bar is shown whole.
    x->setTruncateLabels(false);
    auto* y = usageCountAxis(top);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setVisible(false);
    QChartView* view = usageChartView(chart, height, parent);
    view->setObjectName(name);
    return view;
}

} // namespace

namespace UsageChart {

QWidget* tokensByDay(const QMap<QString, UsageReport::Tokens>& byDay, QWidget* parent)
{
    auto* chart = usageChart(parent);
    auto* set = new QBarSet(QStringLiteral("Tokens"));
    QStringList days;
    qint64 top = 0;
    // The map runs in ascending key order, which sets the order of the bars; labels and values are
    // appended together so that they stay paired.
    for (auto it = byDay.constBegin(); it != byDay.constEnd(); ++it) {
        // Drops the year from an ISO date: 2025-03-07 becomes 03-07.
        days.append(it.key().size() > 5 ? it.key().right(5) : it.key());
        *set << double(it->sum());
        top = std::max(top, it->sum());
    }
    set->setColor(parent ? parent->palette().color(QPalette::Highlight) : QColor(Qt::blue));
    set->setBorderColor(Qt::transparent);
    auto* series = new QBarSeries;
    series->append(set);
    return usageBarsView(chart, series, days, top, 150, QStringLiteral("chart:days"), parent);
}

QWidget* modelsByDay(const ModelActivity& a, const QColor& first, const QColor& second, QWidget* parent)
{
    auto* chart = usageChart(parent);
    auto* one = new QBarSet(a.firstLabel);
    auto* two = new QBarSet(a.secondLabel);
    QList<QDate> days;
    qint64 top = 0;
    QList<qreal> ones, twos;
    days.reserve(a.bars.size());
    ones.reserve(a.bars.size());
    twos.reserve(a.bars.size());
    for (const ModelActivity::Bar& b : a.bars) {
        days.append(QDate::fromString(b.day, Qt::ISODate));
        ones.append(double(b.first));
        twos.append(double(b.second));
        // The two series are stacked, so the axis has to hold their sum: 300 and 200 need room for
        // 500.
        top = std::max(top, b.first + b.second);
    }
    one->append(ones);
    two->append(twos);
    one->setColor(first);
    two->setColor(second);
    one->setBorderColor(Qt::transparent);
    two->setBorderColor(Qt::transparent);
    auto* series = new QStackedBarSeries;
    series->setBarWidth(0.8);
    series->append(one);
    series->append(two);
    chart->addSeries(series);
    // The days' axis places the bars and draws nothing: the view draws the days.
    auto* x = new QValueAxis;
    // Bar i is centred on i, so half a unit is added at each end: seven days span -0.5 to 6.5.
    // With no days the range is that of one, -0.5 to 0.5, and never collapses.
    x->setRange(-0.5, double(std::max<qsizetype>(1, days.size())) - 0.5);
    auto* y = usageCountAxis(top);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    x->setVisible(false);
    chart->legend()->setVisible(false);
    // The dates are moved into the view, so their count must be used before this point.
    auto* view = new DayBarsView(chart, series, std::move(days), parent);
    UsageChart::dress(view, 160);
    // Follows dress(), which sets the bottom margin to zero; the other three sides keep what it
    // gave them.
    QMargins margins = chart->margins();
    margins.setBottom(DayBarsView::room(x->labelsFont()));
    chart->setMargins(margins);
    view->setObjectName(QStringLiteral("chart:models"));
    return view;
}

} // namespace UsageChart
