#include "gui/usage/usage_chart.h"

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
#include <QLocale>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace UsageChart {

QChart* themed(const QWidget* parent)
{
    auto* chart = new QChart;
    const bool dark = Palette::schemeOf(parent ? parent->palette() : QPalette()) == Palette::Scheme::dark;
    chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    return chart;
}

void dress(QChartView* view, int height)
{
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
    const double quarter = std::max(1.0, double(top) / 4.0);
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

// A label that draws nothing and differs from every other bar's: `i` written in digits that
// are characters of no width. The axis measures every label as rich text at each layout, so a
// label's length is what a year of bars costs.
QString usageBlankLabel(qsizetype i)
{
    static constexpr char16_t digits[] = {0x200B, 0x200C, 0x200D, 0x2060};
    QString out;
    do {
        out.prepend(QChar(digits[i % 4]));
        i /= 4;
    } while (i > 0);
    return out;
}

// A bar chart's axes (the days, shown or not, and the counts up to `top`) and its view.
QChartView* usageBarsView(QChart* chart, QAbstractBarSeries* series, const QStringList& days, qint64 top,
                          bool dayLabels, int height, const QString& name, QWidget* parent)
{
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    // A date wider than its bar stands over its neighbours' empty labels, whole.
    x->setTruncateLabels(false);
    x->setVisible(dayLabels);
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
    for (auto it = byDay.constBegin(); it != byDay.constEnd(); ++it) {
        days.append(it.key().size() > 5 ? it.key().right(5) : it.key());
        *set << double(it->sum());
        top = std::max(top, it->sum());
    }
    set->setColor(parent ? parent->palette().color(QPalette::Highlight) : QColor(Qt::blue));
    set->setBorderColor(Qt::transparent);
    auto* series = new QBarSeries;
    series->append(set);
    return usageBarsView(chart, series, days, top, true, 150, QStringLiteral("chart:days"), parent);
}

QWidget* modelsByDay(const ModelActivity& a, const QColor& first, const QColor& second, QWidget* parent)
{
    auto* chart = usageChart(parent);
    auto* one = new QBarSet(a.firstLabel);
    auto* two = new QBarSet(a.secondLabel);
    QStringList days;
    qint64 top = 0;
    QList<qreal> ones, twos;
    ones.reserve(a.bars.size());
    twos.reserve(a.bars.size());
    // A date under every bar, or under every few so that at most eight show; the rest get
    // labels that draw nothing (the axis needs each one to differ).
    const qsizetype every = std::max<qsizetype>(1, (a.bars.size() + 7) / 8);
    for (const ModelActivity::Bar& b : a.bars) {
        const QDate day = QDate::fromString(b.day, Qt::ISODate);
        const qsizetype i = days.size();
        days.append(i % every == 0 && day.isValid() ? QLocale().toString(day, QStringLiteral("MMM d"))
                                                    : usageBlankLabel(i));
        ones.append(double(b.first));
        twos.append(double(b.second));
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
    return usageBarsView(chart, series, days, top, true, 160, QStringLiteral("chart:models"), parent);
}

} // namespace UsageChart
