/*
 * Runs a child process to its end and gathers its capped output, either asynchronously or while
 * the caller waits. run creates a Job that feeds on the process's signals and answers once through
 * the event loop; runNow polls the process in a loop instead. Both share configure, drain and
 * stop, so options, caps and killing work alike. In a Job, over_ marks that the outcome is
 * settled, and everything that comes later must respect it.
 */
#include "base/foundation/process_runner.h"

#include "base/foundation/clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace foundation {

namespace {

void keep(QByteArray& buffer, const QByteArray& more, qsizetype cap)
{
    // Bytes past the cap are thrown away: with a cap of 10 and 8 bytes kept, a piece of 5 adds
    // only its first 2.
    const qsizetype room = cap - buffer.size();
    if (room > 0)
        buffer.append(more.constData(), std::min(room, more.size()));
}

void configure(QProcess& process, const ProcessRunner::Request& r)
{
    process.setProgram(r.program);
    process.setArguments(r.args);
    if (r.environment)
        process.setProcessEnvironment(*r.environment);
    if (!r.workingDir.isEmpty())
        process.setWorkingDirectory(r.workingDir);
    process.setProcessChannelMode(r.mergeErr ? QProcess::MergedChannels : QProcess::SeparateChannels);
    // Without input of its own, the child reads from this process's standard input.
    if (!r.input)
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Errors are not collected in this case, so they go to the null device rather than pile up
    // unread in QProcess.
    if (r.errCap <= 0 && !r.mergeErr)
        process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the program starts and makes its pid the group id, which stop
    // relies on.
    if (r.ownGroup)
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void stop(QProcess& process, bool group)
{
    const qint64 pid = process.processId();
    // A negative pid addresses the whole group, so helpers the child started in it die as well.
    if (group && pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

void drain(QProcess& process, ProcessRunner::Result& result, const ProcessRunner::Request& r)
{
    // Reading goes on even when the cap is reached, which empties the buffer inside QProcess.
    keep(result.out, process.readAllStandardOutput(), r.outCap);
    if (r.errCap > 0)
        keep(result.err, process.readAllStandardError(), r.errCap);
}

// One running child. It lives as a child of the caller's context, so the context's end is
// the process's end too.
class Job final : public QObject {
public:
    Job(ProcessRunner::Request request, QObject* context, ProcessRunner::Done done)
        : QObject(context), request_(std::move(request)), done_(std::move(done)), process_(new QProcess(this))
    {
        if (!request_.scheduler)
            request_.scheduler = &Scheduler::main();
        configure(*process_, request_);
    }

    ~Job() override
    {
        // finish() has already run, so there is no child left to end.
        if (over_)
            return;
        // The context went first: nobody is left to hear the answer, so the child goes too.
        over_ = true;
        cancelTimer();
        // Disconnected before the kill, so that finished() cannot call into an object under
        // destruction.
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            stop(*process_, request_.ownGroup);
            // Blocks for up to a second so the killed child can be collected before QProcess is
            // destroyed.
            process_->waitForFinished(1000);
        }
    }

    void start()
    {
        if (request_.program.isEmpty()) {
            result_.error = QStringLiteral("no program to run");
            finish();
            return;
        }
        connect(process_, &QProcess::readyReadStandardOutput, this,
                [this] { keep(result_.out, process_->readAllStandardOutput(), request_.outCap); });
        if (request_.errCap > 0)
            connect(process_, &QProcess::readyReadStandardError, this,
                    [this] { keep(result_.err, process_->readAllStandardError(), request_.errCap); });
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // a crash also ends in finished(), which tells it
            // QProcess emits no finished() after a failed start, so the answer must come from
            // here.
            result_.error = process_->errorString();
            finish();
        });
        connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus how) {
            result_.started = true;
            result_.exitCode = code;
            result_.crashed = how == QProcess::CrashExit;
            // Takes what is still unread at the end, before the result is handed over.
            drain(*process_, result_, request_);
            finish();
        });
        if (request_.timeLimitMs > 0) {
            timer_ = request_.scheduler->after(request_.timeLimitMs, [this] {
                // The task has fired, so its id is forgotten and cancelTimer() will not cancel it.
                timer_ = 0;
                if (over_ || process_->state() == QProcess::NotRunning)
                    return;
                result_.timedOut = true;
                stop(*process_, request_.ownGroup); // its end comes through finished()
            });
        }
        process_->start();
        // A failed start may already have been reported inside start(), and then there is no child
        // to write to. Closing the channel afterwards gives the child its end of input.
        if (!over_ && request_.input) {
            process_->write(*request_.input);
            process_->closeWriteChannel();
        }
    }

private:
    void cancelTimer()
    {
        if (timer_)
            request_.scheduler->cancel(timer_);
        timer_ = 0;
    }

    void finish()
    {
        if (over_)
            return;
        // Set before anything else, so a second signal or a late timer cannot produce another
        // answer.
        over_ = true;
        cancelTimer();
        process_->disconnect(this);
        // A start that fails inside start() must not answer inside run(); every answer takes
        // the same hop, on this object, so a context that dies first drops it with the job.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setParent(nullptr); // a callback that ends its context must not end us mid-call
                deleteLater();
                // Moved to a local, so the callback and what it captured are released when this
                // call returns.
                const ProcessRunner::Done done = std::move(done_);
                if (done)
                    done(result_);
            },
            Qt::QueuedConnection);
    }

    ProcessRunner::Request request_;
    ProcessRunner::Done done_;
    QProcess* process_;
    ProcessRunner::Result result_;
    TaskId timer_ = 0;
    bool over_ = false;
};

} // namespace

void ProcessRunner::run(Request request, QObject* context, Done done)
{
    // The job is not deleted here: it removes itself after answering, or goes with its context.
    auto* job = new Job(std::move(request), context, std::move(done));
    job->start();
}

ProcessRunner::Result ProcessRunner::runNow(Request request)
{
    Result result;
    QProcess process;
    configure(process, request);
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = request.timeLimitMs;
    // The limit covers start and run together. No limit gives -1, which QProcess takes as waiting
    // without end.
    auto left = [&] { return limit > 0 ? std::max<qint64>(0, limit - clock.elapsed()) : qint64(-1); };

    if (request.program.isEmpty()) {
        result.error = QStringLiteral("no program to run");
        return result;
    }
    process.start();
    if (!process.waitForStarted(int(left()))) {
        result.error = process.errorString();
        // The wait can run out while the child is still starting, so it is killed before
        // returning.
        if (process.state() != QProcess::NotRunning) {
            stop(process, request.ownGroup);
            process.waitForFinished(2000);
        }
        return result;
    }
    result.started = true;
    if (request.input) {
        process.write(*request.input);
        process.closeWriteChannel();
    }
    // Short waits with a drain after each, so the cap holds while the child writes.
    while (process.state() != QProcess::NotRunning) {
        const qint64 remaining = left();
        if (remaining == 0) {
            result.timedOut = true;
            stop(process, request.ownGroup);
            process.waitForFinished(2000);
            break;
        }
        // With 250 ms left, the waits are at most 100, 100 and about 50 ms; without a limit each
        // is at most 100 ms.
        process.waitForFinished(int(remaining < 0 ? 100 : std::min<qint64>(remaining, 100)));
        drain(process, result, request);
    }
    // Also reached after a timeout, so output written before the kill is kept up to the cap.
    drain(process, result, request);
    result.exitCode = process.exitCode();
    // A child that ran out of time counts as crashed, whatever exit status it has.
    result.crashed = result.timedOut || process.exitStatus() == QProcess::CrashExit;
    return result;
}

} // namespace foundation
