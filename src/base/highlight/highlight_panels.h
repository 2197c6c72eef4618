#pragma once
// The dimming panels of a highlight, one per screen, as the highlighter drives them: the views
// show each Selection (its dim, hint, rectangle or ink), forward the mouse to it and redraw
// when told. Main thread only.
#include "base/highlight/selection.h"

#include <QList>
#include <memory>

class HighlightPanels {
public:
    virtual ~HighlightPanels() = default;
    // One panel per selection, each covering its screen, above everything and without taking
    // the front from the app the user works in; the crosshair cursor while they are up.
    virtual void show(const QList<std::shared_ptr<Selection>>& selections) = 0;
    // Redraws one panel (its selection changed from outside, such as ink only).
    virtual void redraw(int index) = 0;
    // Takes one panel off the screen; the others stay.
    virtual void orderOut(int index) = 0;
    // Takes every panel away and gives the cursor back.
    virtual void close() = 0;
};
