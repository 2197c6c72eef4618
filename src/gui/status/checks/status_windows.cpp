#include "gui/status/checks/status_windows.h"

#include "base/foundation/clock.h"
#include "base/status/status_card.h"
#include "base/status/status_model.h"
#include "base/status/status_reader.h"
#include "gui/shell/png_file.h"
#include "gui/status/status_view.h"

#include <QCoreApplication>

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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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
    rendered.written = PngFile::write(image, out);
    return rendered;
}

} // namespace StatusWindows
