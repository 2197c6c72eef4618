#pragma once
// The usage window's activity: its period picker, what the figures are, and for the report of
// the chosen period the six figure tiles, the lines that relate them to Claude's card, the
// heatmap, the per-model block and the tie-out; while the report of the period is not there,
// "Reading your transcripts…"; a period with no activity shows its empty state. A report kept
// from before a run that failed is said to be so.
#include <QDate>
#include <QWidget>

class ActivityModel;

class ActivitySection : public QWidget {
    Q_OBJECT
public:
    ActivitySection(ActivityModel& model, const QDate& today, QWidget* parent = nullptr);
};
