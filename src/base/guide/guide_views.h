#pragma once
// What the guide's windows lend the session driver: the ask panel, the bubble, the rings and
// the watch over the user. Each hook may be empty; a dry run calls none of them.
#include <functional>

class GuideState;

namespace Guide {

struct GuideViews {
    // Shows the goal ask panel over a new session's state, and hides it.
    std::function<void(GuideState*)> showAskPanel;
    std::function<void()> hideAskPanel;
    // Shows or refreshes the bubble for the current state; hides it.
    std::function<void()> showBubble;
    std::function<void()> hideBubble;
    // Makes the bubble the key window, so its question box takes the typing.
    std::function<void()> focusBubble;
    std::function<void()> showRings;
    std::function<void()> clearRings;
    // The watch of the user's clicks and keys (it installs itself only while steps show), and
    // its end.
    std::function<void()> watchForYou;
    std::function<void()> stopWatching;
    // The follow timer while steps show; its end also forgets the element the last click
    // focused.
    std::function<void()> startFollowing;
    std::function<void()> stopFollowing;
};

} // namespace Guide
