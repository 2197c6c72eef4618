/*
 * Takes the screen picture for the guide and delivers it as PNG bytes through a callback. snap
 * picks the display for the given area and asks for a capture of it, which atSize brings to the
 * exact size; without a display or a picture, capture writes the area to a private file and reads
 * that back. Every road ends in the same one-shot answer.
 */
#include "base/guide/screen_picture.h"

#include "base/foundation/private_temp.h"
#include "base/guide/guide_geometry.h"
#include "base/shell/log.h"
#include "platform/capture.h"
#include "platform/later.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <memory>

namespace Guide {

namespace {

// The display capture scales down only; the picture keeps the display's proportions at the
// width worked out for it, up or down.
// The guide's log unless the caller takes the lines.
void say(const PictureDeps& deps, const QString& line)
{
    if (deps.log)
        deps.log(line);
    else
        Log::line(line);
}

// The size a PNG's header gives, without decoding the picture.
QSize pngSize(const QByteArray& png)
{
    // The 24 bytes cover the signature, the first chunk's length and type, and the big-endian
    // width at 16 and height at 20. Anything else gives an invalid size, which never equals a
    // valid one, so atSize goes on to decode.
    if (png.size() < 24 || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return {};
    const auto be = [&](int at) {
        return int((uchar(png[at]) << 24) | (uchar(png[at + 1]) << 16) | (uchar(png[at + 2]) << 8)
                   | uchar(png[at + 3]));
    };
    return {be(16), be(20)};
}

std::optional<QByteArray> atSize(const QByteArray& png, const QSize& size)
{
    // Most pictures come at their size already: decoding one costs more than taking it.
    if (!size.isValid() || pngSize(png) == size)
        return png;
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return std::nullopt;
    // The proportions are already in `size`; ignoring them here makes the result match it exactly
    // instead of a pixel off.
    const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    if (!scaled.save(&b, "PNG"))
        return std::nullopt;
    return out;
}

void capture(const PictureDeps& deps, const platform::AxRect& area, std::function<void(std::optional<QByteArray>)> done)
{
    const std::optional<QString> folder = deps.folder ? deps.folder() : foundation::privateTempFolder();
    const QString path
        = folder ? QDir(*folder).filePath(foundation::privateTempName(QStringLiteral("guide"), QStringLiteral("png")))
                 : QString();
    // The file is created privately before the capture is given its path, so the picture is
    // written to a place already set up for it.
    if (path.isEmpty() || !foundation::createPrivateFile(path)) {
        say(deps, QStringLiteral("guide: no private folder for the screen picture"));
        platform::later([done] { done(std::nullopt); });
        return;
    }
    // The status is ignored: the file's content decides, and an unreadable or empty file counts as
    // no picture. Path and callback are held by value, so they do not depend on this call's
    // locals.
    deps.capture->rect(area, path, [path, done](int) {
        std::optional<QByteArray> bytes;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            bytes = f.readAll();
            if (bytes->isEmpty())
                bytes.reset();
        }
        // Closed before removal, since some systems refuse to delete an open file.
        f.close();
        QFile::remove(path);
        done(bytes);
    });
}

} // namespace

void snap(const PictureDeps& deps, const platform::AxRect& area, int width,
          std::function<void(std::optional<QByteArray>)> done)
{
    // Exactly one answer, whichever road it takes.
    auto once = std::make_shared<std::function<void(std::optional<QByteArray>)>>(std::move(done));
    // Copies of this lambda share one slot. The slot is emptied before the callback runs, so a
    // second call, even from inside the callback, finds nothing.
    auto answer = [once](std::optional<QByteArray> png) {
        if (*once)
            std::exchange(*once, nullptr)(std::move(png));
    };
    const int index = GuideGeometry::pictureDisplay(deps.displays, area);
    if (index < 0) {
        say(deps, QStringLiteral("guide: the display capture failed (no display); capturing the rectangle instead"));
        capture(deps, area, answer);
        return;
    }
    const platform::AxRect display = deps.displays[index];
    const QSize size = GuideGeometry::pictureSize(display, width);
    // `deps` is copied into the callback, but its `capture` pointer is not owned and must stay
    // valid until the display answers, as the fallback uses it again.
    deps.capture->display(display, size.width(), true, [deps, area, size, answer](std::optional<QByteArray> png) {
        if (!png) {
            if (deps.log)
                deps.log(
                    QStringLiteral("guide: the display capture failed (no picture); capturing the rectangle instead"));
            capture(deps, area, answer);
            return;
        }
        // Bytes that need scaling but do not decode answer none; the rectangle is not tried after
        // that.
        answer(atSize(*png, size));
    });
}

} // namespace Guide
