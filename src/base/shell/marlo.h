#pragma once
// The assistant persona's name, read afresh on every use, and its one renaming.
#include <QString>
#include <functional>

namespace platform {
class Defaults;
}

namespace Marlo {
// The setting "marlo.name" with spaces and tabs removed from both ends, else "Marlo".
QString name();
QString name(const platform::Defaults& defaults);
// The trimming rule alone.
QString nameFrom(const QString& stored);

// The longest name a rename stores, in characters as a person counts them.
inline constexpr qsizetype maxName = 32;
// Gives the persona a new name: the text trimmed of white space and line breaks, its first 32
// characters stored under "marlo.name" and the time under "marlo.updated". A blank name, or the
// current one, changes nothing and tells nobody. Main thread.
void rename(const QString& name);
void rename(const QString& name, platform::Defaults& defaults, double nowSeconds);
// Whoever keeps a live conversation under the persona's name (the Telegram bridge, the phone
// calls, the voice agent) registers here to be told of a new name, so its next turn starts a
// session under it. None of them is in this build yet.
void whenRenamed(std::function<void()> tell);
} // namespace Marlo
