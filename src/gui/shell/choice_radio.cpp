/*
 * Paints a radio button in two passes: the style draws it as unchecked, then a checked one gets an
 * accent disc and a smaller centre dot over its indicator. Both colours come from the palette's
 * highlight pair and fade when the button is disabled.
 */
#include "gui/shell/choice_radio.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

ChoiceRadio::ChoiceRadio(QWidget* parent) : QRadioButton(parent) {}

void ChoiceRadio::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton o;
    initStyleOption(&o);
    const bool on = isChecked();
    // The style draws the ring, the words and the focus; the chosen mark is ours.
    if (on) {
        o.state &= ~QStyle::State_On;
        o.state |= QStyle::State_Off;
    }
    p.drawControl(QStyle::CE_RadioButton, o);
    if (!on)
        return;
    const QRectF mark = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, this);
    // One less than the shorter side keeps the disc inside the indicator: 16 by 16 gives a disc of
    // 15 and a dot of 5.4.
    const double side = std::min(mark.width(), mark.height()) - 1;
    const QRectF disc(mark.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QColor accent = palette().color(QPalette::Highlight);
    QColor centre = palette().color(QPalette::HighlightedText);
    if (!isEnabled()) {
        accent.setAlphaF(0.4f);
        centre.setAlphaF(0.7f);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(disc);
    p.setBrush(centre);
    const double dot = side * 0.36;
    p.drawEllipse(QRectF(disc.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
}
