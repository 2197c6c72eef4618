#pragma once
// A symbol in white on a rounded tile of one colour's soft gradient: size × size points, the
// symbol at 0.52 of the size, the corners at 0.26 of it.
#include "base/look/palette.h"

#include <QWidget>

class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(QString symbol, Palette::Tone color, double size, QWidget* parent = nullptr);
    IconTile(QString symbol, QColor color, double size, QWidget* parent = nullptr)
        : IconTile(std::move(symbol), Palette::Tone{color, color}, size, parent)
    {
    }

    const QString& symbol() const { return symbol_; }
    double tileSize() const { return size_; }

    // The drawing itself, for views that paint tiles among other things.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    Palette::Tone color_;
    double size_;
};
