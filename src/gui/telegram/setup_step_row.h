#pragma once
// One step of the assistant's set-up: a 26-point marker (the number on a faint accent disc, or a
// white check mark on green once the step is done) beside the title in headline type over the
// step's content. The column takes the full height its content asks for.
#include <QWidget>

class QLabel;
class QVBoxLayout;

class StepMarker : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 26;
    explicit StepMarker(int n, QWidget* parent = nullptr);
    bool done() const { return done_; }
    void setDone(bool done);
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int n_;
    bool done_ = false;
};

class SetupStepRow : public QWidget {
    Q_OBJECT
public:
    SetupStepRow(int n, const QString& title, QWidget* parent = nullptr);
    // The step's content goes here.
    QVBoxLayout* body() const { return body_; }
    StepMarker* marker() const { return marker_; }
    QLabel* title() const { return title_; }
    void setDone(bool done) { marker_->setDone(done); }

private:
    StepMarker* marker_;
    QLabel* title_;
    QVBoxLayout* body_;
};
