#pragma once
// One numbered ring: an outline around a control with a soft glow of its ink, and a disc with the
// step's number at its top-left corner (top-right for the second step on the same control,
// which draws no outline of its own). Rings the user acts on pulse; the disc stays steady.
// A ring never changes after it is made: a changed setting shows in the rings drawn next.
// Without a compositing manager a see-through window shows black, so there the window is cut
// to the outline and the disc, and the glow and the faint wash inside are left out.
#include "base/guide/ring_plan.h"

#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

class RingView : public QWidget {
public:
    RingView(QSize size, double inset, int number, bool right, bool info, const Guide::RingLook& look,
             bool composited = true, QWidget* parent = nullptr);

    bool pulsing() const { return pulse_.state() == QAbstractAnimation::Running; }
    double ringOpacity() const { return opacity_; }
    QColor ink() const { return ink_; }
    // The outline and disc in the view's own space.
    const Guide::RingShape& shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPainterPath outline() const;

    int number_;
    bool right_;
    bool circle_;
    bool composited_;
    QColor ink_;
    Guide::RingShape shape_;
    double opacity_ = 1;
    QVariantAnimation pulse_;
};
