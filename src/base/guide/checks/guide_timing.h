#pragma once
// How quickly the live guide answers a goal in a real app, as the user would feel it: the guide
// is opened in its dry run over the app (no bubble, no rings, no watch of the user), warmed up,
// given the goal, and timed until its look is over. One line says when an instant ring was
// there, when the agent's first step streamed in and when all steps were in, each counted from
// the goal's Return, followed by the steps themselves.
#include "base/guide/guide_step.h"
#include "platform/workspace.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class WarmAgent;

namespace Guide {

class GuideDriver;
class GuideScreen;

class GuideTiming {
public:
    struct Deps {
        GuideDriver* driver = nullptr;
        GuideScreen* screen = nullptr; // the driver's, where the guided app is set
        WarmAgent* warm = nullptr;     // the driver's warm agent
        // The running apps with a bundle identifier, in the platform's order.
        std::function<QList<platform::RunningApp>(const QString& bundle)> running;
        std::function<void()> hideAskPanel; // hides the goal's panel when there is one
        std::function<void(const QString&)> print;
        // Lets the event loop run for `ms`, so readings, the warm agent and the stream go on.
        std::function<void(int ms)> wait;
        std::function<qint64()> nowMs;
    };

    // The warm agent and the read ahead get this long before the goal goes in all the same.
    static constexpr qint64 warmUpMs = 25'000;
    // A look still under way after this long is reported as it stands.
    static constexpr qint64 lookMs = 60'000;
    static constexpr int sliceMs = 10;

    // Prints "not running" when no app has the bundle identifier, else the one timing line; the
    // guide's warm agent is let go at the end.
    static void run(const QString& bundle, const QString& goal, const Deps& deps);

    struct Times {
        std::optional<qint64> instantMs;
        std::optional<qint64> firstMs;
        qint64 allMs = 0;
    };
    // "<goal>: instant ring 0.05 s, first step 1.20 s, all 3.40 s: 1 Click Open | 2 … (no ring)"
    static QString line(const QString& goal, const Times& times, const QList<GuideStep>& steps);
    // "none", or the seconds with two decimals and " s".
    static QString seconds(std::optional<qint64> ms);
};

} // namespace Guide
