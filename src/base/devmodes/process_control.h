#pragma once
// What a utility mode, self-test or developer flag needs of its process; tests drive a fake.
#include <QString>
#include <functional>

namespace devmodes {

// What a mode needs of its process.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // One line on standard output.
    virtual void print(const QString& line) = 0;
    // One line on standard error.
    virtual void printError(const QString& line) = 0;
    // Standard output written at each line end from now on.
    virtual void lineBuffer() = 0;
    // Runs `fn` on a later turn of the main loop.
    virtual void post(std::function<void()> fn) = 0;
    // Runs the main loop until exit() or, when `ms` is not negative, until `ms` have passed, in
    // which case the status is `statusAfter`. Returns the status.
    virtual int runLoop(qint64 ms, int statusAfter) = 0;
    // Ends the process with `status`: leaves the running main loop, whose caller returns it.
    virtual void exit(int status) = 0;
    // Ends the process at once, leaving a hung worker behind.
    virtual void abandon(int status) = 0;
    // Whether exit() was called: work still queued behind it does not start.
    virtual bool ending() const = 0;
};

} // namespace devmodes
