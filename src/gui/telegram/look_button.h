#pragma once
// One of the persona's looks as a button: its tile, and around it, 3 points out, a rounded ring
// in the accent colour while it is the chosen look.
#include <QAbstractButton>

class LookButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tile = 28;
    static constexpr int gap = 3;
    static constexpr double ring = 2.5;
    LookButton(int look, QWidget* parent = nullptr);
    int look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int look_;
};
