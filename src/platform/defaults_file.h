#pragma once
// The whole file of a defaults domain (see defaults.h), as the store reads and writes it.
#include <QByteArray>
#include <QVariantMap>
#include <optional>

namespace platform::DefaultsFile {

// Its values (`partial` when some did not decode and were left out); none when the bytes are
// not a JSON object. Empty bytes are an empty domain.
std::optional<QVariantMap> decode(const QByteArray& bytes, bool* partial);
// The bytes written for a set of values in their stored form.
QByteArray encode(const QVariantMap& values);

} // namespace platform::DefaultsFile
