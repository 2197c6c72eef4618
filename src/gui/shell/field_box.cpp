/*
 * Draws a rounded field around a content widget: the fill beneath it in the box's own
 * paintEvent(), the border above it in a child widget. Both painters are static and use the same
 * primary colour, at opacities that depend on the scheme and on `subtle`. The border child is
 * resized with the box and raised again when children or the layout change.
 */
#include "gui/shell/field_box.h"

#include "base/look/palette.h"
#include "base/look/palette_shapes.h"
#include "gui/shell/look.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The border is drawn over the content, so it lives in a child kept above it that lets every
// click through.
class FieldBox::Border : public QWidget {
public:
    explicit Border(FieldBox* box) : QWidget(box), box_(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The widget paints no background of its own, so the content shows through everywhere but
        // the border line.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        FieldBox::paintBorder(p, QRectF(rect()), box_->radius_, box_->subtle_, box_->palette());
    }

private:
    FieldBox* box_;
};

FieldBox::FieldBox(QWidget* content, double radius, bool subtle, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius), subtle_(subtle)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Look::Margin::none);
    layout->setSpacing(Look::Space::none);
    // A null content is allowed and leaves an empty field.
    if (content)
        layout->addWidget(content);
    // The border is not added to the layout, which would give it a place beside the content;
    // resizeEvent() stretches it over the whole box instead.
    border_ = new Border(this);
    border_->raise();
}

void FieldBox::paintFill(QPainter& p, const QRectF& rect, double radius, bool subtle, const QPalette& palette)
{
    const Palette::Scheme scheme = Palette::schemeOf(palette);
    QColor c = Palette::primary().in(scheme);
    c.setAlphaF(float(Shapes::fieldOpacity(subtle, scheme).fill));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, c);
    p.restore();
}

void FieldBox::paintBorder(QPainter& p, const QRectF& rect, double radius, bool subtle, const QPalette& palette)
{
    const Palette::Scheme scheme = Palette::schemeOf(palette);
    QColor c = Palette::primary().in(scheme);
    c.setAlphaF(float(Shapes::fieldOpacity(subtle, scheme).border));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Inside the shape's edge: the stroke's centre sits half a line width in.
    const double half = Shapes::fieldBorderWidth / 2;
    p.setPen(QPen(c, Shapes::fieldBorderWidth));
    p.setBrush(Qt::NoBrush);
    // The radius shrinks with the inset to keep the corners concentric: a line width of 1 turns a
    // radius of 6 into 5.5. The lower bound stops a very small radius from going negative.
    p.drawRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                      std::max(0.0, radius - half));
    p.restore();
}

void FieldBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintFill(p, QRectF(rect()), radius_, subtle_, palette());
}

void FieldBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    border_->setGeometry(rect());
    border_->raise();
}

// ChildAdded already arrives while the constructor is creating the border, before `border_` is
// assigned, hence the test.
bool FieldBox::event(QEvent* e)
{
    // A child added later would otherwise cover the border.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::LayoutRequest)
        if (border_)
            border_->raise();
    return QWidget::event(e);
}

FieldBox* fieldBox(QWidget* content, double radius, bool subtle)
{
    // The parent is read before the box is made, because adding the content to the box's layout
    // reparents it. The box is not placed in a layout here.
    QWidget* parent = content ? content->parentWidget() : nullptr;
    auto* box = new FieldBox(content, radius, subtle, parent);
    return box;
}
