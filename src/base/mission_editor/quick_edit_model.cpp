#include "base/mission_editor/quick_edit_model.h"

QuickEditModel::QuickEditModel(const Agent& agent, bool active_)
    : QuickEditModel(agent, active_, MissionDraft::Context::current())
{
}

QuickEditModel::QuickEditModel(const Agent& agent, bool active_, const MissionDraft::Context& context)
    : d(agent, context), active(active_), baseline(MissionDraft(agent, context).mission())
{
}

QuickEditModel::Commit QuickEditModel::commit(bool doneExists) const
{
    Commit c;
    const Mission m = d.mission();
    if (m != baseline && !m.title.isEmpty())
        c.save = m;
    // The switch on while the marker is there, or off while it is gone: the folder follows it.
    if (active == doneExists)
        c.setActive = active;
    return c;
}

bool QuickEditModel::titleMissing() const { return d.mission().title.isEmpty(); }

QString QuickEditModel::activeNote(bool active)
{
    return active ? QStringLiteral("Runs on its schedule")
                  : QStringLiteral("Paused: nothing runs until you turn it on");
}
