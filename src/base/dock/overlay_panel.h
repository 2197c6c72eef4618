#pragma once
// One of the overlay's two windows as the controller sees it: a window to order and lift, the
// size its content wants, and its frame. The views fill it; the controller owns it.
#include "platform/geometry.h"

#include <QSizeF>

class QWindow;

class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;
    virtual QWindow* window() const = 0;
    // The content's size as laid out now.
    virtual QSizeF contentSize() const = 0;
    // Lays the content out at once, so contentSize() is current.
    virtual void layoutNow() = 0;
    virtual platform::NsRect frame() const = 0;
    virtual void setFrame(const platform::NsRect& frame) = 0;
    virtual bool isVisible() const = 0;
};
