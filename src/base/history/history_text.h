#pragma once
// How the history window compares and searches texts: canonically equivalent texts are the same
// text (a letter with a combining accent equals its composed form), lengths count the
// characters a person sees, and a search ignores letter case.
#include <QString>
#include <QStringList>
#include <optional>

namespace HistoryText {

// The text in its composed form (NFC), the form every comparison here uses.
QString composed(const QString& text);
bool same(const QString& a, const QString& b);
bool same(const std::optional<QString>& a, const std::optional<QString>& b);
bool same(const QStringList& a, const QStringList& b);
bool same(const std::optional<QStringList>& a, const std::optional<QStringList>& b);
// The first 40 characters of the composed text: the part of a prompt that names its turn.
QString promptKey(const QString& prompt);
// The text on one line: each line break, tab and other control character a space (a folder
// name may hold a line feed).
QString oneLine(const QString& text);
// Whether `text` contains `part`, ignoring letter case, after composing both. An empty `part`
// is in every text.
bool contains(const QString& text, const QString& part);

} // namespace HistoryText
