#pragma once
// The URL-safe base64 of the relay and the pairing link: standard base64 with "-" for "+",
// "_" for "/" and no "=" on output. Reading maps "-" and "_" back, pads with "=" to a multiple
// of four and decodes strictly, so standard base64 with its padding reads too while a space, a
// line break or any other stray character fails the whole text.
#include <QByteArray>
#include <QString>
#include <optional>

namespace base64url {

QString encode(const QByteArray& bytes);
// None when the text is not strict base64 after the mapping and the padding.
std::optional<QByteArray> decode(QStringView text);

} // namespace base64url
