#pragma once
// The assistant persona: its name, read afresh on every use, and its one renaming, which tells
// whoever holds a conversation under the old name.
#include "base/shell/marlo_hooks.h"

#include <QString>

namespace foundation {
class Scheduler;
}
namespace platform {
class Defaults;
}

namespace Marlo {

// The longest name, in characters as a person counts them.
inline constexpr qsizetype maxName = 32;

// The setting "marlo.name" by the reading rule below, else "Marlo".
QString name();
QString name(const platform::Defaults& defaults);
// The reading rule: the stored text may come from a writer that checks nothing (the setup
// wizard stores what is typed), and the name goes into prompts, menu titles and the Telegram
// bot's name. So control characters and line breaks become single blanks, spaces and tabs are
// trimmed from both ends, and the result is cut to 32 characters; nothing left reads "Marlo".
QString nameFrom(const QString& stored);

// Gives the persona a new name: the text trimmed of white space and line breaks, made one line
// and cut to 32 characters as the reader would, stored under "marlo.name" with the time under
// "marlo.updated"; then the hooks are told. A blank name, or the current one, changes nothing
// and tells nobody.
void rename(const QString& name);
void rename(const QString& name, platform::Defaults& defaults, double nowSeconds, const Hooks& hooks,
            foundation::Scheduler& scheduler);

// The hooks a rename tells; each owner installs itself when it is made.
void useHooks(const Hooks& hooks);
const Hooks& hooks();

} // namespace Marlo
