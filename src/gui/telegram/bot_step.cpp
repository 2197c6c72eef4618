/*
 * Lays out one instruction as a row: a painted number disc in front of a content widget that the
 * row takes over, both centred on the row's height.
 */
#include "gui/telegram/bot_step.h"

#include "gui/shell/look.h"

#include <QHBoxLayout>
#include <QPainter>

BotStep::BotStep(int n, QWidget* content, QWidget* parent) : QWidget(parent), n_(n), content_(content)
{
    setFont(Look::font(font(), Look::Text::callout));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Look::Margin::none);
    row->setSpacing(Look::Space::small);
    row->addWidget(new StepNumber(n, disc, this), 0, Qt::AlignVCenter);
    // Content may be null, and the row is then the disc alone. Otherwise setParent makes this row
    // the owner of the content.
    if (content_) {
        content_->setParent(this);
        row->addWidget(content_, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
}

StepNumber::StepNumber(int n, int side, QWidget* parent) : QWidget(parent), n_(n), side_(side)
{
    setFixedSize(side, side);
    setFont(Look::font(font(), Look::Text::caption, QFont::Bold));
    setAccessibleName(QString::number(n));
}

void StepNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is read from the palette at each paint, so none is stored that could outlive a
    // change of scheme.
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawEllipse(QRectF(rect()));
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, QString::number(n_));
}
