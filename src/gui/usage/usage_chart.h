#pragma once
// The usage window's charts, drawn with Qt Charts on the window's own ground in its scheme: the
// limit history (one line per window name over the period's range, 0 to 100 %), the tokens by
// day (one bar per day) and the activity by day and model (two series stacked per day).
#include "base/usage/limit_history.h"
#include "base/usage/model_activity.h"
#include "base/usage/usage_report.h"

#include <QColor>
#include <QWidget>

namespace UsageChart {

QWidget* history(const LimitHistory& history, const QString& period, QWidget* parent);
QWidget* tokensByDay(const QMap<QString, UsageReport::Tokens>& byDay, QWidget* parent);
QWidget* modelsByDay(const ModelActivity& activity, const QColor& first, const QColor& second, QWidget* parent);

} // namespace UsageChart
