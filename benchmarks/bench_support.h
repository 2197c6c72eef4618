#pragma once
// What the benchmarks share: writing the files of a generated data home without Qt's buffering,
// a quiet store over it, and the main function.
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"

#include <QApplication>
#include <QByteArray>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace benchsupport {

inline void put(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

// A store over a generated agents folder, on a manual clock, every feature on and nothing logged.
inline AgentStore::Deps quietStoreDeps(const QString& agents, const QString& modeFile, foundation::ManualClock& clock,
                                       foundation::ManualScheduler& scheduler)
{
    AgentStore::Deps d;
    d.home = agents;
    d.modeFile = modeFile;
    d.clock = &clock;
    d.scheduler = &scheduler;
    d.featureOn = [](Feature) { return true; };
    d.personaName = [] { return QStringLiteral("Marlo"); };
    d.log = [](const QString&) {};
    d.findClaude = [] { return std::optional<QString>(); };
    return d;
}

// Runs the registered benchmarks in an application of that kind (a widgets one draws offscreen
// unless a platform is set).
template <typename App = QApplication> int run(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
