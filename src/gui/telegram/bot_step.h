#pragma once
// One numbered instruction: the number in white on a small accent-coloured disc, then what to
// do, in callout type unless the content sets its own.
#include <QWidget>

class BotStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int disc = 18;
    BotStep(int n, QWidget* content, QWidget* parent = nullptr);
    int number() const { return n_; }
    QWidget* content() const { return content_; }

private:
    int n_;
    QWidget* content_;
};

// The disc with the number, drawn for the scheme it is in.
class StepNumber : public QWidget {
    Q_OBJECT
public:
    StepNumber(int n, int side, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int n_;
    int side_;
};
