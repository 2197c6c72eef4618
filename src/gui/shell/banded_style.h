#pragma once
// The application's style: the one Qt chose (or was told to use), with its scroll bars drawn a
// band of rows at a time. Qt's raster engine hands every fill of more than about a hundred spans
// to its thread pool and waits for it; a window-tall scroll bar's groove, edges and handle are
// several hundred rows each, and on a busy machine those waits were a large part of a window's
// first paint. Each band is drawn by the base style into the same pixels, through a view of
// that band's rows alone, so every fill stays on this thread and every pixel is the base
// style's own. Where the pixels cannot be reached so (not a raster image, a turned painter, a
// clip that is not one rectangle there), the base style draws as it always does.
#include <QProxyStyle>

class BandedStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over `base`, which it takes (the application's default when null).
    explicit BandedStyle(QStyle* base);

    // Makes it the application's style, over the style in use; once.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
