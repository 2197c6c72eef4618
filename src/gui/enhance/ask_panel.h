#pragma once
// The ask panel: a small floating card under a fresh capture, in which one question about it is
// typed or spoken and the chat agent's answer read. It takes the keyboard without a title bar
// and floats over ordinary windows on every desktop; one is open at a time.
#include "platform/geometry.h"

#include <QByteArray>

class AskFlow;
class QWidget;

namespace AskPanel {

// The process's ask, over the agent store, the shared voice and the paste route, made on first
// use with the panel as its window.
AskFlow& shared();
// Opens the panel for a capture whose area is `under` (y up), closing any open one first.
void show(const QByteArray& png, const platform::NsRect& under, bool listen);
// Where the panel's top-left corner goes for a capture on this machine's screens: the free area
// of the first screen the capture touches, else the primary screen's.
platform::NsPoint anchorFor(const platform::NsRect& under);
// Lends `flow` the floating panel as its window.
void attach(AskFlow& flow);
// The open panel, if any.
QWidget* panel();

} // namespace AskPanel
