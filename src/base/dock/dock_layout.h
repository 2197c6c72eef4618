#pragma once
// One placement of the floating icon and the dock: given where they stand and how big their
// content is, the frames to give the two panels and the places to store. The controller runs
// it on every change; the rules are all here, so a table can hold them.
#include "platform/geometry.h"
#include "platform/screens.h"

#include <QList>
#include <QSizeF>
#include <optional>

struct DockLayout {
    struct In {
        platform::NsPoint iconAnchor;
        double iconSize = 64;
        // The panels' content sizes; none where a panel does not exist yet.
        std::optional<QSizeF> iconContent;
        std::optional<QSizeF> dockContent;
        bool pinned = false;
        bool expanded = true;
        bool dragging = false;
        platform::NsPoint anchor;                   // the dock's anchor now (the pin-follow's while pinned)
        std::optional<platform::NsPoint> dockPlace; // the dock's own place, none until first placed
        QList<platform::ScreenInfo> screens;
        std::optional<platform::ScreenInfo> mainScreen;
    };
    struct Out {
        std::optional<platform::NsRect> icon; // the icon panel's frame; none without the panel
        platform::NsPoint iconAnchor;
        bool storeIconAnchor = false;
        std::optional<platform::NsRect> dock; // the dock panel's frame; none without the panel
        platform::NsPoint anchor;
        std::optional<platform::NsPoint> dockPlace;
        bool storeDockPlace = false;
    };
    // Content this narrow is not laid out yet: it never fixes or rewrites the dock's place.
    static constexpr double laidOutWidth = 20;

    static Out place(const In& in);
};
