/*
 * Builds a draft in fixed order: defaults, then the template's step, then its id, which therefore
 * wins.
 */
#include "base/mission_editor/mission_template.h"

MissionDraft MissionTemplate::draft(const MissionDraft::Context& context) const
{
    MissionDraft d(context);
    if (apply)
        apply(d);
    d.templateId = id;
    return d;
}

MissionDraft MissionTemplate::draft() const { return draft(MissionDraft::Context::current()); }
