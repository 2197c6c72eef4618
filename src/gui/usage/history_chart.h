#pragma once
// The limit history chart: one line per window name over the period's range, 0 to 100 %, drawn
// with Qt Charts. Made once with the token section; a new report or period replaces the lines'
// points and the axis in place, so a period switch does not build a chart again.
#include "base/usage/limit_history.h"

#include <QChartView>
#include <QMap>

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

class HistoryChart : public QChartView {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget* parent = nullptr);

    void plot(const LimitHistory& history, const QString& period);
    // The names of the lines drawn, in the order they were first drawn (their colours' order).
    QStringList lines() const;
    QList<QPointF> points(const QString& line) const;
    // The time axis's range.
    std::pair<QDateTime, QDateTime> range() const;
    // The time axis's labels and where they stand (milliseconds since 1970 UTC).
    QList<std::pair<QString, double>> marks() const;

    static constexpr int height = 160;

private:
    QCategoryAxis* x_ = nullptr;
    QValueAxis* y_ = nullptr;
    QList<QLineSeries*> series_;
};
