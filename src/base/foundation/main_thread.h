#pragma once

#include <QCoreApplication>
#include <QThread>

namespace foundation {

// Published state lives on the GUI thread; a call from elsewhere is a fault of the caller.
inline void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace foundation
