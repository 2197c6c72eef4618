#pragma once
// A launch while another copy of this build runs: what opens something is that copy's to open, a
// plain launch asks it to come forward, and what prints and ends (the checks) runs here, beside
// it. Asked before the GUI is made, so a hand-over costs the socket's round trip, not a Qt start.
#include "base/devmodes/launch_args.h"
#include "base/devmodes/process_control.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
struct Bundle;
}

namespace LaterLaunch {

// Who this process is: its copy's socket, its name in what it prints, and its log.
struct Self {
    QString id;
    QString shown;
    std::function<void(const QString&)> log;
};

// What the launch does after asking.
struct Outcome {
    std::optional<int> ended; // the running copy took everything: the process ends with this
    bool beside = false;      // the running copy took what opens: only the checks run here
};

// The socket's name: the bundle's identifier, else the executable's name.
QString instanceId(const platform::Bundle& bundle);
// Self as the installed desktop knows it.
Self installed();
// Self before any application object or desktop exists, when it is the same as the installed
// desktop's will be: this session's Linux desktop (a simulated one has its own bundle) and no
// word on the command line that is not ours (one may be Qt's, which only the application
// object takes out). None otherwise.
std::optional<Self> early(const QStringList& args);

// "--mission --usage": the flags' names, for the log.
QString flagNames(const QList<devmodes::DevFlagLaunch>& flags);

// Asks the running copy, if one answers; a self-test never hands anything over.
Outcome handOver(const Self& self, const QStringList& args, devmodes::ProcessControl& io);

} // namespace LaterLaunch
