/*
 * Ranks a map of token totals and splits it at a limit, keeping whole rows before it and only a
 * sum and a count after.
 */
#include "base/usage/token_breakdown.h"

#include <algorithm>

TokenBreakdown TokenBreakdown::of(const QMap<QString, UsageReport::Tokens>& map, qsizetype limit,
                                  const std::function<QString(const QString&)>& name, bool nonZero)
{
    QList<Row> all;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (!nonZero || it->sum() > 0)
            all.append({it.key(), QString(), it->sum()});
    // Stable, so equal totals stay in the map's key order and rows do not trade places between
    // reports.
    std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.total > b.total; });
    TokenBreakdown b;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (i < limit) {
            all[i].name = name ? name(all[i].key) : all[i].key;
            b.rows.append(all[i]);
        } else {
            b.rest += all[i].total;
        }
    }
    // 8 rows at a limit of 5 give 3; fewer rows than the limit give 0.
    b.more = std::max<qsizetype>(0, all.size() - limit);
    return b;
}

QString TokenBreakdown::restLabel() const
{
    return rest >= 1 ? QString::number(more) + QStringLiteral(" more") : QString();
}
