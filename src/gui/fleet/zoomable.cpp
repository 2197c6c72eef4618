/*
 * Scrolls and scales a chart that the caller draws through a callback, and turns clicks back into
 * chart points. The scale is the stored zoom, or the fit factor when 0 is stored, times the live
 * magnification of a pinch. The buttons, Ctrl with the wheel and the end of a pinch meet in
 * zoomAbout(), which stores the zoom, while a pinch under way only changes live_. These paths end
 * in relayout(), which sizes the canvas, updates the bar and, until the user has scrolled or
 * zoomed, returns to the home point. Painting, clicks and both point conversions must use the same
 * horizontal lead, or they would disagree about where the chart stands.
 */
#include "gui/fleet/zoomable.h"

#include "base/fleet/chart_zoom.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

// The chart drawn at the container's scale; as large as the scaled chart, and at least as large
// as the visible area, so a small chart stands at the top centre.
class Zoomable::Canvas : public QWidget {
public:
    explicit Canvas(Zoomable& owner) : QWidget(nullptr), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!owner_.paint_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = owner_.scale();
        const double left = ChartZoom::lead(owner_.size_.width(), s, owner_.viewport()->width());
        p.translate(left, 0);
        p.scale(s, s);
        // The exposed part goes back from pixels to chart points: with a lead of 50 and a scale of
        // 0.5, pixel x 150 is chart x (150 - 50) / 0.5 = 200.
        const QRectF exposed = QRectF(e->rect()).translated(-left, 0);
        owner_.paint_(p, QRectF(exposed.topLeft() / s, exposed.size() / s));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !owner_.click_)
            return;
        const double s = owner_.scale();
        const double left = ChartZoom::lead(owner_.size_.width(), s, owner_.viewport()->width());
        // The inverse of the painter's transform. The canvas also covers the space around a small
        // chart, so the point may lie outside the chart, with a negative x on its left.
        owner_.click_(QPointF((e->position().x() - left) / s, e->position().y() / s));
    }

private:
    Zoomable& owner_;
};

namespace {

constexpr int barGap = 4; // around the zoom bar in its band

// The translucent card behind the zoom buttons.
class ZoomBarCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Window);
        fill.setAlphaF(0.88);
        QPainterPath path;
        // Half a pixel inwards, so the 1-pixel border falls on whole pixels and is not cut at the
        // edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, fill);
        QColor edge = Look::secondary(palette());
        edge.setAlphaF(0.25);
        p.setPen(QPen(edge, 1));
        p.drawPath(path);
    }
};

} // namespace

Zoomable::Zoomable(const QString& key, platform::Defaults& defaults, QWidget* parent)
    : QScrollArea(parent), zoom_{key, 0.0}, defaults_(defaults)
{
    setFrameShape(QFrame::NoFrame);
    // Bars that came and went would change the viewport's size, and with it the fit factor that
    // decides the chart's size.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // relayout() sizes the canvas itself; the scroll area must not stretch it.
    setWidgetResizable(false);
    canvas_ = new Canvas(*this);
    setWidget(canvas_);

    bar_ = new ZoomBarCard(this);
    auto* h = new QHBoxLayout(bar_);
    h->setContentsMargins(6, 6, 6, 6);
    h->setSpacing(6);
    out_ = FleetPaint::iconButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"), bar_);
    percent_ = new QLabel(bar_);
    // The text's digits are of one width in the app's fonts; the fixed width keeps the bar still.
    percent_->setFont(Look::font(percent_->font(), Look::Text::caption));
    percent_->setFixedWidth(40);
    percent_->setAlignment(Qt::AlignCenter);
    in_ = FleetPaint::iconButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"), bar_);
    fit_ = new QToolButton(bar_);
    fit_->setAutoRaise(true);
    fit_->setToolTip(QStringLiteral("Shrink the whole diagram to the window"));
    fit_->setFont(Look::font(fit_->font(), Look::Text::caption));
    h->addWidget(out_);
    h->addWidget(percent_);
    h->addWidget(in_);
    h->addWidget(fit_);
    // The bar has a band of its own above the chart, so it never covers a box.
    setViewportMargins(0, bar_->sizeHint().height() + 2 * barGap, 0, 0);

    connect(out_, &QToolButton::clicked, this,
            [this] { zoomAbout(ChartZoom::zoomOut(ChartZoom::base(stored(), fitFactor())), middle()); });
    connect(in_, &QToolButton::clicked, this,
            [this] { zoomAbout(ChartZoom::zoomIn(ChartZoom::base(stored(), fitFactor())), middle()); });
    // Stores the fit mode rather than the present factor, so the chart keeps following the size of
    // the view.
    connect(fit_, &QToolButton::clicked, this, [this] { zoomAbout(0, middle()); });
    // Only the user's own scrolling (a drag, the wheel, the keys) sets the view free of its home.
    for (QScrollBar* b : {horizontalScrollBar(), verticalScrollBar()})
        connect(b, &QScrollBar::actionTriggered, this, [this] { moved_ = true; });
    // Another chart over the same key, or the settings file, changed the zoom.
    connect(&defaults_, &platform::Defaults::changed, this, [this](const QString& k) {
        if (k == zoom_.key)
            relayout();
    });
    // Last, as it uses the canvas, the label, the fit button and the bar made above.
    relayout();
}

