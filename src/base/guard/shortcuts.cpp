#include "base/guard/shortcuts.h"

namespace Shortcuts {

bool closesKeyWindow(int keyCode, quint64 flags, const std::optional<KeyWindow>& keyWindow)
{
    const bool escape = keyCode == escapeKeyCode && !(flags & (controlFlag | optionFlag | commandFlag));
    const bool commandW
        = keyCode == wKeyCode && (flags & (shiftFlag | controlFlag | optionFlag | commandFlag)) == commandFlag;
    if (!escape && !commandW)
        return false;
    // Borderless panels (the Dock overlay, notices) and windows without a close button stay.
    return keyWindow && keyWindow->titled && keyWindow->closable;
}

} // namespace Shortcuts
