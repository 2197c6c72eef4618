/*
 * Implements the process control with C stdio and the Qt event loop. runLoop() blocks until exit()
 * or its own timer stops the loop, and hands back the status given there.
 */
#include "base/devmodes/qt_process_control.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace devmodes {

void QtProcessControl::print(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void QtProcessControl::printError(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void QtProcessControl::lineBuffer() { std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }

void QtProcessControl::post(std::function<void()> fn)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
}

int QtProcessControl::runLoop(qint64 ms, int statusAfter)
{
    QTimer limit;
    if (ms >= 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [statusAfter] { QCoreApplication::exit(statusAfter); });
        // QTimer takes an int, so a longer limit is cut to INT_MAX milliseconds, about 24.8 days,
        // instead of wrapping to a negative one.
        limit.start(int(std::min<qint64>(ms, INT_MAX)));
    }
    return QCoreApplication::exec();
}

void QtProcessControl::exit(int status)
{
    ending_ = true;
    std::fflush(stdout);
    // QCoreApplication::exit() has no effect when no loop is running, so outside one the process
    // is ended directly.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(status);
        return;
    }
    std::exit(status);
}

void QtProcessControl::abandon(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit() skips exit handlers and static destructors, which could wait on a hung thread; it
    // need not flush stdio either, hence the two flushes before it.
    std::_Exit(status);
}

} // namespace devmodes
