#pragma once
// A QR code of a text, through libqrencode: medium error correction, one pixel per module, black
// on white, without the quiet zone (the view draws it on white with room around it).
#include <QImage>
#include <QString>

namespace QrCode {

// None (a null image) when the text does not fit a QR code.
QImage modules(const QString& text);
// The code scaled to `side` pixels by whole modules where it can (nearest-neighbour, so each
// module stays a sharp square).
QImage image(const QString& text, int side);

} // namespace QrCode
