#pragma once
// The dock's tile: a button that paints the tile surface of the user's style ("dock.tiles")
// in its own colour, takes clicks on its whole rounded shape and, while pressed, shrinks its
// face to 97% and darkens it. Subclasses paint their face over the surface.
#include "base/look/palette.h"

#include <QAbstractButton>
#include <optional>

class QVariantAnimation;
namespace platform {
class Defaults;
}

namespace gui {

class TileButton : public QAbstractButton {
    Q_OBJECT
public:
    TileButton(double radius, std::optional<Palette::Tone> tint, platform::Defaults* defaults,
               QWidget* parent = nullptr);

    void setTint(std::optional<Palette::Tone> tint);
    const std::optional<Palette::Tone>& tint() const { return tint_; }
    double radius() const { return radius_; }
    // How far the press look has gone: 0 released, 1 pressed.
    double pressed() const { return press_; }

    // The surface of a tile of this style in `rect`, as every tile and row of the dock has it.
    static void paintSurface(QPainter& p, const QRectF& rect, double radius, const std::optional<QColor>& tint,
                             const QString& style, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    // The face over the surface, in the button's coordinates (the press look is applied).
    virtual void paintFace(QPainter& p, const QRectF& rect) = 0;

private:
    double radius_;
    std::optional<Palette::Tone> tint_;
    platform::Defaults* defaults_;
    double press_ = 0;
    QVariantAnimation* animation_;
};

} // namespace gui
