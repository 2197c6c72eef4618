#pragma once
// One control read from another application's screen, numbered for the guide agent. Rectangles
// are in guide coordinates: global points, origin at the top-left of the primary screen, y down.
#include "platform/ax.h"
#include "platform/geometry.h"

#include <QList>
#include <QString>
#include <optional>

struct GuideControl {
    int n = 0;
    QString role;  // "button", "textfield", … and "dockitem" or "menuextra" around the screen
    QString label; // at most 60 characters, never trimmed
    platform::AxRect frame;
    // The live element, so later checks find the control again.
    std::optional<platform::AxElement> element;
    // The window behind the front one this control was read from, by name; none for the front
    // window, its menu bar and the items around the screen.
    std::optional<QString> window;
};

using GuideControls = QList<GuideControl>;
