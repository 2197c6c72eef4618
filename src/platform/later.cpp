/*
 * Defers callbacks through a zero-length timer.
 */
#include "platform/later.h"

#include <QCoreApplication>
#include <QTimer>

namespace platform {

void later(std::function<void()> fn)
{
    // With app as context, fn runs on the application's thread, whichever thread asked.
    if (auto* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(fn));
    else
        fn();
}

} // namespace platform
