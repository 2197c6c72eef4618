#pragma once
// One scripted look of the guide agent at a canned screen: the prompt, the screen's picture and
// its context go to a guide run of the engine (or continue an earlier one), and the calling
// thread waits for the run to end, as the checks that use it end the process afterwards.
#include "base/guide/checks/check_run.h"
#include "base/guide/checks/mock_screen.h"

#include <functional>
#include <optional>

namespace Guide {

class MockLook {
public:
    struct Deps {
        CheckRun::Deps run;
        QString appName; // the app the context says is in front
        std::function<void(const QString&)> print;

        // Zephle's engine and data home, the real clock and sleeps.
        static Deps process(std::function<void(const QString&)> print);
    };
    struct Answer {
        QString run;
        QString answer; // empty when the run left no readable result
    };

    // None without an engine, without a run id in its output, or without an end in time.
    static std::optional<Answer> look(const QString& prompt, const MockScreen& screen,
                                      const std::optional<QString>& follow, const Deps& deps);
};

} // namespace Guide
