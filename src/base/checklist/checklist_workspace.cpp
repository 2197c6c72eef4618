/*
 * Finds the board tile's folder from the data home's workspace file. `folder` builds on `first`
 * and turns any of its failures into the engine root; no state is kept between calls.
 */
#include "base/checklist/checklist_workspace.h"

#include "base/foundation/stored_file.h"
#include "base/foundation/strict_json.h"

#include <algorithm>

namespace ChecklistWorkspace {

std::optional<std::pair<QString, QString>> first(const QString& home)
{
    const auto bytes = foundation::stored::whole(home + QStringLiteral("/workspaces.json"));
    if (!bytes)
        return std::nullopt;
    const auto all = foundation::parseObject(*bytes);
    // An empty object stops here, because `names.first()` below needs at least one name.
    if (!all || all->isEmpty())
        return std::nullopt;
    QStringList names = all->keys();
    for (const QString& n : names) {
        // One entry of another type rejects the whole file, even when it would sort last.
        if (!all->value(n).isObject())
            return std::nullopt;
    }
    // Code-point order: capitals before small letters.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                                            [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
    });
    const QJsonValue folder = all->value(names.first()).toObject().value(QStringLiteral("folder"));
    // A missing "folder" reads as undefined and fails here too; an empty text passes.
    if (!folder.isString())
        return std::nullopt;
    return std::pair{names.first(), folder.toString()};
}

QString folder(const QString& home, const std::optional<QString>& engineRoot)
{
    if (const auto w = first(home))
        return w->second;
    return engineRoot.value_or(QString());
}

} // namespace ChecklistWorkspace
