/*
 * Pairs each icon state with its caption; the order of the list is fixed, and only the first two
 * captions carry the tile size.
 */
#include "base/devmodes/dock_icon_cells.h"

#include <cmath>

namespace DockIconCells {

QList<Cell> cells(double tile)
{
    // Rounds down: a tile of 47.9 is captioned 47 pt.
    const QString n = QString::number(qint64(std::floor(tile)));
    return {
        {true, DockVoiceAgent::Phase::idle, 0, QStringLiteral("macOS Dock icon\n") + n + QStringLiteral(" pt")},
        {false, DockVoiceAgent::Phase::idle, 0, QStringLiteral("floating, collapsed\n") + n + QStringLiteral(" pt")},
        {false, DockVoiceAgent::Phase::idle, 3, QStringLiteral("with 3 unread\n(Lumora)")},
        {false, DockVoiceAgent::Phase::thinking, 0, QStringLiteral("while Marlo thinks\n(Lumora)")},
    };
}

} // namespace DockIconCells
