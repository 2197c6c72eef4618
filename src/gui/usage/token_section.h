#pragma once
// The usage window's tokens: the period picker, the limit history chart, and for today and 7
// days the token detail (where the figures come from, the request tie-out, the grand total, the
// four kinds, a chart by day and the ranked breakdowns by source, project and model); for the
// other periods the note that says why tokens are not counted there. A period with no tokens
// shows its empty state, not a column of zeros.
//
// Made once and shown again at each change: the picker and the history follow the period at
// once, and the detail is made again only for another report.
#include "base/usage/usage_report.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

class HistoryChart;
class QLabel;
class QVBoxLayout;
class SegmentedPicker;
class UsageModel;

class TokenSection : public QWidget {
    Q_OBJECT
public:
    explicit TokenSection(UsageModel& model, QWidget* parent = nullptr);

    // `report` under the model's period as it is now. With `lowerLater`, a detail or note not
    // made yet is left for makeLower(), so that a pass of its own makes it.
    void present(const UsageReport& report, const QDateTime& now, bool lowerLater = false);
    // Makes what present() left; whether anything was left.
    bool makeLower();
    bool lowerDue() const { return lowerDue_.has_value(); }

private:
    void presentLower(const UsageReport& report);
    QWidget* detail(const UsageReport& report);
    QWidget* note(const QString& period);
    // Puts `next` where the detail or the note stands; the one it replaces goes on a later turn.
    void replaceLower(QWidget* next);

    UsageModel& model_;
    SegmentedPicker* picker_ = nullptr;
    HistoryChart* history_ = nullptr;
    QLabel* caption_ = nullptr;
    QVBoxLayout* lower_ = nullptr;
    QWidget* shownLower_ = nullptr;
    // What the lower part shows: the detail of this report, or the note when none.
    std::optional<UsageReport> detailOf_;
    std::optional<UsageReport> lowerDue_;
};
