#pragma once
// Text lengths as a person counts them: user-perceived characters (extended grapheme
// clusters), so an emoji family, a flag or a letter with combining marks is one character.
#include <QString>

namespace foundation {

qsizetype graphemeCount(const QString& text);
// The first `n` characters (all of the text when it has fewer; empty for n <= 0).
QString graphemePrefix(const QString& text, qsizetype n);
// The last `n` characters (all of the text when it has fewer; empty for n <= 0).
QString graphemeSuffix(const QString& text, qsizetype n);
// The text without its last `n` characters, as that many presses of Backspace leave it.
QString graphemeDropLast(const QString& text, qsizetype n = 1);

} // namespace foundation
