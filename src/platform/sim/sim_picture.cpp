// What a capture of the simulated desktop shows: a wireframe at the screen's scale, windows
// back to front, each with its title bar, its controls' outlines and their labels, or the
// picture the scene gives the window.
#include "platform/sim/sim_desktop.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform::sim {

QImage SimDesktop::picture(const AxRect& area) const
{
    std::lock_guard l(lock_);
    if (area.isEmpty())
        return {};
    const double scale = screens_.isEmpty() ? 1 : screens_.first().scale;
    // Sizes are rounded up so a fraction of a pixel at the right or bottom edge still gets a
    // column or row: 100.3 wide at scale 2 is 200.6, which makes 201 pixels.
    QImage image(QSize(int(std::ceil(area.width * scale)), int(std::ceil(area.height * scale))), QImage::Format_RGB32);
    image.fill(QColor(0x6b, 0x7b, 0x8c));
    QPainter p(&image);
    // Scale comes before translate, so the shift is measured in desktop units and not in pixels.
    // With scale 2 and area.x at 100, a control at x 110 lands on pixel 20.
    p.scale(scale, scale);
    p.translate(-area.x, -area.y);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const auto label = [](const SimElement& e) {
        for (const QString& s : {e.value.value_or(QString()), e.title, e.description, e.placeholder})
            if (!s.isEmpty())
                return s;
        return e.role;
    };
    // A std::function, since the lambda has to call itself for the children. A hidden element
    // returns before that loop and so takes its whole subtree out of the picture.
    std::function<void(quint64)> draw = [&](quint64 id) {
        const SimElement& e = elements_[id];
        if (e.hidden)
            return;
        if (e.role != QLatin1String("AXWindow") && !e.frame.isEmpty()) {
            p.setPen(QColor(0x90, 0x90, 0x90));
            p.setBrush(e.role == QLatin1String("AXSheet") ? QBrush(QColor(0xf0, 0xf0, 0xf0)) : QBrush(Qt::NoBrush));
            p.drawRect(e.frame.toQRectF());
            p.setPen(Qt::black);
            p.drawText(e.frame.toQRectF().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, label(e));
        }
        for (quint64 c : e.children)
            draw(c);
    };
    QList<const SimWindow*> order = zOrderLocked();
    // Painted from the back, so a nearer window covers what lies behind it.
    std::reverse(order.begin(), order.end());
    for (const SimWindow* w : order) {
        const QRectF f = w->frame.toQRectF();
        // A scene's own picture is stretched to the frame and replaces title bar and tree alike.
        if (!w->picture.isNull()) {
            p.drawImage(f, w->picture);
            continue;
        }
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(f);
        p.setBrush(QColor(0xdd, 0xdd, 0xdd));
        p.drawRect(QRectF(f.x(), f.y(), f.width(), 28));
        p.drawText(QRectF(f.x(), f.y(), f.width(), 28), Qt::AlignCenter, w->title);
        draw(w->element);
    }
    return image;
}

} // namespace platform::sim
