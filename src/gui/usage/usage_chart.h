#pragma once
// The usage window's bar charts, drawn with Qt Charts on the window's own ground in its scheme:
// the tokens by day (one bar per day) and the activity by day and model (two series stacked per
// day, its dates drawn by a `DayBarsView`); and what every chart of the window shares (the limit history is a `HistoryChart`).
#include "base/usage/model_activity.h"
#include "base/usage/usage_report.h"

#include <QColor>
#include <QWidget>

class QChart;
class QChartView;

namespace UsageChart {

// A chart in the window's scheme, made before its series: a theme set later would recolour them.
QChart* themed(const QWidget* parent);
// The chart on the window's ground, `height` points tall, with no margins of its own beyond the
// axes'.
void dress(QChartView* view, int height);

QWidget* tokensByDay(const QMap<QString, UsageReport::Tokens>& byDay, QWidget* parent);
QWidget* modelsByDay(const ModelActivity& activity, const QColor& first, const QColor& second, QWidget* parent);

} // namespace UsageChart
