#pragma once
// The order of session names as a file browser sorts file names: letter case ignored, and runs
// of digits compared by their value, so "Notes 2" comes before "notes 10".
#include <QString>

namespace NameOrder {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compare(const QString& a, const QString& b);
bool less(const QString& a, const QString& b);

} // namespace NameOrder
