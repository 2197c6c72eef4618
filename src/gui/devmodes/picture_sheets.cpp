/*
 * Builds picture sheets as widgets without a parent, so the caller takes each one over. Canvas
 * holds a lambda that paints a fixed area, and Sheet lays canvases and captions in a row over an
 * optional ground. The functions below read looks, sizes and defaults while building and hand them
 * to the lambdas by copy, because the lambdas run later, at each paint. Palette colours are
 * instead looked up in a captured sheet or column while painting, which works because the canvas
 * is a descendant of the widget it asks.
 */
#include "gui/devmodes/picture_sheets.h"

#include "base/devmodes/dock_icon_cells.h"
#include "base/devmodes/pin_sketch.h"
#include "base/dock/overlay.h"
#include "base/highlight/pen_style.h"
#include "base/shell/avatar_shape.h"
#include "base/shell/edition_mark.h"
#include "base/shell/flavor.h"
#include "base/shell/marlo_avatar.h"
#include "gui/dock/dock_icon.h"
#include "gui/shell/look.h"
#include "gui/shell/tray_icon.h"
#include "platform/desktop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>

namespace PictureSheets {

namespace {

// A fixed-size square of drawing, painted by `draw` in its own y-down coordinates.
class Canvas : public QWidget {
public:
    // draw has to hold a callable, since paintEvent calls it unchecked. A fractional size is
    // rounded to whole points, so 40.5 becomes 41.
    Canvas(QSizeF size, std::function<void(QPainter&, const QRectF&)> draw) : draw_(std::move(draw))
    {
        setFixedSize(size.toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        draw_(p, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> draw_;
};

// A sheet laid out in one row, with a ground of its own painted behind the row.
class Sheet : public QWidget {
public:
    Sheet(int spacing, QMargins margins, Qt::Alignment align, std::function<void(QPainter&, const QRectF&)> ground = {})
        : ground_(std::move(ground))
    {
        row_ = new QHBoxLayout(this);
        row_->setSpacing(spacing);
        row_->setContentsMargins(margins);
        row_->setAlignment(align);
        // The layout pins the sheet to the size its contents need and does so again when a widget
        // is added, so a caller need not size it.
        row_->setSizeConstraint(QLayout::SetFixedSize);
    }
    void add(QWidget* w, Qt::Alignment align = Qt::AlignVCenter) { row_->addWidget(w, 0, align); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!ground_)
            return;
        QPainter p(this);
        ground_(p, QRectF(rect()));
    }

private:
    QHBoxLayout* row_ = nullptr;
    std::function<void(QPainter&, const QRectF&)> ground_;
};

// A template image (opaque where it draws) in one colour.
QImage tinted(QImage image, const QColor& color)
{
    QPainter p(&image);
    // SourceIn keeps the image's alpha and takes the colour from the fill, so clear pixels stay
    // clear and a half covered edge pixel ends as the colour at half strength.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // rect() counts pixels while the painter counts points, so on an image with a ratio of 2 the
    // fill reaches past the edges and is clipped.
    p.fillRect(image.rect(), color);
    return image;
}

// A positive width fixes the label and wraps the text inside it; otherwise the label keeps its
// natural width and does not wrap. It has no parent until a layout takes it.
QLabel* caption(const QString& text, const QColor& color, int width = -1)
{
    auto* l = new QLabel(text);
    l->setFont(Look::font(l->font(), Look::Text::caption));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(width > 0);
    if (width > 0)
        l->setFixedWidth(width);
    Look::tint(l, color);
    return l;
}

QColor primary(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

} // namespace

QWidget* avatars()
{
    auto* sheet = new Sheet(16, QMargins(16, 16, 16, 16), Qt::AlignVCenter);
    const QList<MarloLook>& looks = Marlo::looks();
    // i picks both the colour and the shape. value(i) gives a default look where the list is
    // shorter than four, instead of reading past its end. The row comes to 4 × 160 + 3 × 16 + 2 ×
    // 16 = 720 wide.
    for (int i = 0; i < 4; ++i) {
        const QColor colour = looks.value(i).color;
        sheet->add(new Canvas(QSizeF(160, 160), [i, colour](QPainter& p, const QRectF& r) {
            p.fillRect(r, colour);
            p.fillPath(AvatarShape{i}.path(r), Qt::white);
        }));
    }
    return sheet;
}

QWidget* marks()
{
    auto* sheet = new Sheet(24, QMargins(20, 20, 20, 20), Qt::AlignVCenter);
    for (const double s : {18.0, 36.0, 72.0})
        sheet->add(new Canvas(QSizeF(s, s), [sheet](QPainter& p, const QRectF& r) {
            p.fillPath(FactoryShape{}.path(r), primary(sheet));
        }));
    sheet->add(new Canvas(QSizeF(18, 18), [sheet](QPainter& p, const QRectF& r) {
        p.drawImage(r, tinted(FactoryMark::image(18, p.device()->devicePixelRatioF()), primary(sheet)));
    }));
    return sheet;
}

QWidget* pin()
{
    auto* sheet = new Sheet(14, QMargins(16, 16, 16, 16), Qt::AlignVCenter);
    for (const PinSketch::Row& row : PinSketch::rows()) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        // row is copied into the lambda because the loop's reference is gone by the time the
        // canvas paints.
        stack->addWidget(new Canvas(QSizeF(PinSketch::canvasWidth, PinSketch::canvasHeight),
                                    [row, sheet](QPainter& p, const QRectF& r) {
                                        p.setPen(QPen(Look::secondary(sheet->palette()), 1));
                                        p.setBrush(Qt::NoBrush);
                                        // Half a point in on each side keeps the 1 wide pen inside
                                        // the canvas: the left stroke covers 0 to 1 instead of
                                        // -0.5 to 0.5, half of which would be cut off.
                                        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
                                        p.setPen(Qt::NoPen);
                                        const Palette::Scheme scheme = Palette::schemeOf(sheet->palette());
                                        QColor window = Palette::gray().in(scheme);
                                        window.setAlphaF(0.45);
                                        p.setBrush(window);
                                        // Window and panel pass through onCanvas with the same
                                        // width, so both are mapped alike. The panel comes second
                                        // and at 0.85 lets a little of the window show where they
                                        // overlap.
                                        p.drawRoundedRect(PinSketch::onCanvas(row.window, r.width()), 6, 6);
                                        QColor panel = Palette::blue().in(scheme);
                                        panel.setAlphaF(0.85);
                                        p.setBrush(panel);
                                        p.drawRoundedRect(
                                            PinSketch::onCanvas(PinSketch::panel(row.window, row.offset), r.width()), 6,
                                            6);
                                    }),
                         0, Qt::AlignHCenter);
        stack->addWidget(caption(row.title, primary(sheet)), 0, Qt::AlignHCenter);
        sheet->add(column);
    }
    return sheet;
}

QWidget* dockIcon()
{
    // One tile size, read here, serves the cell list, the canvas side and the icon rect, so these
    // cannot disagree if the setting changes before a paint.
    const double tile = Overlay::dockTileSize(platform::Desktop::current());
    auto* sheet = new Sheet(18, QMargins(24, 24, 24, 24), Qt::AlignTop, [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor::fromRgbF(0.25, 0.30, 0.40));
        g.setColorAt(1, QColor::fromRgbF(0.40, 0.35, 0.30));
        p.fillRect(r, g);
    });
    const QIcon picture = gui::markIcon(Flavor::current());
    for (const DockIconCells::Cell& cell : DockIconCells::cells(tile)) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        const double side = DockIconCells::frame(tile);
        stack->addWidget(new Canvas(QSizeF(side, side),
                                    [cell, tile, picture, column](QPainter& p, const QRectF& r) {
                                        // Centred on the canvas as rounded: a tile of 48 in a
                                        // canvas of 64 would start at 32 - 24 = 8.
                                        const QRectF icon(r.center().x() - tile / 2, r.center().y() - tile / 2, tile,
                                                          tile);
                                        // This cell shows the plain picture, so it returns before
                                        // any signals are set up. toRect rounds the icon because
                                        // QIcon paints into whole points.
                                        if (cell.appIcon) {
                                            picture.paint(&p, icon.toRect());
                                            return;
                                        }
                                        gui::DockIcon::Signals s;
                                        s.phase = cell.phase;
                                        s.unread = cell.unread;
                                        gui::DockIcon::paint(p, icon, picture, s, 1.0, column->palette(), r);
                                    }),
                         0, Qt::AlignHCenter);
        // The captions stand on the sheet's own dark ground.
        stack->addWidget(caption(cell.caption, Qt::white, 120), 0, Qt::AlignHCenter);
        sheet->add(column, Qt::AlignTop);
    }
    return sheet;
}

QWidget* highlightSample()
{
    const platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    const QColor pen = PenStyle::color(defaults).in(Palette::Scheme::light);
    const double width = PenStyle::width(defaults);
    return new Canvas(QSizeF(420, 160), [pen, width](QPainter& p, const QRectF& r) {
        const double h = r.height();
        // Laid out y-up from the bottom edge, as the sample was designed.
        const auto up
            = [h](const QRectF& box) { return QRectF(box.x(), h - box.y() - box.height(), box.width(), box.height()); };
        p.fillRect(r, Qt::white);
        QFont body = p.font();
        body.setPixelSize(15);
        p.setFont(body);
        p.setPen(Qt::black);
        const QFontMetricsF bodyMetrics(body);
        // drawText takes a baseline, so the descent is taken off to make the text's box end 112
        // above the bottom edge, at y = 48.
        p.drawText(QPointF(24, h - 112 - bodyMetrics.descent()), QStringLiteral("Your changes aren't saved yet."));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3));
        // With h at 160 the box goes from y 160 - 52 - 30 = 78 to 108.
        p.drawRoundedRect(up(QRectF(150, 52, 120, 30)), 7, 7);
        QFont button = body;
        button.setPixelSize(14);
        button.setWeight(QFont::Medium);
        p.setFont(button);
        p.setPen(Qt::white);
        p.drawText(QPointF(163, h - 58 - QFontMetricsF(button).descent()), QStringLiteral("Save changes"));
        QPainterPath path;
        // The rect surrounds the button by 34 at the sides and 24 above and below. The points come
        // back y-up too and are flipped one by one, so y 28 turns into 132.
        const QList<QPointF> points = PenStyle::sample(QRectF(116, 28, 188, 78));
        // The first point has to move the path, or the line would begin at (0, 0). An empty list
        // leaves an empty path and nothing is drawn.
        for (int i = 0; i < points.size(); ++i) {
            const QPointF q(points[i].x(), h - points[i].y());
            if (i == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        // The button's grey brush is still set here; left on, it would fill the area inside the
        // stroke and cover the button.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pen, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    });
}

QWidget* menubarIcon()
{
    auto* sheet = new Sheet(24, QMargins(20, 20, 20, 20), Qt::AlignVCenter,
                            [](QPainter& p, const QRectF& r) { p.fillRect(r, QColor::fromRgbF(0.85, 0.85, 0.85)); });
    auto* strips = new QWidget;
    auto* stack = new QVBoxLayout(strips);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    const struct {
        QColor back, fore;
    } bars[] = {
        {QColor::fromRgbF(0.93, 0.93, 0.93), Qt::black},
        {QColor::fromRgbF(0.16, 0.16, 0.16), Qt::white},
        {QColor::fromRgbF(0.32, 0.40, 0.56), Qt::white},
    };
    for (const auto& bar : bars) {
        auto* strip = new Sheet(14, QMargins(12, 0, 12, 0), Qt::AlignVCenter,
                                [back = bar.back](QPainter& p, const QRectF& r) { p.fillRect(r, back); });
        strip->setFixedHeight(24);
        const QColor fore = bar.fore;
        strip->add(new Canvas(QSizeF(18, 18), [fore](QPainter& p, const QRectF& r) {
            p.drawImage(r, tinted(MossbyMark::image(18, p.device()->devicePixelRatioF()), fore));
        }));
        strip->add(new Canvas(QSizeF(18, 18), [fore](QPainter& p, const QRectF& r) {
            // The opacity needs no reset, as each canvas paints with a painter of its own.
            p.setOpacity(0.5);
            p.drawImage(r, tinted(FactoryMark::image(18, p.device()->devicePixelRatioF()), fore));
        }));
        auto* clock = new QLabel(QStringLiteral("Mon Oct 5  9:40 PM"));
        QFont f = clock->font();
        f.setPixelSize(13);
        clock->setFont(f);
        Look::tint(clock, fore);
        strip->add(clock);
        stack->addWidget(strip, 0, Qt::AlignLeft);
    }
    sheet->add(strips);
    sheet->add(new Canvas(QSizeF(160, 160), [](QPainter& p, const QRectF& r) {
        p.fillRect(r, Qt::white);
        QColor border = Palette::gray().light;
        border.setAlphaF(0.3);
        p.setPen(QPen(border, 1));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // 160 less 8 on both sides is 144, the size asked of the image, so the mark fills its rect
        // without being scaled.
        const QRectF mark = r.adjusted(8, 8, -8, -8);
        p.drawImage(mark, tinted(MossbyMark::image(144, p.device()->devicePixelRatioF()), Qt::black));
    }));
    return sheet;
}

} // namespace PictureSheets
