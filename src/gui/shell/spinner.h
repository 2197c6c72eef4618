#pragma once
// A small turning arc on a faint ring, for work under way; it turns only while it is shown.
#include <QTimer>
#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(int side, QWidget* parent = nullptr);
    bool turning() const { return turn_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer turn_;
    int angle_ = 0;
};
