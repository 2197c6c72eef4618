#pragma once
// The content of one dimming panel: the dim over its screen, the hint until the first press,
// the rectangle being dragged or the pen's ink. Mouse events go to the panel's Selection, which
// holds every rule; the view only paints it. The Selection's space is y-up from the panel's
// bottom-left corner, so points are flipped here, once.
#include "base/highlight/selection.h"
#include "base/look/palette.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace gui {

class SelectionView final : public QWidget {
    Q_OBJECT
public:
    SelectionView(std::shared_ptr<Selection> selection, double penWidth, Palette::Tone penColor,
                  QWidget* parent = nullptr);

    Selection& selection() const { return *selection_; }
    // The screen as it was when the panel came up, drawn under the dim: a window system without
    // a compositor cannot show through a translucent window, so the panel shows the picture.
    void setBackdrop(const QImage& picture);
    // The Selection's point for a point of this widget, and back.
    QPointF toSelection(QPointF widgetPoint) const;
    QPointF toWidget(QPointF selectionPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<Selection> selection_;
    double penWidth_;
    Palette::Tone penColor_;
    QImage backdrop_;
};

} // namespace gui
