#include "platform/sim/sim_dialogs.h"

namespace platform::sim {

int SimDialogs::alert(const Alert& alert)
{
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    Shown shown{alert, int(buttons.size()) - 1, false};
    for (const Rule& r : rules_) {
        if (!alert.message.startsWith(r.messagePrefix))
            continue;
        const int i = int(buttons.indexOf(r.button));
        // A rule naming a button this alert lacks ends it as a closed alert would.
        shown.answer = i;
        shown.answered = true;
        break;
    }
    shown_ << shown;
    return shown.answer;
}

} // namespace platform::sim
