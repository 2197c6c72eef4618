/*
 * Packs a snippet's name, summary and trigger into one menu title and takes such a title apart
 * again at the same separators.
 */
#include "base/snippets/snippet_menu_title.h"

#include <QStringList>
#include <cmath>

namespace SnippetMenuTitle {

QString title(const QString& name, const QString& summary, const QString& trigger)
{
    QString t = name;
    if (!summary.isEmpty())
        t += enSpace + summary;
    return t + tab + trigger;
}

SnippetTitleParts parts(const QString& title)
{
    const QStringList pieces = title.split(tab);
    SnippetTitleParts p;
    p.left = pieces.value(0);
    // Without a tab there is no second piece, and value() then gives an empty trigger.
    p.trigger = pieces.value(1);
    QStringList words = p.left.split(enSpace);
    p.name = words.takeFirst();
    p.summary = words.join(enSpace);
    return p;
}

bool candidate(const QString& title) { return title.contains(tab); }

double tabStop(double widestLeft, double widestTrigger) { return std::ceil(widestLeft + gap + widestTrigger); }

} // namespace SnippetMenuTitle
