/*
 * Paints one Selection and feeds it the left button's presses, drags and releases. Each mouse
 * handler changes the Selection first and then asks for a repaint, so painting reads the state
 * afresh and the view keeps no copy of it. Layers go from the bottom up: clear ground, backdrop,
 * dim, then ink or rectangle, and the hint last.
 */
#include "gui/highlight/selection_view.h"

#include "gui/shell/look.h"
#include "platform/words.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace gui {

SelectionView::SelectionView(std::shared_ptr<Selection> selection, double penWidth, Palette::Tone penColor,
                             QWidget* parent)
    : QWidget(parent), selection_(std::move(selection)), penWidth_(penWidth), penColor_(penColor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    // The panel must be able to hold the keyboard focus, or keyPressEvent() would never see
    // Escape.
    setFocusPolicy(Qt::StrongFocus);
    setFont(Look::font(font(), Look::Text::title3, QFont::Medium));
}

void SelectionView::setBackdrop(const QImage& picture)
{
    backdrop_ = picture;
    update();
}

// Both ways are the same flip about the current height, so each undoes the other: in a view 900
// high, y 100 becomes 800 and 800 becomes 100 again.
QPointF SelectionView::toSelection(QPointF p) const { return {p.x(), height() - p.y()}; }
QPointF SelectionView::toWidget(QPointF p) const { return {p.x(), height() - p.y()}; }

void SelectionView::paintEvent(QPaintEvent*)
{
    const Selection& s = *selection_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A panel's ground is clear; without ink only it is dimmed.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Source replaces what is there; under SourceOver a transparent fill would change nothing.
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!backdrop_.isNull())
        p.drawImage(QRectF(rect()), backdrop_);
    if (!s.inkOnly)
        p.fillRect(rect(), QColor(0, 0, 0, 51));

    if (s.mode() == HighlightMode::draw) {
        QPainterPath path;
        for (const QPolygonF& stroke : s.strokes()) {
            // A stroke must hold at least one point for first(). The move starts a new subpath, so
            // separate strokes are not joined by a line.
            path.moveTo(toWidget(stroke.first()));
            for (qsizetype i = 1; i < stroke.size(); ++i)
                path.lineTo(toWidget(stroke[i]));
        }
        QPen pen(penColor_.in(Palette::Scheme::light), penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.strokePath(path, pen);
    } else if (const auto r = s.areaRect()) {
        // The upper edge in y-up space is y + height. In a view 900 high, y 100 and height 200
        // give a box from 600 down to 800.
        const QRectF box(r->x(), height() - (r->y() + r->height()), r->width(), r->height());
        const QColor blue = Palette::blue().in(Palette::Scheme::light);
        // The dim is cut away over the selection, then tinted.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(box, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!backdrop_.isNull()) {
            // The clearing took the backdrop away too, so its part is drawn again without the dim.
            // The source is in picture pixels: 2000 pixels over 1000 points give a factor of 2,
            // and a box at x 100 reads from pixel 200.
            const double sx = backdrop_.width() / double(width()), sy = backdrop_.height() / double(height());
            p.drawImage(box, backdrop_, QRectF(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy));
        }
        QColor tint = blue;
        tint.setAlphaF(0.12);
        p.fillRect(box, tint);
        p.setPen(QPen(blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }

    if (s.showsHint() && !s.inkOnly) {
        const QString hint = platform::Words::shown(s.hint());
        const QFontMetricsF m(font());
        const double w = m.horizontalAdvance(hint);
        // The origin depends on the text's width, so the words are measured as shown, before they
        // are placed.
        const QPointF lowerLeft = s.hintOrigin(w);
        // The hint's lower edge, flipped into this widget's y-down space.
        const QRectF box(lowerLeft.x(), height() - lowerLeft.y() - m.height(), w + 1, m.height());
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, hint);
    }
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selection_->press(toSelection(event->position()));
    update();
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the held ones are asked.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    selection_->drag(toSelection(event->position()));
    update();
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release may finish the highlight and take this panel away (later, never now).
    const auto keep = selection_;
    keep->release(toSelection(event->position()));
    update();
}

void SelectionView::keyPressEvent(QKeyEvent* event)
{
    // The app's own keys (Ctrl+Q) were taken by its key watch before the panel saw them.
    if (event->key() == Qt::Key_Escape && selection_->onCancel) {
        // The copy keeps the Selection, and the callback stored in it, alive while the callback
        // runs, even if that lets go of the panel.
        const auto keep = selection_;
        keep->onCancel();
        return;
    }
    // Escape comes here too when no cancel callback is set.
    QWidget::keyPressEvent(event);
}

} // namespace gui
