#include "agent_process.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
void signalGroup(const QProcess& agent, int sig)
{
    const qint64 pid = agent.processId();
    if (pid > 0 && ::kill(-pid_t(pid), sig) != 0)
        ::kill(pid_t(pid), sig); // not a group leader after all
}
} // namespace

void bindToEngine(QProcess& agent, std::optional<mode_t> umask)
{
    const pid_t engine = ::getpid();
    agent.setChildProcessModifier([engine, umask] {
        if (umask)
            ::umask(*umask);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The engine may have died before the line above: then nobody would send the signal.
        if (::getppid() != engine)
            ::_exit(127);
    });
}

void endAgent(QProcess& agent, int graceMs)
{
    if (agent.state() == QProcess::NotRunning)
        return;
    agent.closeWriteChannel();
    if (graceMs > 0 && agent.waitForFinished(graceMs))
        return;
    signalGroup(agent, SIGTERM);
    if (!agent.waitForFinished(1000)) {
        signalGroup(agent, SIGKILL);
        agent.waitForFinished(1000);
    }
}

void killAgent(QProcess& agent)
{
    if (agent.state() == QProcess::NotRunning)
        return;
    signalGroup(agent, SIGKILL);
    agent.waitForFinished(5000);
}

} // namespace engine
