#pragma once
// A picture written as a PNG file: encoded whole first, so a picture that cannot be encoded
// leaves the file alone, then written in place, replacing one there; a write cut short leaves
// no half picture behind. No folder is made.
#include <QString>

class QImage;

namespace PngFile {

bool write(const QImage& image, const QString& path);

} // namespace PngFile
