#pragma once
// The developer check of how a paste would find a chat app's message box right now, without
// pasting, typing or moving the focus: the focused element and its verdict, every message box
// candidate of the focused window with its place, whether it shows and what a hit test at its
// middle finds, and the box the paste's own search finds and how long that took.
#include "base/paste/paste_deps.h"

#include <QString>
#include <functional>

class TargetCheck {
public:
    static constexpr int walkBudget = 5000;

    TargetCheck(PasteDeps deps, std::function<void(const QString& line)> print)
        : deps_(std::move(deps)), print_(std::move(print))
    {
    }

    // Prints the lines; answers the exit status: 1 when the app is not running, else 0.
    int run(bool grok);

private:
    PasteDeps deps_;
    std::function<void(const QString&)> print_;
};
