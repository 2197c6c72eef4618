#pragma once
// The floating icon: the application's mark at the size of the Dock's tiles. A click opens or
// closes the dock, a drag moves the icon; its tooltip says which.
#include "gui/dock/drag_area.h"

#include <QString>

class Overlay;

namespace gui {

class FloatingIconView : public DragArea {
    Q_OBJECT
public:
    explicit FloatingIconView(Overlay& overlay, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // "Open the dock. Drag to move", or "Close …" while it is open.
    static QString tip(bool open);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void refresh();
    Overlay& overlay_;
    int side_ = 0;
};

} // namespace gui
