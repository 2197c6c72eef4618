/*
 * Keeps one window's mode and stores each choice made.
 */
#include "base/checklist/checklist_view.h"

ChecklistView::ChecklistView(platform::Defaults* defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), mode_(defaults ? modeSetting.get(*defaults) : modeSetting.get())
{
}

void ChecklistView::setMode(const QString& mode)
{
    // Stored before the equality check, since another window may have changed the setting
    // meanwhile.
    if (defaults_)
        modeSetting.set(*defaults_, mode);
    else
        modeSetting.set(mode);
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit modeChanged();
}
