/*
 * Paints the round step marker and lays it out beside a title and an empty content column. The
 * marker's state lives in StepMarker alone: SetupStepRow::setDone only forwards to it, and a
 * change there triggers the repaint. Callers fill the row through body(), which is nested under
 * the title.
 */
#include "gui/telegram/setup_step_row.h"

#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

StepMarker::StepMarker(int n, QWidget* parent) : QWidget(parent), n_(n)
{
    setFixedSize(side, side);
    setAccessibleName(QString::number(n));
}

void StepMarker::setDone(bool done)
{
    // Rows are refreshed often, so an unchanged state costs no repaint or accessibility update.
    if (done_ == done)
        return;
    done_ = done;
    setAccessibleName(done ? QStringLiteral("done") : QString::number(n_));
    update();
}

void StepMarker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r(rect());
    if (done_) {
        p.setBrush(Palette::green().in(palette()));
        // The check is 26 * 0.55 = 14.3 wide, so its box starts 7.15 left of and above the centre.
        p.drawEllipse(r);
        // The check mark, bold enough to read on the green, in the middle.
        const qreal mark = side * 0.55;
        Symbols::paint(p, QRectF(r.center() - QPointF(mark / 2, mark / 2), QSizeF(mark, mark)),
                       QStringLiteral("checkmark"), Qt::white);
        return;
    }
    QColor ground = palette().color(QPalette::Highlight);
    ground.setAlphaF(0.15);
    p.setBrush(ground);
    p.drawEllipse(r);
    p.setPen(palette().color(QPalette::Highlight));
    p.setFont(Look::font(font(), Look::Text::callout, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, QString::number(n_));
}

SetupStepRow::SetupStepRow(int n, const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Look::Margin::none);
    row->setSpacing(Look::Space::large);
    marker_ = new StepMarker(n, this);
    // Top alignment keeps the marker level with the title however tall the step's content grows.
    row->addWidget(marker_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(Look::Space::small);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("stepTitle"));
    title_->setFont(Look::font(font(), Look::Text::headline));
    gui::Shown::setText(title_, title);
    column->addWidget(title_);
    body_ = new QVBoxLayout;
    body_->setSpacing(Look::Space::small);
    column->addLayout(body_);
    row->addLayout(column, 1);
}
