/*
 * Encodes the picture into a memory buffer, then writes those bytes to the path, returning false
 * at the first step that fails.
 */
#include "gui/shell/png_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace PngFile {

bool write(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image) || png.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Writes are buffered, so a full disk may show up only at the flush.
    const bool written = file.write(png) == png.size() && file.flush();
    file.close();
    if (!written)
        file.remove();
    return written;
}

} // namespace PngFile
