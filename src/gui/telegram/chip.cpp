/*
 * Measures and paints a one-line text whose widget is held to its size hint, so the text, the font
 * and the padding constants together decide the room it takes in a layout.
 */
#include "gui/telegram/chip.h"

#include "gui/shell/look.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

Chip::Chip(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Only the point size comes from the callout style; the family stays the system's fixed-pitch
    // one.
    f.setPointSizeF(Look::font(font(), Look::Text::callout).pointSizeF());
    f.setWeight(QFont::Medium);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void Chip::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text_);
    // The size policy is Fixed, so without this call the layout would keep the width of the old
    // text.
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const
{
    const QFontMetrics m(font());
    // A text 50 wide in a font 14 high gives 62 by 16.
    return {m.horizontalAdvance(text_) + 2 * padX, m.height() + 2 * padY};
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor ground = accent;
    ground.setAlphaF(groundOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(shape, ground);
    p.setPen(accent);
    p.setFont(font());
    p.drawText(rect().adjusted(padX, padY, -padX, -padY), Qt::AlignCenter, text_);
}