void Zoomable::setChart(const QSizeF& size, Paint paint, Click click)
{
    // moved_ is left alone, so new contents do not pull a chart the user has scrolled back to its
    // home.
    size_ = size;
    paint_ = std::move(paint);
    click_ = std::move(click);
    relayout();
    canvas_->update();
}

void Zoomable::setHome(const QPointF& chartPoint)
{
    home_ = chartPoint;
    relayout();
}

void Zoomable::goHome()
{
    // The setValue() calls below do not emit actionTriggered, so going home never counts as the
    // user's own scrolling.
    if (moved_ || size_.isEmpty())
        return;
    const double s = scale();
    const QPointF at = home_.value_or(QPointF(size_.width() / 2, 0));
    const double left = ChartZoom::lead(size_.width(), s, viewport()->width());
    // Puts the home point in the middle: at scale 1, with no lead, x 1000 in a view 800 wide
    // scrolls to 600. The bar clamps what lies out of its range, so a home at the top edge gives 0
    // and not a negative value.
    horizontalScrollBar()->setValue(int(std::lround(at.x() * s + left - viewport()->width() / 2.0)));
    verticalScrollBar()->setValue(int(std::lround(at.y() * s - viewport()->height() / 2.0)));
}

double Zoomable::stored() const { return ChartZoom::stored(zoom_.get(defaults_)); }

double Zoomable::fitFactor() const
{
    if (smallestText_ <= 0)
        return ChartZoom::fit(QSizeF(viewport()->size()), size_);
    return ChartZoom::readableFit(QSizeF(viewport()->size()), size_, smallestText_);
}

void Zoomable::setSmallestText(double points)
{
    smallestText_ = points;
    relayout();
}

// live_ is 1 outside a pinch, so this is then the stored or fitted scale alone.
double Zoomable::scale() const { return ChartZoom::base(stored(), fitFactor()) * live_; }

QPointF Zoomable::toView(const QPointF& chart) const
{
    const double s = scale();
    const double left = ChartZoom::lead(size_.width(), s, viewport()->width());
    // At scale 0.5 with no lead and scrolled by 100, chart x 400 shows at 400 * 0.5 - 100 = 100;
    // toChart() takes it back as (100 + 100) / 0.5 = 400.
    return QPointF(chart.x() * s + left - horizontalScrollBar()->value(), chart.y() * s - verticalScrollBar()->value());
}

QPointF Zoomable::toChart(const QPointF& view) const
{
    const double s = scale();
    const double left = ChartZoom::lead(size_.width(), s, viewport()->width());
    return QPointF((view.x() + horizontalScrollBar()->value() - left) / s,
                   (view.y() + verticalScrollBar()->value()) / s);
}

QPointF Zoomable::middle() const { return QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0); }

