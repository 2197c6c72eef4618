#pragma once
// One scripted look of the guide agent at a canned screen: the prompt, the screen's picture and
// its context go to a guide run of the engine (or continue an earlier one), and the calling
// thread waits for the run to end, as the checks that use it end the process afterwards.
#include "base/foundation/engine_request.h"
#include "base/guide/mock_screen.h"

#include <functional>
#include <optional>

namespace Guide {

class MockLook {
public:
    struct Deps {
        foundation::EngineRequest engine; // no program without an engine root
        QString home;                     // the data home the runs are read from
        QString appName;                  // the app the context says is in front
        std::function<void(const QString&)> print;
        std::function<void(qint64 ms)> sleep;
        std::function<qint64()> nowMs;
        qint64 waitMs = 180'000;
        qint64 pollMs = 500;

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
