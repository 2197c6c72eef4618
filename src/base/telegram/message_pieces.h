#pragma once
// A long text cut into Telegram messages: each piece at most 4000 user-perceived characters,
// cut exactly there with no regard to lines or words. Telegram's own limit is 4096 UTF-16 units,
// which 4000 emoji-heavy characters can pass, so a piece also stops early, on a character
// boundary, before it would run over that; nothing is added or trimmed at a cut.
#include <QString>
#include <QStringList>

namespace message_pieces {

inline constexpr qsizetype characterLimit = 4000;
inline constexpr qsizetype unitLimit = 4096;

// The pieces in order; none for an empty text.
QStringList cut(const QString& text);

} // namespace message_pieces
