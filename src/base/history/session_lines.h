#pragma once
// The lines of the sessions sidebar in their order, from the model: the pinned section, one
// section per folder (its header, then its sessions or the placeholder while open), then
// "Reading…" during a load or the groups.
#include "base/history/session_line.h"

#include <QList>

class HistoryModel;

namespace SessionLines {

QList<SessionLine> of(const HistoryModel& model);

} // namespace SessionLines
