#include "gui/usage/history_chart.h"

#include "gui/shell/look.h"
#include "gui/usage/usage_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>

HistoryChart::HistoryChart(QWidget* parent) : QChartView(UsageChart::themed(parent), parent)
{
    setObjectName(QStringLiteral("chart:history"));
    UsageChart::dress(this, height);
    // Marks at real days (or hours, or months) with their dates, not evenly spaced ticks
    // whose labels skip days.
    x_ = new QCategoryAxis;
    x_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x_->setTruncateLabels(false);
    x_->setTitleText(QString());
    y_ = new QValueAxis;
    y_->setRange(0, 100);
    y_->setLabelFormat(QStringLiteral("%d"));
    chart()->addAxis(x_, Qt::AlignBottom);
    chart()->addAxis(y_, Qt::AlignLeft);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->legend()->setVisible(false);
}

void HistoryChart::plot(const LimitHistory& h, const QString& period)
{
    for (const QString& label : x_->categoriesLabels())
        x_->remove(label);
    x_->setStartValue(double(h.from.toMSecsSinceEpoch()));
    const QList<LimitHistory::Mark> marks = LimitHistory::axisMarks(period, h.from, h.to);
    for (const LimitHistory::Mark& m : marks)
        x_->append(m.label, double(m.at));
    // A label stands centred on its mark: the last one, near the right end, needs half its
    // width beside the plot or the chart's edge cuts it.
    QMargins margins = chart()->margins();
    margins.setRight(marks.isEmpty()
                         ? 0
                         : int(std::ceil(QFontMetricsF(x_->labelsFont()).horizontalAdvance(marks.last().label) / 2))
                               + Look::Space::hair);
    chart()->setMargins(margins);
    x_->setRange(double(h.from.toMSecsSinceEpoch()), double(h.to.toMSecsSinceEpoch()));
    QMap<QString, QList<QPointF>> points;
    const QStringList names = h.names();
    for (const LimitHistory::Point& p : h.points)
        points[p.name].append(QPointF(double(p.at), p.pct));
    // A line kept from before keeps its colour; one whose window is gone goes.
    for (qsizetype i = series_.size() - 1; i >= 0; --i)
        if (!names.contains(series_.at(i)->name())) {
            chart()->removeSeries(series_.at(i));
            delete series_.takeAt(i);
        }
    for (const QString& name : names) {
        QLineSeries* line = nullptr;
        for (QLineSeries* s : std::as_const(series_))
            if (s->name() == name)
                line = s;
        if (!line) {
            line = new QLineSeries;
            line->setName(name);
            chart()->addSeries(line);
            line->attachAxis(x_);
            line->attachAxis(y_);
            series_.append(line);
        }
        // All at once: a point appended alone is a change the chart handles alone.
        line->replace(points.value(name));
    }
    chart()->legend()->setVisible(!names.isEmpty());
}

QStringList HistoryChart::lines() const
{
    QStringList out;
    for (const QLineSeries* s : series_)
        out.append(s->name());
    return out;
}

QList<QPointF> HistoryChart::points(const QString& line) const
{
    for (const QLineSeries* s : series_)
        if (s->name() == line)
            return s->points();
    return {};
}

std::pair<QDateTime, QDateTime> HistoryChart::range() const
{
    return {QDateTime::fromMSecsSinceEpoch(qint64(x_->min())), QDateTime::fromMSecsSinceEpoch(qint64(x_->max()))};
}

QList<std::pair<QString, double>> HistoryChart::marks() const
{
    QList<std::pair<QString, double>> out;
    for (const QString& label : x_->categoriesLabels())
        out.append({label, x_->endValue(label)});
    return out;
}
