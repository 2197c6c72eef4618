/*
 * Maps each paste target to its stored word and its picker label, and reads and writes the user's
 * choice. rawValue() holds the stored words and fromRawValue() searches them over all(), so a
 * target left out of all() could be stored but would read back as claude.
 */
#include "base/paste/paste_target.h"

#include "base/foundation/setting.h"
#include "base/paste/paste_settings.h"

namespace PasteTargets {

namespace {
const Setting<QString>& choice = paste_settings::pasteTarget;
}

const QList<PasteTarget>& all()
{
    static const QList<PasteTarget> targets{PasteTarget::claude, PasteTarget::grok, PasteTarget::chat,
                                            PasteTarget::front, PasteTarget::clipboard};
    return targets;
}

QString rawValue(PasteTarget t)
{
    switch (t) {
    case PasteTarget::claude:
        return QStringLiteral("claude");
    case PasteTarget::grok:
        return QStringLiteral("grok");
    case PasteTarget::chat:
        return QStringLiteral("chat");
    case PasteTarget::front:
        return QStringLiteral("front");
    case PasteTarget::clipboard:
        return QStringLiteral("clipboard");
    }
    // Reached only by a value outside the enumeration; with no `default` above, the compiler can
    // warn about a target that has no case.
    return {};
}

std::optional<PasteTarget> fromRawValue(const QString& raw)
{
    // The comparison is exact: "front" is found, "Front" is not, and current() then falls back to
    // claude.
    for (PasteTarget t : all())
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

QString label(PasteTarget t, const QString& appName, bool chatAllowed)
{
    switch (t) {
    case PasteTarget::claude:
        return chatAllowed ? QStringLiteral("Claude's message box (%1's Chat if Claude is closed)").arg(appName)
                           : QStringLiteral("Claude's message box");
    case PasteTarget::grok:
        return QStringLiteral("Grok Bot's message box");
    case PasteTarget::chat:
        return appName + QStringLiteral("'s Chat");
    case PasteTarget::front:
        return QStringLiteral("The app in front");
    case PasteTarget::clipboard:
        return QStringLiteral("Clipboard (you press ⌘V where you want it)");
    }
    return {};
}

PasteTarget current(const platform::Defaults& defaults)
{
    return fromRawValue(choice.get(defaults)).value_or(PasteTarget::claude);
}

void store(platform::Defaults& defaults, PasteTarget t) { choice.set(defaults, rawValue(t)); }

QString chatAppName(PasteTarget t)
{
    return t == PasteTarget::grok ? QStringLiteral("Grok Bot") : QStringLiteral("Claude");
}

} // namespace PasteTargets
