#pragma once
// A text's sentences as the text services find them, each trimmed of white space and line
// breaks, empty ones left out.
#include <QString>
#include <QStringList>

namespace Sentences {

QStringList of(const QString& text);

// The pieces a voice speaks one after another: the sentences, with each one longer than
// `longest` characters cut, at its last clause break (a comma, semicolon, colon or dash) past
// `shortest` characters, else at its last space there, else at `longest`. A voice renders a
// whole piece before its first sound and a stop waits for the piece in hand, so one long
// sentence would hold both for seconds.
inline constexpr qsizetype longest = 160;
inline constexpr qsizetype shortest = 40;
// The text's first piece holds its first sound, so a first sentence longer than `firstLongest`
// is cut sooner: at its first clause break past `firstShortest` characters, when it has one
// before `firstLongest`. (flite renders "The meeting moved to Thursday at ten," in about 40 ms,
// the whole sentence it begins in about 110.)
inline constexpr qsizetype firstLongest = 60;
inline constexpr qsizetype firstShortest = 16;
QStringList spoken(const QString& text);

} // namespace Sentences
