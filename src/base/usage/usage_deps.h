#pragma once
// What the usage and activity models need from the process: the engine program (asked afresh at
// each run; none without an engine root), its environment, where a data-home entry is read, the
// settings, the log and a time limit for a run (a stuck engine must not keep the window waiting
// for ever), and where the engine's answers are read (off the GUI thread: a year of days is a
// few hundred kilobytes of JSON).
#include "base/foundation/offload.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
}

struct UsageDeps {
    std::function<std::optional<QString>()> engine;
    std::function<QProcessEnvironment()> environment;
    std::function<QString(const QString&)> dataFile;
    platform::Defaults* defaults = nullptr;
    std::function<void(const QString&)> log;
    // Whether the `claude` agent is found the way a launch finds it: /usage is read through it.
    std::function<bool()> claudeFound;
    qint64 engineLimitMs = 300'000;
    foundation::Offload offload = foundation::poolOffload();

    // The running app's (the installed desktop's settings, Zephle's data home and engine, the
    // log), as src/app/wiring/usage_wiring.cpp makes them.
    static UsageDeps process();
};
