#pragma once
// One numbered ring around a sample search field, in the guide's current ring look: the colour,
// the shape with its margin, and the blinking. 150 points high and as wide as its row.
#include "base/guide/ring_look.h"

#include <QWidget>

class QVariantAnimation;

namespace gui {

class RingPreview final : public QWidget {
    Q_OBJECT
public:
    explicit RingPreview(Guide::RingLook look, QWidget* parent = nullptr);

    const Guide::RingLook& look() const { return look_; }
    // Where the sample field and the ring's frame lie, in the widget's own coordinates.
    QRectF field() const;
    QRectF ringFrame() const;
    bool blinking() const;
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Guide::RingLook look_;
    QVariantAnimation* pulse_ = nullptr;
    double opacity_ = 1;
};

// Paints one ring of `look` in a ring frame at `frame`, numbered `number`; the guide's rings
// and the preview share it.
void paintRing(QPainter& p, const QRectF& frame, double inset, const Guide::RingLook& look, const QPalette& palette,
               int number);

} // namespace gui
