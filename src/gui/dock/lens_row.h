#pragma once
// The dock's Snippets tile: a menu of the active snippets, each signalled with its text when
// chosen (the dock pastes it into the chat app), ending in "Edit snippets…" once the snippet
// window is there to open.
#include "gui/dock/tile_button.h"

class DockOwners;
class LensStore;
class QMenu;

namespace gui {

class LensRow : public TileButton {
    Q_OBJECT
public:
    LensRow(const LensStore& lenses, DockOwners* owners, platform::Defaults* defaults, QWidget* parent = nullptr);
    // The menu as it is built when it opens.
    QMenu* menu() const { return menu_; }
    void fillMenu();

signals:
    void snippetChosen(const QString& text); // the snippet's expansion as it reads now

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;

private:
    const LensStore& lenses_;
    DockOwners* owners_;
    QMenu* menu_;
};

} // namespace gui
