/*
 * Arranges one report for display as a daily two-series chart and a table of models. The set of
 * current ids is worked out first, since it steers the sort order, the split of the bars when
 * nothing is pinned, and the "previous" mark in the names. Shares are taken of one total that
 * covers the models and the saved tokens together.
 */
#include "base/usage/model_activity.h"

#include "base/models/model_name.h"
#include "base/usage/usage_numbers.h"

#include <QHash>
#include <algorithm>

QSet<QString> ModelActivity::current(const ActivityReport& report)
{
    // Ids are gathered from the totals and from the days, so one that appears in only one of them
    // still counts when the newest version is sought.
    QSet<QString> ids;
    for (auto it = report.models.constBegin(); it != report.models.constEnd(); ++it)
        ids.insert(it.key());
    for (const ActivityReport::Day& day : report.days)
        for (auto it = day.tokens.constBegin(); it != day.tokens.constEnd(); ++it)
            ids.insert(it.key());
    QHash<QString, QList<int>> newest;
    for (const QString& id : std::as_const(ids)) {
        const QString family = ModelName::family(id);
        const QList<int> v = ModelName::version(id);
        const auto it = newest.find(family);
        // Versions compare as lists, number by number: {4, 10} is newer than {4, 9}, which a
        // comparison of text would get wrong.
        if (it == newest.end() || *it < v)
            newest.insert(family, v);
    }
    QSet<QString> out;
    // Ids of one family that share its newest version all stay in.
    for (const QString& id : std::as_const(ids))
        if (ModelName::version(id) == newest.value(ModelName::family(id)))
            out.insert(id);
    return out;
}

ModelActivity ModelActivity::of(const ActivityReport& report, const std::optional<QString>& pin)
{
    ModelActivity a;
    a.pinned = pin.has_value();
    const QSet<QString> now = current(report);
    QStringList shown;
    qint64 grand = report.savedTokens;
    for (auto it = report.models.constBegin(); it != report.models.constEnd(); ++it) {
        grand += it->input + it->output;
        if (it->input + it->output > 0)
            shown.append(it.key());
    }
    // Models equal in all three tests keep the map's id order, because the sort is stable. On a
    // const QMap, [] returns a value and inserts nothing.
    std::stable_sort(shown.begin(), shown.end(), [&](const QString& x, const QString& y) {
        const bool cx = now.contains(x), cy = now.contains(y);
        if (cx != cy)
            return cx;
        const QList<int> vx = ModelName::version(x), vy = ModelName::version(y);
        if (vx != vy)
            return vy < vx;
        const auto& mx = report.models[x];
        const auto& my = report.models[y];
        return mx.input + mx.output > my.input + my.output;
    });
    // A report without tokens would make the total 0; the shares get at least 1 as their whole.
    const qint64 whole = std::max<qint64>(grand, 1);
    a.title = pin ? ModelName::pretty(*pin) + QStringLiteral(" usage") : QStringLiteral("By day and model");
    a.firstLabel = pin ? ModelName::pretty(*pin) : QStringLiteral("Current models");
    a.secondLabel = pin ? QStringLiteral("Everything else") : QStringLiteral("Previous models");
    for (auto it = report.days.constBegin(); it != report.days.constEnd(); ++it) {
        qint64 total = 0, first = 0;
        for (auto t = it->tokens.constBegin(); t != it->tokens.constEnd(); ++t) {
            total += *t;
            // With a pin, only that exact id counts as the first series; a pin that the days don't
            // hold leaves the first series at 0 and puts everything in the second.
            if (pin ? t.key() == *pin : now.contains(t.key()))
                first += *t;
        }
        a.bars.append({it.key(), first, total - first});
        a.firstTotal += first;
        a.secondTotal += total - first;
    }
    // Input and output start at 0 and are summed over the shown models below. Saved tokens have no
    // such split, so they are not in these two figures.
    Row all{QString(), QStringLiteral("All models"), 0, 0, QStringLiteral("100%"), report.tokensClaude, !pin, false};
    for (const QString& id : shown) {
        *all.input += report.models[id].input;
        *all.output += report.models[id].output;
    }
    a.rows.append(all);
    const QHash<QString, QString> names = ModelName::distinct(shown);
    for (const QString& id : shown) {
        const ActivityReport::Model& m = report.models[id];
        // An empty `pin` equals no id, so without a pin no model row is selected and "All models"
        // is.
        a.rows.append({id, names.value(id) + (now.contains(id) ? QString() : QStringLiteral(" · previous")), m.input,
                       m.output, UsageNumbers::share(m.input + m.output, whole), m.claude, pin == id, false});
    }
    if (report.savedTokens >= 1 && report.savedUntil)
        a.rows.append({QString(),
                       QStringLiteral("Up to ") + *report.savedUntil + QStringLiteral(", Claude's saved stats"),
                       std::nullopt, std::nullopt, UsageNumbers::share(report.savedTokens, whole), report.savedTokens,
                       false, true});
    return a;
}
