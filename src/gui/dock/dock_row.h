#pragma once
// The dock's row tile, 176 × 44: a symbol on a tile of the row's colour, a one-line title and
// empty space, on the tile surface in that colour. The screenshot tile, the action rows and
// the snippet row wear it.
#include "gui/dock/tile_button.h"

namespace gui {

class DockRow : public TileButton {
    Q_OBJECT
public:
    DockRow(QString icon, Palette::Tone color, QString title, platform::Defaults* defaults, QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    const QString& icon() const { return icon_; }
    const QString& title() const { return title_; }

    static constexpr int height = 44;

    // The face alone, for rows that draw it on another kind of button.
    static void paintRow(QPainter& p, const QRectF& rect, const QString& icon, const QColor& color,
                         const QString& title, const QFont& font, const QColor& text);

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;

private:
    QString icon_;
    Palette::Tone color_;
    QString title_;
};

} // namespace gui
