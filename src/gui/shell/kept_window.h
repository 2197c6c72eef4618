#pragma once
// The windows made once per process and kept when closed (the agents, history, Claude
// commands, snippets, welcome and persona windows): the test that makes a toggle close the
// window, and their one placing at creation, which keeps the whole frame on the screen.
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

namespace KeptWindow {

// True when `w` is open, key, and the application active: a toggle then closes it.
bool inFront(const QWidget* w);

// Where a window of this client size goes in `area` (the screen's free part) with decorations
// of `frame`: its client rectangle, shrunk so the frame fits, and placed at `at` (the frame's
// top-left) pulled inside, or centred when there is no `at`.
QRect fit(QSize client, const QMargins& frame, const QRect& area, std::optional<QPoint> at = std::nullopt);

// The room left between a new window and the dock it is placed beside.
inline constexpr int besideGap = 12;

// Gives a new window its size (`client`, or its own size when empty) and its place, centred on
// the primary screen's free area with the whole frame inside it, or the nearest place beside
// the dock and the floating icon where the centre would lie under them and the area has room. The decorations are known only
// once the window system shows the window: then the frame is pulled inside once more, and
// `placed` runs. A minimum size larger than the free area is lowered to it.
void place(QWidget* w, QSize client = {}, std::function<void(QWidget*)> placed = {});

// The menu row's toggle of a kept window: closes `held` when it is in front; else makes it the
// first time (`make`, then placed), runs `opening` on it and brings it to the front.
void toggle(QPointer<QWidget>& held, const std::function<QWidget*()>& make,
            const std::function<void(QWidget*)>& opening);

} // namespace KeptWindow
