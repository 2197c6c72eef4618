/*
 * Draws a transcript's status card off screen and saves it as PNG. render reads the transcript
 * once into a model, builds a view on it, has picture lay out and paint that view, then writes the
 * encoded image. `written` stays false unless the whole picture reached the file.
 */
#include "gui/status/status_windows.h"

#include "base/foundation/clock.h"
#include "base/status/status_card.h"
#include "base/status/status_model.h"
#include "base/status/status_reader.h"
#include "gui/status/status_view.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>

namespace StatusWindows {

QImage picture(QWidget& widget, qreal dpr)
{
    // A card never shown is laid out as if it were, every row's own layout with it, without
    // reaching the screen.
    const bool hidden = !widget.isVisible();
    if (hidden) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
    widget.adjustSize();
    // No event loop runs between show and render, so pending layout requests are delivered here;
    // otherwise rows could be painted at outdated positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Points times `dpr` gives pixels: the card, 300 wide, becomes 600 pixels wide at 2.
    QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    widget.render(&image);
    if (hidden)
        widget.hide();
    return image;
}

Rendered render(const QString& transcript, const QString& out, const foundation::Clock& clock)
{
    StatusModel::Deps deps;
    deps.clock = &clock;
    // Nothing is watched, so nothing is scheduled or read elsewhere.
    deps.scheduler = &foundation::Scheduler::main();
    StatusModel model(deps);
    StatusReader reader(transcript);
    reader.update();
    model.setSession(StatusSession::ofTranscript(transcript));
    model.publish(reader);
    StatusView view(model);

    Rendered rendered;
    rendered.summary
        = StatusCard::summary(!reader.taskOrder().isEmpty() || !reader.todos().isEmpty(), model.rows(), reader.ask());
    const QImage image = picture(view, view.devicePixelRatioF());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory before `out` is opened, so a failed encoding leaves an existing file as it
    // was.
    if (image.isNull() || !QImageWriter(&buffer, "png").write(image))
        return rendered;
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return rendered;
    // write may only fill QFile's buffer, so the flush has to succeed as well.
    rendered.written = file.write(png) == png.size() && file.flush();
    file.close();
    if (!rendered.written)
        file.remove(); // no half picture left behind
    return rendered;
}

} // namespace StatusWindows
