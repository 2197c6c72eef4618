/*
 * Copies the pasteboard's readable data into memory and later writes it back, unless the change
 * count has moved on.
 */
#include "base/paste/saved_pasteboard.h"

SavedPasteboard SavedPasteboard::save(const platform::Pasteboard& pasteboard)
{
    SavedPasteboard saved;
    for (const platform::PasteboardItem& item : pasteboard.items()) {
        platform::PasteboardItem kept;
        for (const auto& [type, data] : item)
            if (!data.isNull())
                kept.append({type, data});
        saved.items.append(kept);
    }
    return saved;
}

bool SavedPasteboard::restore(platform::Pasteboard& pasteboard, qint64 ifStill) const
{
    // Checked before clearing, as clearing first would destroy whatever was copied in the
    // meantime.
    if (pasteboard.changeCount() != ifStill)
        return false;
    pasteboard.clearContents();
    if (!items.isEmpty())
        pasteboard.writeItems(items);
    return true;
}
