#pragma once
// The usage window's activity: its period picker, what the figures are, and for the report of
// the chosen period the six figure tiles, the lines that relate them to Claude's card, the
// heatmap, the per-model block and the tie-out; while the report of the period is not there,
// "Reading your transcripts…"; a period with no activity shows its empty state. A report kept
// from before a run that failed is said to be so.
//
// Made once and shown again at each change of its model: a period switch only puts up the
// waiting line, and the figures are made again only for another report, pin or day.
#include "base/usage/activity_report.h"

#include <QDate>
#include <QWidget>
#include <optional>

class ActivityModel;
class QVBoxLayout;
class SegmentedPicker;

class ActivitySection : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySection(ActivityModel& model, QWidget* parent = nullptr);

    void present(const QDate& today);

private:
    QWidget* content(const ActivityReport& report, const QDate& today);
    QWidget* waiting();

    struct Shown {
        ActivityReport report;
        std::optional<QString> pinned;
        bool stale = false;
        QDate today;
        bool operator==(const Shown&) const = default;
    };

    ActivityModel& model_;
    SegmentedPicker* picker_ = nullptr;
    QVBoxLayout* slot_ = nullptr;
    QWidget* waiting_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<Shown> shown_;
};
