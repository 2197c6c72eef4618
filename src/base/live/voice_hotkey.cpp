/*
 * Holds the fixed table of key combinations, looks up a row by its stored id, and tests event bits
 * against a row.
 */
#include "base/live/voice_hotkey.h"

#include "platform/keys.h"

namespace mod = platform::ModifierFlag;

const QList<VoiceHotkey>& VoiceHotkey::all()
{
    static const QList<VoiceHotkey> rows{
        {QStringLiteral("fn+control"), QStringLiteral("Fn + Control"), mod::function | mod::control},
        {QStringLiteral("fn"), QStringLiteral("Fn (Globe) alone"), mod::function},
        {QStringLiteral("fn+option"), QStringLiteral("Fn + Option"), mod::function | mod::option},
        {QStringLiteral("control+option"), QStringLiteral("Control + Option + Command"),
         mod::control | mod::option | mod::command},
        {QStringLiteral("right-command"), QStringLiteral("Right Command (⌘) alone"), mod::command, true},
    };
    return rows;
}

const VoiceHotkey& VoiceHotkey::stored(const std::optional<QString>& id)
{
    for (const VoiceHotkey& k : all())
        if (id && k.id == *id)
            return k;
    // An absent or unknown id falls back to the first row, so the table's order matters.
    return all().first();
}

bool VoiceHotkey::heldIn(quint64 eventFlags) const
{
    const quint64 kept = eventFlags & compared;
    // Equality, not a subset test: with Fn and Control both down, the plain Fn row does not match.
    if (kept != flags)
        return false;
    // Reads the unmasked flags, since `compared` drops this bit.
    return !rightOnly || (eventFlags & rightCommandBit) != 0;
}
