/*
 * Builds the snippet menu's entries from the store's active snippets. items() sorts the names,
 * reads each snippet's file and combines title() and symbol() into one entry; names() gives the
 * same order without reading the files. Nothing is cached between calls except the symbol table.
 */
#include "base/dock/snippet_row.h"

#include "base/foundation/plain_order.h"
#include "base/snippets/lens_store.h"

#include <QHash>

namespace SnippetRow {

QString title(const QString& name, const QString& summary, const QString& trigger)
{
    QString t = name;
    if (!summary.isEmpty())
        t += QChar(0x2002) + summary;
    // The tab is added even when the trigger is empty, so the text after it is always the
    // trigger's.
    return t + u'\t' + trigger;
}

QString symbol(const QString& name)
{
    // Built once, on the first call; the match is exact, so "Work" would get the fallback.
    static const QHash<QString, QString> icons{
        {"concise", "text.alignleft"},
        {"explain", "lightbulb"},
        {"learn", "graduationcap"},
        {"formal", "building.columns"},
        {"plain", "text.bubble"},
        {"technical", "terminal"},
        {"friendly", "face.smiling"},
        {"candid", "exclamationmark.bubble"},
        {"cat", "cat"},
        {"chill", "leaf"},
        {"home", "house"},
        {"romance", "heart"},
        {"chinese", "character.book.closed.zh"},
        {"bram", "person"},
        {"work", "briefcase"},
    };
    return icons.value(name, QStringLiteral("sparkles"));
}

QStringList names(const LensStore& store)
{
    QStringList list = store.active().keys();
    foundation::plainSort(list);
    return list;
}

QList<Item> items(const LensStore& store)
{
    // One copy serves both the sorted names and the lookups below, so each name finds its entry.
    const QMap<QString, Lens> active = store.active();
    QStringList sorted = active.keys();
    foundation::plainSort(sorted);
    QList<Item> list;
    for (const QString& name : sorted) {
        // A file that can't be read whole still gets its entry, marked by `readable` being false.
        const LensRead file = LensStore::read(active[name]);
        list << Item{name, title(name, file.summaryShown(), store.abbreviation(name)), symbol(name), file.whole()};
    }
    return list;
}

QString newWindowTitle(const QString& name) { return QStringLiteral("New window with ") + name; }

} // namespace SnippetRow
