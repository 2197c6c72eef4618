/*
 * Draws a fuel total as a capsule of gradient segments, with an optional legend row beneath.
 * Painting and tooltips both go through layout(), which is computed afresh from the stored parts,
 * the present width and the unit setting, so there is no cached geometry to go stale. Tones are
 * resolved against the widget's palette on the same path.
 */
#include "gui/look/fuel_bar.h"

#include "gui/shell/look.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

FuelBar::FuelBar(QList<Part> parts, bool legend, platform::Defaults* defaults, QWidget* parent)
    : QWidget(parent),
      parts_(std::move(parts)),
      legend_(legend),
      defaults_(defaults ? defaults : &platform::Desktop::current().standardDefaults())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The unit changes the amounts shown but not the height, so a repaint is enough; setParts()
    // also calls updateGeometry().
    connect(defaults_, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == Fuel::unitKey)
            update();
    });
}

void FuelBar::setParts(QList<Part> parts)
{
    parts_ = std::move(parts);
    updateGeometry();
    update();
}

// defaults_ is a QPointer and turns null if the settings object is destroyed first; the bar then
// counts in tokens.
bool FuelBar::inTokens() const { return defaults_ ? Fuel::inTokens(*defaults_) : true; }

// Keeps the order and count of parts_, because paintEvent() uses the layout's part indices to look
// up entries in this list.
QList<FuelPart> FuelBar::resolved() const
{
    QList<FuelPart> out;
    for (const Part& p : parts_)
        out.append({p.id, p.fuel, p.color.in(palette())});
    return out;
}

FuelBarLayout FuelBar::layout() const { return FuelBarLayout::of(resolved(), width(), inTokens()); }

QString FuelBar::helpAt(const QPointF& point) const
{
    if (point.y() < 0 || point.y() > FuelBarLayout::barHeight || point.x() < 0 || point.x() > width())
        return {};
    // The range is half-open, so a shared edge belongs to the segment on its right: with segments
    // at 0 to 40 and 40 to 100, x = 40 gives the second one's help.
    for (const auto& s : layout().segments)
        if (point.x() >= s.x && point.x() < s.x + s.width)
            return s.help;
    return {};
}

QFont FuelBar::captionFont(bool medium) const
{
    return Look::font(font(), Look::Text::caption, medium ? std::optional(QFont::Medium) : std::nullopt);
}

double FuelBar::legendHeight() const
{
    // Includes the gap above the row, which paintEvent() subtracts again to get the row's own
    // height.
    return legend_ ? FuelBarLayout::rowSpacing
                         + std::max<double>(QFontMetricsF(captionFont(true)).height(), FuelBarLayout::legendDot)
                   : 0;
}

QSize FuelBar::sizeHint() const { return {160, int(std::ceil(FuelBarLayout::barHeight + legendHeight()))}; }
QSize FuelBar::minimumSizeHint() const { return {20, sizeHint().height()}; }

void FuelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const FuelBarLayout l = layout();
    const QList<FuelPart> parts = resolved();
    const double h = FuelBarLayout::barHeight;

    // The bar: segments clipped to a capsule as wide as the widget.
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, width(), h), h / 2, h / 2);
    // The clip must be undone before the legend is drawn, since the legend lies wholly outside the
    // capsule.
    p.save();
    p.setClipPath(capsule);
    for (const auto& s : l.segments) {
        const Palette::Gradient g = Palette::gradient(parts[s.part].color);
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, g.top);
        fill.setColorAt(1, g.bottom);
        p.fillRect(QRectF(s.x, 0, s.width, h), fill);
    }
    p.restore();

    if (!legend_)
        return;
    const double top = h + FuelBarLayout::rowSpacing;
    const double rowHeight = legendHeight() - FuelBarLayout::rowSpacing;
    const QFont idFont = captionFont(true), amountFont = captionFont(false);
    const QColor dim = Palette::secondary().in(palette());
    const QColor text = palette().color(QPalette::WindowText);
    double x = 0;
    for (const auto& e : l.legend) {
        const double d = FuelBarLayout::legendDot;
        p.setPen(Qt::NoPen);
        p.setBrush(parts[e.part].color);
        p.drawEllipse(QRectF(x, top + (rowHeight - d) / 2, d, d));
        x += d + FuelBarLayout::legendItemSpacing;
        const QString id = parts[e.part].id;
        p.setFont(idFont);
        p.setPen(text);
        const double idWidth = QFontMetricsF(idFont).horizontalAdvance(id);
        // The rectangle has one unit to spare so rounding does not cut the text; x still advances
        // by the measured width.
        p.drawText(QRectF(x, top, idWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, id);
        x += idWidth + FuelBarLayout::legendItemSpacing;
        p.setFont(amountFont);
        p.setPen(dim);
        const double amountWidth = QFontMetricsF(amountFont).horizontalAdvance(e.amount);
        p.drawText(QRectF(x, top, amountWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, e.amount);
        x += amountWidth + FuelBarLayout::legendSpacing;
    }
}

bool FuelBar::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString text = helpAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Returning true marks the event as handled, so QWidget does not show its own tooltip as
        // well.
        return true;
    }
    return QWidget::event(e);
}
