#pragma once
// The activity heatmap: one column per week, the locale's first weekday on top, one 10-point
// square per day whose accent grows with its messages; a day after today is not drawn; the hover
// help names the day and its count.
#include "base/usage/activity_heatmap.h"

#include <QWidget>

class HeatmapView : public QWidget {
    Q_OBJECT
public:
    HeatmapView(const ActivityReport& report, const QDate& today, const QLocale& locale, QWidget* parent = nullptr);
    const ActivityHeatmap& grid() const { return grid_; }
    // The square of a cell, in the widget's points.
    static QRectF cell(int column, int row);
    QSize sizeHint() const override;

    static constexpr int side = 10, gap = 3;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    ActivityReport report_;
    ActivityHeatmap grid_;
    QLocale locale_;
};
