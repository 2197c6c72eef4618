#pragma once
// What the snippet library uses of the chat-app bridge to open a new Claude window with a
// snippet: pressing a menu item of the Claude app, and pasting a text into it. The bridge
// installs its own when it starts; until then both are empty and the library says so.
#include <QString>
#include <functional>

namespace foundation {
class Scheduler;
}

struct LensPasting {
    // Presses the Claude app's menu item of that title; false when it could not.
    std::function<bool(const QString& title)> pressMenuItem;
    // Delivers the text to the user's paste target.
    std::function<void(const QString& text)> paste;
    // Where the pause before pasting is timed; none: the main scheduler.
    foundation::Scheduler* scheduler = nullptr;

    bool available() const { return pressMenuItem && paste; }
    static LensPasting& installed();
};
