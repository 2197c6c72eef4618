/*
 * Carries signals into the Qt event loop through a pipe: onSignal() writes the signal's number,
 * and a socket notifier reads it, emits received() and quits. The pipe is shared by the whole
 * process and stays open when a QuitOnSignals is destroyed, so a later one reuses it.
 */
#include "platform/unix_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void quitApplication(int status) { QCoreApplication::exit(status); }

namespace {
int pipeFds[2] = {-1, -1};

void onSignal(int sig)
{
    const unsigned char b = static_cast<unsigned char>(sig);
    // write() may be called from a signal handler, unlike most of Qt; with O_NONBLOCK a full pipe
    // drops the byte instead of hanging the handler.
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &b, 1);
}
} // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        // Drains the pipe until it is empty; a blocking descriptor would stall the loop on the
        // last read.
        while (::read(pipeFds[0], &b, 1) == 1) {
            emit received(b);
            quitApplication();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
}

QuitOnSignals::~QuitOnSignals()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
}

} // namespace platform
