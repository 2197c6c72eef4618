#pragma once
// The one way this code base runs a child process to its end: an argument list (never a shell
// string), both pipes drained while it runs and kept only up to a cap, an optional time limit
// after which it is killed, and exactly one answer however it ends (it could not start, it
// exited, it crashed, it was stopped at the limit).
//
// The answer is a callback, the async idiom of the whole code base: it runs exactly once, on
// the GUI thread, and never inside the call that started the process. A caller that may go
// away first passes itself as the context: when the context is destroyed the process is
// killed and the callback dropped.
#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace foundation {

class Scheduler;

class ProcessRunner {
public:
    struct Request {
        // An empty program never starts: the answer says so.
        QString program;
        QStringList args;
        // This process's own environment when none.
        std::optional<QProcessEnvironment> environment;
        // This process's own working folder when empty.
        QString workingDir;
        // Written to the child's standard input, which is then closed. None: the child shares
        // this process's standard input.
        std::optional<QByteArray> input;
        // How much of each output is kept; the rest is still read, so the child never blocks
        // on a full pipe, and dropped. A standard error cap of 0 discards it unread.
        qsizetype outCap = 64 * 1024;
        qsizetype errCap = 0;
        // Standard error goes into the same pipe as standard output, in the order written, for
        // a child whose answer is read from both together; `errCap` is then unused.
        bool mergeErr = false;
        // Killed after this long; 0 means no limit.
        qint64 timeLimitMs = 0;
        // The child leads a process group of its own, so a kill at the limit also ends what it
        // started (a login shell's children).
        bool ownGroup = false;
        // For the time limit; Scheduler::main() when null.
        Scheduler* scheduler = nullptr;
    };

    struct Result {
        bool started = false;  // false: it never ran, and `error` says why
        bool timedOut = false; // killed at the time limit
        bool crashed = false;  // ended by a signal (a kill at the limit too)
        int exitCode = -1;     // the exit status, or what the system reports for a crash
        QByteArray out;
        QByteArray err;
        QString error;
        // The exit status of a normal exit; -1 for a crash, a stop or no start at all.
        int status() const { return started && !crashed ? exitCode : -1; }
    };

    using Done = std::function<void(const Result&)>;

    // Starts the program and returns at once; `done` hears how it ended (see above). `context`
    // may be null: the process then runs to its end whoever is left to hear it.
    static void run(Request request, QObject* context, Done done);

    // Runs the program to its end before returning, for the few answers needed at once (a
    // probe made on first use). The time limit bounds the whole wait; a child past it is
    // killed (with its group when it has one).
    static Result runNow(Request request);
};

} // namespace foundation
