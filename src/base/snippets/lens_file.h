#pragma once
// The snippet file: "# " and the name, an empty line, "> " and the summary with an empty line
// when there is a summary, the body as typed, and one final line break.
#include "base/snippets/lens_parts.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace LensFile {

// Reads a file's text. The title line and the summary line are both optional; the name never
// comes from the title. Leading blank lines before and after the summary go, and so does one
// final line break.
LensParts parse(const QString& text);
// The text of a file's bytes, none when they are not UTF-8.
std::optional<QString> decode(const QByteArray& bytes);
// The file as the store writes it. Line breaks at the very start of the body are dropped (its
// leading spaces stay); an empty summary writes no summary block.
QByteArray compose(const QString& name, const QString& summary, const QString& body);

} // namespace LensFile
