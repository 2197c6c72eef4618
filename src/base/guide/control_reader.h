#pragma once
// One window of another application as a numbered list of the controls a person can click or
// type into, read through the platform's accessibility: breadth first, bounded in elements,
// controls, table rows and time, and leaving out what something else of the app covers.
#include "base/guide/guide_control.h"
#include "base/guide/read_budget.h"

#include <optional>

namespace Guide {

struct WindowReading {
    std::optional<platform::AxRect> window;
    GuideControls controls;
};

struct ReadLimits {
    static constexpr double timeout = 1.5;
    static constexpr double smallest = 2;
    static constexpr int labelLength = 60;
    static constexpr int heldControls = 400;
    static constexpr int visitedElements = 6000;
    static constexpr int tableRows = 12;
    static constexpr int textDepth = 2;
    static constexpr double hitSlack = 4;
    static constexpr double smallContainer = 1.0 / 12;
    // Candidates a window's reading hit-tests each, at most; past them only those that
    // something else of the window may lie over (see read()).
    static constexpr int hitTests = 64;
};

// Where the window lies for the reading: the screens (a control off every screen is none of
// them), and the windows in front of it (what they cover whole is not read).
struct ReadArea {
    std::optional<platform::AxRect> shown;
    QList<platform::AxRect> covered;
};

// `pick` none reads the app's menu bar and focused window; a rectangle reads the app's window at
// that place, without the menu bar. `under` are our own windows, never probed through. With
// `windowOnly` only the window's rectangle is wanted. At most `limit` controls come back, text
// inputs aside, which are all kept. A control shows: it and everything it is in say so, and its
// frame lies on a screen. An editable text with no label is named by its role ("message box",
// "text field"). A window with more candidates than `ReadLimits::hitTests` (a long page of
// buttons, where a hit test takes tens of milliseconds, one after the other) hit-tests only
// those whose probe point another element of the read tree, or another window of the app,
// also covers, or that their own containers do not: the others nothing can lie over. Runs on
// any thread.
WindowReading read(BoundedAx& ax, qint64 pid, const QList<platform::AxRect>& under, bool windowOnly,
                   const std::optional<platform::AxRect>& pick, int limit, const ReadArea& area = {});

// The element's rectangle from its position and size; none when either is missing.
std::optional<platform::AxRect> frameOf(BoundedAx& ax, const platform::AxElement& e, double timeout);
// The element's children; empty when it has none or they cannot be read.
QList<platform::AxElement> childrenOf(BoundedAx& ax, const platform::AxElement& e, double timeout);
// Whether a label holds nothing but spaces and tabs (line breaks count as text).
bool blank(const QString& s);
// The first of title, description, value, placeholder and help that is a string holding more
// than spaces and tabs, as it was read.
std::optional<QString> labelOf(BoundedAx& ax, const platform::AxElement& e, double timeout);

} // namespace Guide
