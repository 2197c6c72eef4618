#pragma once
// Small real pictures for tests that hand pictures around, and the counting of a colour in one.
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

// How many pixels of `image` are exactly `colour` (alpha not counted).
inline int pixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

} // namespace support
