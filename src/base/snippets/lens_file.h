#pragma once
// The snippet file: "# " and the name, an empty line, "> " and the summary with an empty line
// when there is a summary, the body as typed, and one final line break. Lines end in LF, or in
// CR LF in a file that was written that way (on Windows, say), which keeps its convention.
#include "base/snippets/lens_parts.h"
#include "base/snippets/lens_read.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace LensFile {

// Reads a file's text; CR LF is a line end like LF. The title line and the summary line are
// both optional; the name never comes from the title. Leading blank lines before and after the
// summary go, and so does one final line break.
LensParts parse(const QString& text);
// Whether a text's lines end in CR LF: its first line break is one.
bool crlf(const QString& text);
// The text of a file's bytes, none when they are not UTF-8.
std::optional<QString> decode(const QByteArray& bytes);
// The file as the store writes it. Line breaks at the very start of the body are dropped (its
// leading spaces stay); an empty summary writes no summary block. With `crlf` every line ends
// in CR LF.
QByteArray compose(const QString& name, const QString& summary, const QString& body, bool crlf = false);
// The snippet file at `path`, through the bounded reader (at most stored::keptTextLimit). A
// refusal is said once per file in the stored files' log.
LensRead read(const QString& path);

} // namespace LensFile
