/*
 * Draws a label's text on one line, with shown() cutting it to the present contents width at each
 * paint.
 */
#include "gui/shell/elided_label.h"

#include <QPainter>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, int shortest, QWidget* parent)
    : QLabel(parent), mode_(mode), shortest_(shortest)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::showText(const QString& text)
{
    if (text != this->text())
        setText(text);
}

QString ElidedLabel::shown() const
{
    return fontMetrics().elidedText(text(), mode_, contentsRect().width(), Qt::TextSingleLine);
}

// QLabel's own minimum width would follow the text, so only its height is kept.
QSize ElidedLabel::minimumSizeHint() const { return {shortest_, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
}
