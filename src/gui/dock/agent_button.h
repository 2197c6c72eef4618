#pragma once
// One agent's tile in the dock's grid, 84 × 72: the agent's symbol on a tile of its colour,
// its name under it, the status dot in the top-right corner and the tooltip. A new value
// repaints it only when it differs, so a store publish repaints only the tiles that changed.
#include "base/dock/agent_tile.h"
#include "gui/dock/tile_button.h"

namespace gui {

class AgentButton : public TileButton {
    Q_OBJECT
public:
    AgentButton(const AgentTile& tile, platform::Defaults* defaults, QWidget* parent = nullptr);
    const AgentTile& tile() const { return tile_; }
    // False when the value was the same and nothing was repainted.
    bool setTile(const AgentTile& tile);

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;

private:
    AgentTile tile_;
};

} // namespace gui
