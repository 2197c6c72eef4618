#include "base/foundation/piped_process.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace foundation {

PipedProcess::PipedProcess(QObject* parent) : QObject(parent), process_(new QProcess(this))
{
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(QProcess::nullDevice());
    connect(process_, &QProcess::readyReadStandardOutput, this, &PipedProcess::output);
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus how) {
        inputOpen_ = false;
        emit ended(code, how == QProcess::CrashExit);
    });
}

PipedProcess::~PipedProcess()
{
    process_->disconnect(this);
    stop(0);
}

bool PipedProcess::start(const Request& request)
{
    process_->setProgram(request.program);
    process_->setArguments(request.args);
    if (request.environment)
        process_->setProcessEnvironment(*request.environment);
    // SIGTERM rather than SIGKILL: our engine marks the turn it carries interrupted and ends
    // its own agent on it. The signal comes when the thread that started the child ends, and
    // children are started on the GUI thread, which lasts as long as the app.
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the app died before the line above, no signal would ever come.
        if (::getppid() != parent)
            ::_exit(127);
    });
    process_->start();
    if (!process_->waitForStarted(request.startLimitMs)) {
        stop(0);
        return false;
    }
    inputOpen_ = true;
    return true;
}

QString PipedProcess::errorString() const { return process_->errorString(); }

bool PipedProcess::running() const { return process_->state() == QProcess::Running; }

qint64 PipedProcess::processId() const { return process_->processId(); }

QByteArray PipedProcess::readOutput() { return process_->readAllStandardOutput(); }

void PipedProcess::write(const QByteArray& bytes)
{
    if (inputOpen_)
        process_->write(bytes);
}

void PipedProcess::closeInput()
{
    if (!inputOpen_)
        return;
    inputOpen_ = false;
    process_->closeWriteChannel();
}

void PipedProcess::signalGroup(int sig)
{
    const qint64 pid = process_->processId();
    if (pid > 0 && ::kill(-pid_t(pid), sig) != 0)
        ::kill(pid_t(pid), sig); // it had no group of its own yet
}

void PipedProcess::terminate()
{
    if (process_->state() != QProcess::NotRunning)
        signalGroup(SIGTERM);
}

bool PipedProcess::waitForEnd(int ms)
{
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(std::max(ms, 1));
}

void PipedProcess::stop(int graceMs)
{
    closeInput();
    if (process_->state() == QProcess::NotRunning || (graceMs > 0 && waitForEnd(graceMs)))
        return;
    signalGroup(SIGTERM);
    if (!waitForEnd(2000)) {
        signalGroup(SIGKILL);
        waitForEnd(2000);
    }
}

} // namespace foundation
