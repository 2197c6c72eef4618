#pragma once
// The user's clipboard kept aside while a paste borrows it: every item with the data of every
// type that could be read, in order.
#include "platform/pasteboard.h"

#include <QList>

struct SavedPasteboard {
    QList<platform::PasteboardItem> items;

    static SavedPasteboard save(const platform::Pasteboard& pasteboard);
    // Puts the items back when the count is still `ifStill` (nobody copied since our write);
    // answers whether it did. An empty save leaves the pasteboard cleared.
    bool restore(platform::Pasteboard& pasteboard, qint64 ifStill) const;
};
