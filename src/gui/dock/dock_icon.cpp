/*
 * Draws the icon in layers and works out the region those layers cover, so that a window can be
 * cut to it. Both jobs take their sizes from the same metrics, inset and badge rectangle, and let
 * the same rule choose between count, working mark and nothing. A change to where something is
 * drawn therefore has to be made in the region as well, or the mask cuts it off. Nothing is kept
 * between calls: the frame, the signals and the bounds carry all the state.
 */
#include "gui/dock/dock_icon.h"

#include "base/dock/dock_icon_rules.h"
#include "gui/dock/agent_dot.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>
#include <cmath>

namespace gui::DockIcon {

namespace {
// Used both to measure the count and to draw it, so the pill always fits its text. The size never
// falls below one pixel, since Qt refuses a pixel size of zero.
QFont badgeFont(double side)
{
    QFont f = QGuiApplication::font();
    // Points here are the screen's device-independent pixels.
    f.setPixelSize(std::max(1, int(std::lround(DockIconRules::metrics(side).fontSize))));
    f.setWeight(QFont::DemiBold);
    return f;
}
} // namespace

// The working flag is passed as false because only a count has this rectangle. The width follows
// the text and is laid out leftwards from the right edge, so a longer count grows over the icon
// and not away from it.
QRectF badgeRect(const QRectF& frame, qint64 unread, const QRectF& bounds)
{
    if (DockIconRules::badge(unread, false) != DockIconRules::Badge::count)
        return {};
    const double side = frame.width();
    const auto m = DockIconRules::metrics(side);
    const QFontMetricsF fm(badgeFont(side));
    const double w = std::max(m.minSide, fm.horizontalAdvance(DockIconRules::countText(unread)) + 2 * m.padding);
    // With the minimum on both sides a short count stays at least minSide wide and high.
    const double h = std::max(m.minSide, fm.height());
    // Moved a little right and down from the corner, but never out of the window.
    const double right = std::min(frame.right() + m.offset, bounds.right());
    return {right - w, frame.top() + m.offset, w, h};
}

namespace {
// The artwork's margin inside the frame, as the desktop's icon grid has it (100 of 1024).
QRectF artOf(const QRectF& frame)
{
    // Rounded to whole pixels: a frame 64 wide gives 6.25, so an inset of 6 and artwork 52 wide.
    const int inset = int(std::lround(frame.width() * 100.0 / 1024));
    return frame.adjusted(inset, inset, -inset, -inset);
}
} // namespace

// Built as a union, so parts that overlap need no care. It takes no pulse scale, so the mask need
// not change with each frame of the animation.
QRegion shape(const QRectF& frame, const Signals& s, const QRectF& bounds)
{
    const double side = frame.width();
    const auto m = DockIconRules::metrics(side);
    // A pixel inside the tile's edge, whose soft pixels would show the black ground, and
    // round as the mark's tile is (its corners 0.22 of its side).
    const QRectF art = artOf(frame).adjusted(1, 1, -1, -1);
    // Taken from the artwork before the pixel is trimmed: artwork 52 wide gives a corner of 11.44.
    const double corner = artOf(frame).width() * 0.22;
    QPainterPath path;
    path.addRoundedRect(art, corner, corner);
    QRegion region(path.toFillPolygon().toPolygon());
    if (s.phase != DockVoiceAgent::Phase::idle) {
        // The glow at the pulse's largest.
        const double r = (artOf(frame).width() / 2 + m.glowRadius) * 1.06;
        // The aligned rectangle rounds outwards, so a fractional radius does not lose its
        // outermost pixels.
        region += QRegion(QRectF(art.center().x() - r, art.center().y() - r, 2 * r, 2 * r).toAlignedRect(),
                          QRegion::Ellipse);
    }
    switch (DockIconRules::badge(s.unread, s.working)) {
    case DockIconRules::Badge::count: {
        const QRectF b = badgeRect(frame, s.unread, bounds);
        QPainterPath pill;
        pill.addRoundedRect(b, b.height() / 2, b.height() / 2);
        region += QRegion(pill.toFillPolygon().toPolygon());
        break;
    }
    case DockIconRules::Badge::working: {
        const double pad = m.markPadding;
        // The same square that paint gives the working mark, reduced to its circle; the two must
        // stay in step.
        region
            += QRegion(QRectF(frame.right() - pad - AgentDot::side, frame.top() + pad, AgentDot::side, AgentDot::side)
                           .toAlignedRect(),
                       QRegion::Ellipse);
        break;
    }
    case DockIconRules::Badge::none:
        break;
    }
    return region;
}

// The outer save and restore return the painter to the caller as it came. The inner pair confines
// the pulse to the glow and the picture, so the badge drawn afterwards keeps its size and place.
void paint(QPainter& p, const QRectF& frame, const QIcon& picture, const Signals& s, double scale,
           const QPalette& palette, const QRectF& bounds)
{
    const double side = frame.width();
    const auto m = DockIconRules::metrics(side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.save();
    // Moving the centre to the origin and back makes the icon grow around its middle; scaling
    // alone would also shift it away from the frame's corner.
    p.translate(frame.center());
    p.scale(scale, scale);
    p.translate(-frame.center());
    const QRectF art = artOf(frame);
    const std::optional<QColor> glow = DockIconRules::glow(
        s.phase, Palette::red().in(palette), Palette::purple().in(palette), palette.color(QPalette::Highlight));
    if (glow) {
        QRadialGradient g(art.center(), art.width() / 2 + m.glowRadius);
        QColor clear = *glow;
        // The same colour at zero opacity, so the glow fades without changing its hue.
        clear.setAlphaF(0);
        g.setColorAt(0, *glow);
        // Full colour as far as the artwork's edge, then the fade. With artwork 52 wide and a glow
        // radius of 8 the stop lies at 26 / 34, about 0.76 of the gradient.
        g.setColorAt(art.width() / 2 / (art.width() / 2 + m.glowRadius), *glow);
        g.setColorAt(1, clear);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(art.center(), art.width() / 2 + m.glowRadius, art.height() / 2 + m.glowRadius);
    }
    if (!picture.isNull()) {
        picture.paint(&p, art.toAlignedRect());
    } else {
        QPainterPath square;
        square.addRoundedRect(frame, m.cornerRadius, m.cornerRadius);
        p.fillPath(square, QColor(0x8E, 0x8E, 0x93));
    }
    p.restore();

    switch (DockIconRules::badge(s.unread, s.working)) {
    case DockIconRules::Badge::count: {
        // Computed from the unscaled frame, exactly as in shape, so the pill and its mask
        // coincide.
        const QRectF b = badgeRect(frame, s.unread, bounds);
        p.setPen(Qt::NoPen);
        p.setBrush(DockIconRules::badgeRed());
        p.drawRoundedRect(b, b.height() / 2, b.height() / 2);
        p.setPen(Qt::white);
        p.setFont(badgeFont(side));
        p.drawText(b, Qt::AlignCenter, DockIconRules::countText(s.unread));
        break;
    }
    case DockIconRules::Badge::working: {
        const double pad = m.markPadding;
        const QRectF mark(frame.right() - pad - AgentDot::side, frame.top() + pad, AgentDot::side, AgentDot::side);
        AgentDot::paint(p, mark, AgentTile::Dot::working, palette);
        break;
    }
    case DockIconRules::Badge::none:
        break;
    }
    p.restore();
}

} // namespace gui::DockIcon
