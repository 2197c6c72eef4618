/*
 * Sorts shelved missions for display, gives them a tile colour and an age text, and turns a
 * mission name into a window selection. The row helpers work from their arguments alone, while the
 * flag functions read the disk and change the window state. Both flag functions resolve names
 * through the same lookup, so the test and the action agree on what a name means. State is set
 * before the window is shown.
 */
#include "base/agent_window/shelf_model.h"

#include "base/agent_window/hub_state.h"
#include "base/foundation/relative_date.h"

#include <QFileInfo>
#include <algorithm>

namespace ShelfModel {

QList<agentstore::Shelved> order(QList<agentstore::Shelved> entries)
{
    // Two undated entries compare as equal, which keeps the ordering strict as the sort requires
    // and leaves them in their given order.
    std::stable_sort(entries.begin(), entries.end(), [](const agentstore::Shelved& a, const agentstore::Shelved& b) {
        if (a.date && b.date)
            return *a.date > *b.date;
        return a.date.has_value() && !b.date.has_value();
    });
    return entries;
}

QString tone(const QString& kind)
{
    if (kind == QLatin1String("watch") || kind == QLatin1String("task"))
        return kind;
    return QStringLiteral("orbit");
}

QString dateLine(const agentstore::Shelved& entry, const QDateTime& now)
{
    return entry.date ? foundation::relativeDate(*entry.date, now) : QString();
}

} // namespace ShelfModel

namespace {
// The mission a name stands for: the active ones first, then the archived ones.
const Agent* missionNamed(const QString& name, const QList<Agent>& missions, const QList<Agent>& archived)
{
    // Both lists are tried by folder name before either is tried by title, so an archived folder
    // name beats an active title. The result points into the caller's lists.
    for (const QList<Agent>* list : {&missions, &archived})
        for (const Agent& a : *list)
            if (a.name == name)
                return &a;
    // The folder's name is never shown: the title the user reads names the mission too.
    const QString title = name.trimmed();
    for (const QList<Agent>* list : {&missions, &archived})
        for (const Agent& a : *list)
            if (a.mission && !title.isEmpty() && a.mission->title.trimmed().compare(title, Qt::CaseInsensitive) == 0)
                return &a;
    return nullptr;
}
} // namespace

bool MissionFlag::known(const QString& name, const QList<Agent>& missions, const QList<Agent>& archived)
{
    return name == QLatin1String("shelf") || missionNamed(name, missions, archived);
}

bool MissionFlag::apply(const QString& name, const QList<Agent>& missions, const QList<Agent>& archived,
                        HubState& state, const std::function<void()>& show)
{
    if (name == QLatin1String("shelf")) {
        state.setSelection(HubState::Selection::shelf());
        state.setShowChart(true);
        show();
        state.setShowChart(false);
        return true;
    }
    const Agent* found = missionNamed(name, missions, archived);
    if (!found)
        return false;
    // The sidebar leaves archived missions out under "active"; "all" brings them in and keeps the
    // active ones in view.
    if (QFileInfo::exists(found->dir + QStringLiteral("/archived")))
        state.setStatus(QStringLiteral("all"));
    // The given name may have been a title, so the selection takes the folder name.
    state.setSelection(HubState::Selection::mission(found->name));
    state.select(*found);
    show();
    return true;
}
