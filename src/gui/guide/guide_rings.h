#pragma once
// The ring windows on screen: one borderless window per open step's control, above every other
// window (the bubble's included), letting every click through and never taking the keyboard or
// the front. A redraw replaces them all.
#include "base/guide/guide_step.h"

#include <QList>
#include <functional>
#include <memory>

class QWidget;
class RingView;
namespace platform {
class Desktop;
}

class GuideRings {
public:
    explicit GuideRings(platform::Desktop& desktop);
    ~GuideRings();

    void show(const QList<GuideStep>& steps);
    void clear();
    // Their windows in the steps' order.
    QList<RingView*> rings() const;
    bool isEmpty() const { return windows_.isEmpty(); }
    // A check mode runs the guide without windows: drawing and clearing leave the list alone.
    bool dryRun = false;

private:
    platform::Desktop& desktop_;
    QList<QWidget*> windows_;
};
