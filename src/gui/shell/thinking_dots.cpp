/*
 * Paints three pulsing dots whose brightness is worked out afresh from the clock's time at each
 * paint. The timer holds no animation state: it only asks for repaints, and the show and hide
 * events start and stop it.
 */
#include "gui/shell/thinking_dots.h"

#include "base/foundation/clock.h"

#include <QPainter>

#include <cmath>

ThinkingDots::ThinkingDots(QWidget* parent, const foundation::Clock* clock)
    : QWidget(parent), clock_(clock ? clock : &foundation::Clock::system())
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // About 30 frames a second is smooth for a slow pulse and cheap.
    timer_.setInterval(33);
    QObject::connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QColor ThinkingDots::color() { return QColor::fromRgbF(0.85f, 0.47f, 0.34f); }

// The sine keeps the result between 0.3 and 1.0, one pulse lasting about 1.57 s (2π / 4). Each dot
// lags the one before by 2.1 radians, about a third of a turn.
double ThinkingDots::opacity(int i, double seconds) { return 0.3 + 0.35 * (1 + std::sin(4 * seconds - 2.1 * i)); }

QSize ThinkingDots::sizeHint() const { return {3 * dot + 2 * gap, dot}; }

void ThinkingDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double t = clock_->nowSeconds();
    const int top = (height() - dot) / 2;
    for (int i = 0; i < 3; ++i) {
        QColor c = color();
        c.setAlphaF(float(opacity(i, t)));
        p.setBrush(c);
        p.drawEllipse(QRectF(i * (dot + gap), top, dot, dot));
    }
}

void ThinkingDots::showEvent(QShowEvent*) { timer_.start(); }

void ThinkingDots::hideEvent(QHideEvent*) { timer_.stop(); }
