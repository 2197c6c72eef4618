/*
 * Lays out one row of name, painted bar and figures. The name and the figures have fixed widths
 * and only the bar stretches, so rows of equal width start their bars at the same place and, given
 * the same total, draw them to one scale.
 */
#include "gui/usage/share_bar.h"

#include "base/usage/usage_numbers.h"
#include "gui/shell/elided_label.h"
#include "gui/usage/usage_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

double ShareBar::length(double available, qint64 n, qint64 total)
{
    // A total of 0 is raised to 1 so the division holds. 50 of 200 over 120 points gives 30; 1 of
    // 1000 gives 0.12, raised to 2, and a count of 0 also draws 2 points.
    return std::max(2.0, available * double(n) / double(std::max<qint64>(total, 1)));
}

ShareBar::Track::Track(qint64 n, qint64 total, QWidget* parent) : QWidget(parent), n_(n), total_(total)
{
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::Track::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.7);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, length(width(), n_, total_), height()), 3, 3);
    p.fillPath(bar, fill);
}

ShareBar::ShareBar(const QString& label, qint64 n, qint64 total, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Look::Margin::none);
    row->setSpacing(Look::Space::medium);
    auto* name = new ElidedLabel(Qt::ElideMiddle, 220, this);
    name->showText(label);
    name->setFixedWidth(220);
    row->addWidget(name);
    // The stretch of 1 hands the track all the width the two fixed labels leave.
    row->addWidget(new Track(n, total, this), 1);
    QLabel* figures = UsageLabel::text(UsageNumbers::compact(n) + QStringLiteral(" · ") + UsageNumbers::share(n, total),
                                       Look::Text::caption, this, UsageLabel::Ink::secondary);
    figures->setFixedWidth(110);
    figures->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(figures);
}
