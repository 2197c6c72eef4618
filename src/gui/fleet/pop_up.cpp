/*
 * Draws a compact menu button by hand and opens a QMenu of its options on a left press or a key.
 * The caller feeds it through set(), and the width, the painting and the accessible name follow
 * from the value, options and label function kept there. Choosing an entry only emits picked with
 * its identifier: the shown value stays as it was until the caller calls set() again.
 */
#include "gui/fleet/pop_up.h"

#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

constexpr int kPopUpLeading = 8, kPopUpTrailing = 3, kPopUpVertical = 3, kPopUpSpacing = 6;

QPainterPath popUpRounded(const QRectF& r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

} // namespace

PopUp::PopUp(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void PopUp::set(const QString& value, const QList<Option>& options, Label label, const QStringList& sizedBy)
{
    // Measured before the fields change, so the layout is asked again only when the size differs;
    // otherwise a repaint is enough.
    const QSize before = sizeHint();
    value_ = value;
    options_ = options;
    label_ = std::move(label);
    sizedBy_ = sizedBy;
    setAccessibleName(shown());
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QString PopUp::shown() const { return label_ ? label_(value_) : value_; }

int PopUp::textWidth() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(shown());
    for (const Option& o : options_)
        w = std::max(w, fm.horizontalAdvance(label_ ? label_(o.first) : o.first));
    for (const QString& t : sizedBy_)
        w = std::max(w, fm.horizontalAdvance(t));
    return w;
}

QSize PopUp::sizeHint() const
{
    const QFontMetrics fm(font());
    const int h = std::max(fm.height(), chevronSide) + 2 * kPopUpVertical;
    // Beside the text the width takes 8 + 6 + 16 + 3 = 33 pixels, so a widest text of 60 gives 93.
    return {kPopUpLeading + textWidth() + kPopUpSpacing + chevronSide + kPopUpTrailing, h};
}

void PopUp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = Look::secondary(palette());
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At rest the chevron's square is tinted; under the pointer the whole control is.
    if (hover_) {
        QColor c = secondary;
        c.setAlphaF(0.14);
        p.fillPath(popUpRounded(whole, 6), c);
    }
    const QRectF chevron(width() - kPopUpTrailing - chevronSide, (height() - chevronSide) / 2.0, chevronSide,
                         chevronSide);
    if (!hover_) {
        QColor c = secondary;
        c.setAlphaF(0.12);
        p.fillPath(popUpRounded(chevron, 4), c);
    }
    Symbols::paint(p, chevron.adjusted(3.5, 3.5, -3.5, -3.5), QStringLiteral("chevron.up.chevron.down"), secondary);

    // As wide as the widest text and aligned right, so a shorter choice still ends 6 pixels before
    // the chevron.
    const QRect text(kPopUpLeading, 0, textWidth(), height());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, shown());

    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.7);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        // The path runs 1 pixel inside the edge, so the outer half of the 1.5 pen (0.75) is not
        // cut off.
        p.drawPath(popUpRounded(whole.adjusted(0.5, 0.5, -0.5, -0.5), 6));
    }
}

void PopUp::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void PopUp::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

void PopUp::changeEvent(QEvent* event)
{
    // The size hint is measured in the font, so the layout has to read it again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void PopUp::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        open();
}

void PopUp::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
        open();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PopUp::open()
{
    // popup() below returns at once, so open() can be called again while the menu stands. The
    // QPointer turns null by itself once the closed menu is deleted.
    if (menu_)
        return;
    auto* m = new QMenu(this);
    m->setAttribute(Qt::WA_DeleteOnClose);
    for (const Option& o : options_) {
        QAction* a = m->addAction(o.second);
        // Copied into the lambda, as set() may replace options_ while the menu is open.
        const QString id = o.first;
        connect(a, &QAction::triggered, this, [this, id] { emit picked(id); });
    }
    menu_ = m;
    // The menu takes the keyboard: arrows move, Return chooses, Escape closes.
    m->popup(mapToGlobal(QPoint(0, height())));
    // Starting at the current choice, so the arrows move from where the user is.
    const QList<QAction*> actions = m->actions();
    // Each option added one action in the same order, so an index fits both lists. Of repeated
    // identifiers the first wins; a value not among the options leaves the first entry active.
    for (qsizetype i = 0; i < options_.size(); ++i)
        if (options_[i].first == value_) {
            m->setActiveAction(actions[i]);
            return;
        }
    if (!actions.isEmpty())
        m->setActiveAction(actions.first());
}
