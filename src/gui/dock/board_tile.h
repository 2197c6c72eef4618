#pragma once
// The board tile, 176 × 48: the checklist board of the current workspace, opened or closed.
#include "base/dock/dock_owners.h"
#include "gui/dock/tile_button.h"

namespace gui {

class BoardTile : public TileButton {
    Q_OBJECT
public:
    BoardTile(DockOwners& owners, platform::Defaults* defaults, QWidget* parent = nullptr);
    // The workspace's name, else "Tasks for this repo"; read at each paint.
    QString subtitle() const;

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;

private:
    DockOwners& owners_;
};

} // namespace gui
