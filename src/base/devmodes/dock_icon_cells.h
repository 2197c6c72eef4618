#pragma once
// The four cells of the documentation's dock icon sheet, for a tile of side T: the app's own
// icon, then the floating icon collapsed, with three unread runs, and while the voice agent
// thinks. Captions show the whole part of T only.
#include "base/dock/dock_voice_agent.h"

#include <QList>
#include <QString>

namespace DockIconCells {

struct Cell {
    bool appIcon = false; // the application's own icon instead of the dock's
    DockVoiceAgent::Phase phase = DockVoiceAgent::Phase::idle;
    qint64 unread = 0;
    QString caption;
};
QList<Cell> cells(double tile);
// The side of each cell's content frame.
inline double frame(double tile) { return tile + 12; }

} // namespace DockIconCells