void Zoomable::zoomAbout(double zoom, const QPointF& anchor)
{
    // Includes live_, so the end of a pinch starts from the scale on the screen and not from the
    // stored one.
    const double from = scale();
    const double to = ChartZoom::base(zoom, fitFactor());
    const QSizeF view(viewport()->size());
    // Both scroll positions are worked out before relayout(), which resizes the canvas and so may
    // shift the bars' values.
    const double x
        = ChartZoom::anchoredScroll(horizontalScrollBar()->value(), anchor.x(), from, to, size_.width(), view.width());
    const double y = ChartZoom::anchoredScroll(verticalScrollBar()->value(), anchor.y(), from, to, size_.height(),
                                               view.height(), false);
    // The new zoom already contains the pinch, which would otherwise count twice. This and moved_
    // come before the store, as a change of the key can itself lead to relayout().
    live_ = 1.0;
    moved_ = true;
    zoom_.set(defaults_, ChartZoom::stored(zoom));
    relayout();
    // Only now do the bars have the range of the new size; set earlier, a position beyond the old
    // range would be clamped.
    horizontalScrollBar()->setValue(int(std::lround(x)));
    verticalScrollBar()->setValue(int(std::lround(y)));
}

void Zoomable::pinch(double magnification, const QPointF& anchor, bool ended)
{
    // Stays the same during a pinch, since nothing is stored until its end. The magnification is
    // therefore the total since the beginning: from 0.5, calls with 1.2 and then 1.5 draw at 0.6
    // and then 0.75, not 0.9.
    const double b = ChartZoom::base(stored(), fitFactor());
    if (ended) {
        zoomAbout(ChartZoom::pinched(b, magnification), anchor);
        return;
    }
    // While the fingers move the chart follows them without a limit, and nothing is stored.
    const double from = scale();
    const double to = b * magnification;
    const QSizeF view(viewport()->size());
    const double x
        = ChartZoom::anchoredScroll(horizontalScrollBar()->value(), anchor.x(), from, to, size_.width(), view.width());
    const double y = ChartZoom::anchoredScroll(verticalScrollBar()->value(), anchor.y(), from, to, size_.height(),
                                               view.height(), false);
    live_ = magnification;
    // Set before relayout(), whose goHome() would otherwise move the view away from the anchor.
    moved_ = true;
    relayout();
    horizontalScrollBar()->setValue(int(std::lround(x)));
    verticalScrollBar()->setValue(int(std::lround(y)));
}

void Zoomable::relayout()
{
    const double s = scale();
    const QSize view = viewport()->size();
    // Rounded up so that the last fraction of a pixel is not cut: 1001 points at 0.5 need 501
    // pixels.
    const QSize scaled(int(std::ceil(size_.width() * s)), int(std::ceil(size_.height() * s)));
    canvas_->resize(scaled.expandedTo(view));
    canvas_->update();
    percent_->setText(ChartZoom::percent(s));
    const bool fitted = stored() == 0;
    fit_->setText(fitted ? QStringLiteral("Fitted") : QStringLiteral("Fit"));
    fit_->setEnabled(!fitted);
    placeBar();
    // After the canvas has its new size, since the scroll positions depend on it.
    goHome();
}

void Zoomable::placeBar()
{
    // The button's text changes between Fit and Fitted, so the bar's width does too.
    bar_->adjustSize();
    const QRect v = viewport()->geometry();
    // QRect::right() is the last pixel inside, hence the + 1. With a bar 36 high the band is 44,
    // and the bar stands at 44 - 4 - 36 = 4 from the top.
    bar_->move(v.right() + 1 - barGap - bar_->width(), v.top() - barGap - bar_->height());
    bar_->raise();
}

void Zoomable::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The fit factor and the lead both depend on the size of the view.
    relayout();
}

void Zoomable::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Ctrl and the wheel is the pinch of a mouse: one notch is a tenth more or less.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoomAbout(ChartZoom::pinched(ChartZoom::base(stored(), fitFactor()), std::pow(1.1, notches)),
                  // From the screen: the event comes with the viewport's coordinates when it
                  // reached the viewport, with ours when it reached the bar's band.
                  viewport()->mapFromGlobal(event->globalPosition()));
    // Accepted even without a vertical turn, so that Ctrl and the wheel does not go on to scroll a
    // parent.
    event->accept();
}

bool Zoomable::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(event);
        switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
            gesture_ = 1.0;
            return true;
        case Qt::ZoomNativeGesture:
            // Each event brings only its own small change, so the factors are multiplied up: two
            // of 0.1 give 1.1 * 1.1 = 1.21, the total pinch() expects.
            gesture_ *= 1.0 + g->value();
            pinch(gesture_, g->position(), false);
            return true;
        case Qt::EndNativeGesture:
            pinch(gesture_, g->position(), true);
            gesture_ = 1.0;
            return true;
        default:
            break;
        }
    }
    return QScrollArea::viewportEvent(event);
}
