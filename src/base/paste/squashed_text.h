#pragma once
// Texts compared the way a message box may show them: split at every whitespace character,
// empty pieces dropped, the pieces joined with single blanks, so a box that turned line breaks
// into blanks still holds the same words.
#include <QString>

QString squashWhitespace(const QString& text);
