#pragma once
// The plain string order of names on disk: Unicode code points after canonical composition,
// with no locale rules and no case folding, so "Zed" sorts before "apple" and a letter written
// with a combining accent sorts as its composed form.
#include <QString>
#include <QStringList>

namespace foundation {

// The key that sorts in that order: the composed text as UTF-32 code points.
std::u32string plainKey(const QString& text);
bool plainLess(const QString& a, const QString& b);
// Sorts in place, keeping the order of equal texts.
void plainSort(QStringList& texts);

} // namespace foundation
