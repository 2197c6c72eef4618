/*
 * Encodes a text as a QR matrix, copies it into a two-colour image and enlarges that to the wanted
 * size; a failed encoding passes through as a null image.
 */
#include "base/phone/qr_code.h"

#include <qrencode.h>

namespace QrCode {

QImage modules(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    QImage out(code->width, code->width, QImage::Format_Mono);
    out.setColor(0, qRgb(255, 255, 255));
    out.setColor(1, qRgb(0, 0, 0));
    // Only the lowest bit of each byte is the module's colour.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            out.setPixel(x, y, code->data[y * code->width + x] & 1);
    QRcode_free(code);
    return out;
}

QImage image(const QString& text, int side)
{
    const QImage m = modules(text);
    if (m.isNull() || side <= 0)
        return {};
    return m.convertToFormat(QImage::Format_RGB32).scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace QrCode
