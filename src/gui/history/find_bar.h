#pragma once
// The strip above the turn list that finds a word among the session's turns: the field, and
// while it holds text the counter ("2 of 3", "None"), previous and next (⇧⌘G, ⌘G, Return) and
// the clear button. ⌘F puts the keyboard into the field from anywhere in the window.
#include <QWidget>

class HistoryModel;
class QLabel;
class QLineEdit;
class QShortcut;
class QToolButton;

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(HistoryModel& model, QWidget* parent = nullptr);

    void refresh();

    QLineEdit* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    QToolButton* previous() const { return previous_; }
    QToolButton* next() const { return next_; }
    QToolButton* clear() const { return clear_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HistoryModel& model_;
    QLineEdit* field_;
    QLabel* counter_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* clear_;
    QShortcut* nextKey_;
    QShortcut* previousKey_;
    bool syncing_ = false;
};
