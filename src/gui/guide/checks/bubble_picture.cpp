/*
 * Draws a widget into an image without putting it on the screen, and makes the guide bubble's
 * pictures that way. draw swaps in the palette asked for, makes a fresh bubble over the given
 * state and hands it to drawWidget; writer adds the PNG step, and shot wraps writer and drops its
 * result. The palette belongs to the whole application, so nested scopes must end in the reverse
 * order of their making for the first palette to come back.
 */
#include "gui/guide/checks/bubble_picture.h"

#include "base/shell/app_name.h"
#include "gui/guide/guide_bubble.h"
#include "gui/shell/png_file.h"

#include <QApplication>
#include <QLayout>

namespace BubblePicture {

struct SchemeScope::Kept {
    QPalette palette;
};

// The current palette is copied in the initialiser, before the body replaces it.
SchemeScope::SchemeScope(Palette::Scheme scheme) : kept_(new Kept{QApplication::palette()})
{
    QApplication::setPalette(Palette::qpalette(scheme));
}

SchemeScope::~SchemeScope()
{
    QApplication::setPalette(kept_->palette);
    delete kept_;
}

QImage drawWidget(QWidget& widget, int settleMs, const Wait& wait)
{
    // Has to be set before show(), which would otherwise open a real window.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    if (widget.layout())
        widget.layout()->activate();
    widget.show();
    if (wait)
        wait(settleMs);
    // Layout requests posted during the wait are delivered here, so the size read below is the
    // settled one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (widget.layout())
        widget.layout()->activate();
    const QSize size = widget.size();
    if (size.isEmpty())
        return {};
    const qreal density = widget.devicePixelRatioF();
    // A widget of 300 x 200 at density 2 gets 600 x 400 pixels; the ratio set on the image lets
    // render go on working in the widget's own units.
    QImage image(size * density, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(density);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    widget.hide();
    return image;
}

QImage draw(GuideState& state, Palette::Scheme scheme, int settleMs, const Wait& wait)
{
    // Declared before the bubble and so destroyed after it: the bubble is built, drawn and taken
    // down in the same scheme.
    const SchemeScope inScheme(scheme);
    GuideBubble bubble(state, AppName::shown());
    bubble.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    return drawWidget(bubble, settleMs, wait);
}

Guide::BubbleWrite writer(Wait wait)
{
    return [wait = std::move(wait)](GuideState& state, Palette::Scheme scheme, int settleMs, const QString& path) {
        return PngFile::write(draw(state, scheme, settleMs, wait), path);
    };
}

Guide::BubbleShot shot(Wait wait)
{
    return [write = writer(std::move(wait))](GuideState& state, Palette::Scheme scheme, int settleMs,
                                             const QString& path) { write(state, scheme, settleMs, path); };
}

} // namespace BubblePicture
