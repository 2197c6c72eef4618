#include "base/highlight/selection.h"

Selection::Selection(HighlightMode mode, QString hint, platform::NsRect screen)
    : mode_(mode), hint_(std::move(hint)), screen_(screen)
{
}

void Selection::press(QPointF p)
{
    start_ = p;
    current_ = p;
    // Earlier strokes stay: several strokes make one selection when the keys finish it.
    if (mode_ == HighlightMode::draw)
        strokes_.append(QPolygonF{p});
    // The callback may take the panel away; it runs from a copy.
    if (const auto started = onStart)
        started();
}

void Selection::drag(QPointF p)
{
    current_ = p;
    if (mode_ == HighlightMode::draw && !strokes_.isEmpty())
        strokes_.last().append(p);
}

void Selection::release(QPointF p)
{
    current_ = p;
    if (mode_ == HighlightMode::draw && !strokes_.isEmpty() && strokes_.last().last() != p)
        strokes_.last().append(p);
    if (holdToFinish || !onDone)
        return;
    const auto done = onDone;
    done(drawn());
}

std::optional<QRectF> Selection::areaRect() const
{
    if (!start_ || !current_)
        return std::nullopt;
    const QPointF a = *start_, b = *current_;
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QRectF Selection::inkBounds() const
{
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (const QPolygonF& stroke : strokes_)
        for (const QPointF& p : stroke) {
            if (!any) {
                l = r = p.x();
                t = b = p.y();
                any = true;
            }
            l = std::min(l, p.x());
            r = std::max(r, p.x());
            t = std::min(t, p.y());
            b = std::max(b, p.y());
        }
    return any ? QRectF(l, t, r - l, b - t) : QRectF();
}

std::optional<QRectF> Selection::drawnInView() const
{
    if (mode_ == HighlightMode::draw) {
        const QRectF ink = inkBounds();
        if (!(ink.width() > drawMinimum || ink.height() > drawMinimum))
            return std::nullopt;
        const QRectF grown = ink.adjusted(-drawMargin, -drawMargin, drawMargin, drawMargin);
        return grown.intersected(QRectF(QPointF(0, 0), size()));
    }
    const auto r = areaRect();
    if (!r || !(r->width() > areaMinimum && r->height() > areaMinimum))
        return std::nullopt;
    return r;
}

std::optional<platform::NsRect> Selection::drawn() const
{
    const auto r = drawnInView();
    if (!r)
        return std::nullopt;
    return platform::NsRect{screen_.x + r->x(), screen_.y + r->y(), r->width(), r->height()};
}

QPointF Selection::hintOrigin(double textWidth) const
{
    return {screen_.width / 2 - textWidth / 2, screen_.height - hintDrop};
}
