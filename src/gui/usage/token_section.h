#pragma once
// The usage window's tokens: the period picker, the limit history chart, and for today and 7
// days the token detail (where the figures come from, the request tie-out, the grand total, the
// four kinds, a chart by day and the ranked breakdowns by source, project and model); for the
// other periods the note that says why tokens are not counted there. A period with no tokens
// shows its empty state, not a column of zeros.
#include "base/usage/usage_report.h"

#include <QDateTime>
#include <QWidget>

class UsageModel;

class TokenSection : public QWidget {
    Q_OBJECT
public:
    TokenSection(UsageModel& model, const UsageReport& report, const QDateTime& now, QWidget* parent = nullptr);

private:
    QWidget* detail(const UsageReport& report);
};
