#pragma once
// One line of the live status card: the state's mark, the title on at most two lines, and the
// state word with the time it took at the trailing edge.
#include "base/status/status_row.h"

#include <QWidget>

class FittedLabel;
class QLabel;
class QHBoxLayout;

class StatusRowView : public QWidget {
public:
    explicit StatusRowView(QWidget* parent = nullptr);
    // Shows `row` as it stands at `now` (a running row's time moves on with it).
    void setRow(const StatusRow& row, const QDateTime& now);

    const FittedLabel* title() const { return title_; }
    const QLabel* stateLabel() const { return state_; }
    // The mark's widget: the waiting dots, or a symbol named "symbol:<name>".
    const QWidget* mark() const { return mark_; }

    static constexpr int markWidth = 22;
    static constexpr int symbolSide = 14;

private:
    QWidget* markBox_;
    QWidget* mark_ = nullptr;
    std::optional<StatusRow::State> shownState_;
    FittedLabel* title_;
    QLabel* state_;
};
