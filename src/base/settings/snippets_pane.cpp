/*
 * Turns the snippet store's contents into what the Snippets pane shows, reading the store afresh
 * on each call and changing nothing in it.
 */
#include "base/settings/snippets_pane.h"

#include "base/shell/edition_features.h"
#include "base/snippets/lens_store.h"

#include <algorithm>

namespace SnippetsPane {

Style style(Flavor edition)
{
    if (editionOffers(edition, Feature::chat))
        return {QStringLiteral("Agents talk"), QStringLiteral("The snippet your agents follow when they talk to you")};
    return {QStringLiteral("Claude's style"),
            QStringLiteral("The snippet Guide me and Enhance follow when they answer you")};
}

QStringList choices(const LensStore& store)
{
    QStringList names = store.active().keys();
    // Compares by character code, not by locale, so "Zed" sorts before "apple".
    std::sort(names.begin(), names.end());
    return names;
}

QString shownName(const QString& set) { return set == LensStore::mine ? QStringLiteral("My snippets") : set; }

QList<SetRow> setRows(const LensStore& store)
{
    QList<SetRow> out;
    // Rows follow the store's own order. The name stays the real one for lookups, and only the
    // text carries the shown name.
    for (const QString& set : store.sets())
        out.append({set, shownName(set) + QStringLiteral("  ") + QString::number(store.lenses(set).size())});
    return out;
}

} // namespace SnippetsPane
