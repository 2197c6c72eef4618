#pragma once
// One numbered ring: an outline around a control with a soft glow of its ink, and a disc with the
// step's number at its top-left corner (top-right for the second step on the same control,
// which draws no outline of its own). Rings the user acts on pulse; the disc stays steady.
// A ring never changes after it is made: a changed setting shows in the rings drawn next.
// Without a compositing manager a see-through window shows black, so there the window is cut
// to the outline and the disc, and the glow and the faint wash inside are left out.
// A view may draw one part of its ring (`part`, in the whole ring's space): the window is that
// part's size, and the ring is drawn where it falls in it. The outline and the disc are drawn
// once into pictures of their own; the pulse, a coarse timer of about ten steps a second, only
// lays the outline's picture down again at its next opacity.
#include "base/guide/ring_plan.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

class RingView : public QWidget {
public:
    RingView(QSize size, double inset, int number, bool right, bool info, const Guide::RingLook& look,
             bool composited = true, QRect part = {}, QWidget* parent = nullptr);

    bool pulsing() const { return pulse_.isActive(); }
    double ringOpacity() const { return opacity_; }
    QColor ink() const { return ink_; }
    // The outline and disc in the view's own space.
    const Guide::RingShape& shape() const { return shape_; }
    // The part of the ring this view draws, in the whole ring's space.
    QRect part() const { return part_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPainterPath outline() const;
    // The outline (with its glow and wash) and the disc, each in a picture of this view's size.
    void drawLayers(qreal ratio);
    void step();

    int number_;
    bool right_;
    bool circle_;
    bool composited_;
    QColor ink_;
    Guide::RingShape shape_;
    QRect part_;
    double opacity_ = 1;
    QTimer pulse_;
    QElapsedTimer pulseClock_;
    QImage outlineLayer_, discLayer_;
};
