#pragma once
// Small real pictures for tests that hand pictures around.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace support {

// A picture of `w` × `h` of one colour, as PNG bytes.
inline QByteArray colourPng(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace support
