#pragma once
// The two self-checks of the snippet library, each printing what it saw line by line: the
// defaults offered, deleted, edited and restored, and a save followed by an expansion. They
// change the library they are given, so the application runs them on a scratch one.
#include "base/snippets/lens_store.h"

#include <functional>

namespace LensChecks {

using Print = std::function<void(const QString& line)>;

// Seeds, deletes "formal", overwrites "plain", seeds again and restores without replacing,
// showing the sets after each step.
void defaults(const LensStore& store, const Print& print);
// Saves two test snippets into "My lenses", prints each one's expansion and removes it again.
void saveAndExpand(const LensStore& store, const Print& print);

// "label: My lenses [a b]  Fun (off) [cat]"
QString show(const LensStore& store, const QString& label);
// The text in double quotes, with quotes, backslashes and control characters escaped.
QString quoted(const QString& text);

} // namespace LensChecks
