#pragma once
// The waiting dots: three small dots that brighten one after another while something works.
// They redraw from the clock's time while they are on screen, and stop when hidden.
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace foundation {
class Clock;
}

class ThinkingDots : public QWidget {
public:
    explicit ThinkingDots(QWidget* parent = nullptr, const foundation::Clock* clock = nullptr);

    static constexpr int dot = 6;
    static constexpr int gap = 4;
    static QColor color();
    // Dot `i` (from 0) at `seconds`: 0.3 + 0.35 × (1 + sin(4t − 2.1i)).
    static double opacity(int i, double seconds);

    QSize sizeHint() const override;
    bool animating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    const foundation::Clock* clock_;
    QTimer timer_;
};
