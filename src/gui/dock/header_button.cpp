/*
 * Draws a header symbol over a square that fades in and out with the pointer. Entering and leaving
 * start an animation whose current value is kept in light_ and read by the paint. The render
 * setting goes past the fade and lights the square at once, so lit() tells the logical state and
 * not how bright the square is at the moment.
 */
#include "gui/dock/header_button.h"

#include "base/dock/dock_look.h"
#include "gui/shell/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace gui {

namespace {
constexpr double square = 26;
constexpr double symbolPoints = 13;
} // namespace

HeaderButton::HeaderButton(QString id, QString symbol, platform::Defaults* defaults, QWidget* parent)
    : QAbstractButton(parent),
      id_(std::move(id)),
      symbol_(std::move(symbol)),
      defaults_(defaults),
      animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("header.") + id_);
    setFixedSize(30, 44);
    setAttribute(Qt::WA_Hover);
    animation_->setDuration(DockLook::hoverMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        light_ = v.toDouble();
        update();
    });
}

// Symbol and turn are compared together, so a change of angle alone still repaints.
void HeaderButton::setSymbol(const QString& symbol, double turnDegrees)
{
    if (symbol == symbol_ && turnDegrees == turn_)
        return;
    symbol_ = symbol;
    turn_ = turnDegrees;
    update();
}

bool HeaderButton::lit() const
{
    return DockLook::lit(hovering_, defaults_ ? DockLook::renderHover(*defaults_) : std::nullopt, id_);
}

void HeaderButton::setHovering(bool on)
{
    hovering_ = on;
    animation_->stop();
    // The fade starts from the present brightness: a pointer that leaves at 0.4 fades from 0.4 to
    // 0 with no jump to full light.
    animation_->setStartValue(light_);
    animation_->setEndValue(on ? 1.0 : 0.0);
    animation_->start();
}

void HeaderButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    setHovering(true);
}

void HeaderButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    setHovering(false);
}

void HeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Centred in the 30 × 44 button, the square runs from 2 to 28 across and from 9 to 35 down.
    const QRectF sq(r.center().x() - square / 2, r.center().y() - square / 2, square, square);
    // The render setting lights it fully; the pointer lights it as the fade goes.
    const bool byName = defaults_ && DockLook::lit(false, DockLook::renderHover(*defaults_), id_);
    const double light = byName ? 1.0 : light_;
    if (light > 0) {
        QColor c = palette().color(QPalette::WindowText);
        // At most a tenth of the text colour: halfway through the fade the opacity is 0.05.
        c.setAlphaF(float(0.10 * light));
        QPainterPath path;
        path.addRoundedRect(sq, 6, 6);
        p.fillPath(path, c);
    }
    // Turns the symbol around the square's centre. The square is already painted by now and stays
    // upright.
    p.translate(sq.center());
    p.rotate(turn_);
    p.translate(-sq.center());
    const QRectF sym(sq.center().x() - symbolPoints / 2, sq.center().y() - symbolPoints / 2, symbolPoints,
                     symbolPoints);
    Symbols::paint(p, sym, symbol_, palette().color(QPalette::WindowText));
}

} // namespace gui
