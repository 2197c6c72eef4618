#pragma once
// What the snippet library uses of the paste route to open a new Claude window with a snippet:
// pressing a menu item of the Claude app, and pasting a text into it. Both are filled by
// src/app/wiring/snippets_wiring.cpp (the Claude commands' press, the paste route's paste);
// while they are empty the library says so.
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
