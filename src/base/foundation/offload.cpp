#include "base/foundation/offload.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace foundation {

Offload poolOffload()
{
    return [](QObject* context, std::function<void()> work, std::function<void()> done) {
        // The watcher belongs to the context, so a context gone first takes the answer along.
        auto* watcher = new QFutureWatcher<void>(context);
        QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done();
        });
        watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(work)));
    };
}

} // namespace foundation
