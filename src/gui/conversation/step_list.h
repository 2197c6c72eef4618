#pragma once
// Two collapsible views over one run folder: the run's short step lines (StepList) and its tool
// calls with their results, summary and error output (RunLog). Both follow a working run on
// their own one-second timeline through the run's shared events follower, which reads only
// what the event stream gained, and redraw only when something they show changed. Once the
// run has ended and its stream was read to the end, the timeline stops.
#include "base/agents/run.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;
class RunEvents;

// The step lines, each on one line with its middle elided to the width; painted, so a run
// with thousands of steps costs nothing to lay out.
class StepLines : public QWidget {
    Q_OBJECT
public:
    explicit StepLines(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }
    // What line `i` shows at the present width.
    QString shown(qsizetype i) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int pitch() const;
    QStringList lines_;
};

class StepList : public QWidget {
    Q_OBJECT
public:
    explicit StepList(const Run& run, QWidget* parent = nullptr);
    // The same run folder as re-read by the store (its status may have changed).
    void setRun(const Run& run);

    // One beat of the timeline: reads what is new and redraws when something changed.
    void tick();
    QTimer* timer() { return &timer_; }
    QTimer* catchUp() { return &catchUp_; }
    QToolButton* toggle() const { return toggle_; }
    StepLines* lines() const { return lines_; }
    // How many times the view redrew.
    int draws() const { return draws_; }

private:
    void follow();
    void draw();
    Run run_;
    std::shared_ptr<RunEvents> events_;
    quint64 drawn_ = 0;
    int draws_ = 0;
    QTimer timer_;
    QTimer catchUp_; // the next piece of a stream too long for one beat, at the loop's next turn
    QToolButton* toggle_;
    StepLines* lines_;
};

class RunLog : public QWidget {
    Q_OBJECT
public:
    explicit RunLog(const Run& run, QWidget* parent = nullptr);
    void setRun(const Run& run);

    void tick();
    QTimer* timer() { return &timer_; }
    QToolButton* toggle() const { return toggle_; }
    // Built when first opened; null before.
    QWidget* content() const { return content_; }
    QLabel* summary() const { return summary_; }
    QLabel* error() const { return error_; }
    QLabel* empty() const { return empty_; }
    // The call and result labels of entry `i`.
    QLabel* call(qsizetype i) const;
    QLabel* result(qsizetype i) const;
    qsizetype entries() const { return shown_.size(); }
    int draws() const { return draws_; }

    // Shows a folder selected in the file manager; the desktop's unless a test puts its own.
    static void setRevealer(std::function<void(const QString&)> reveal);

private:
    void follow();
    void build();
    void draw();
    Run run_;
    std::shared_ptr<RunEvents> events_;
    quint64 drawn_ = 0;
    int draws_ = 0;
    QTimer timer_;
    QTimer catchUp_;
    QToolButton* toggle_;
    QWidget* content_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* error_ = nullptr;
    QList<Run::LogEntry> shown_;
    QList<std::pair<QLabel*, QLabel*>> labels_;
};
