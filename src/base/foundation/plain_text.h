#pragma once
// Small text rules shared by the editors and the lists.
#include <QString>

namespace foundation {
// The editors' trim: spaces and tabs only, so a line break the user typed survives.
QString trimBlanks(const QString& s);
// Plain character order by code point (not UTF-16 units, not the locale's collation), so
// capital letters sort before small ones.
bool codePointLess(const QString& a, const QString& b);
} // namespace foundation
