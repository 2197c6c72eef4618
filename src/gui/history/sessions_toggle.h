#pragma once
// The button at the leading end of the history window's top bar that shows and hides the
// sessions column, also with ⌃⌘S.
#include <QToolButton>

class HistoryModel;

class SessionsToggle : public QToolButton {
    Q_OBJECT
public:
    explicit SessionsToggle(HistoryModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    HistoryModel& model_;
};
