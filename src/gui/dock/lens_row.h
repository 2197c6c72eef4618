#pragma once
// The dock's Snippets tile: a menu of the active snippets, each pasted into the chat app when
// chosen, ending in "Edit snippets…" once the snippet window is there to open.
#include "gui/dock/tile_button.h"

#include <functional>

class DockOwners;
class LensStore;
class QMenu;

namespace gui {

class LensRow : public TileButton {
    Q_OBJECT
public:
    LensRow(const LensStore& lenses, DockOwners* owners, std::function<void(const QString&)> paste,
            platform::Defaults* defaults, QWidget* parent = nullptr);
    // The menu as it is built when it opens.
    QMenu* menu() const { return menu_; }
    void fillMenu();

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;

private:
    const LensStore& lenses_;
    DockOwners* owners_;
    std::function<void(const QString&)> paste_;
    QMenu* menu_;
};

} // namespace gui
