/*
 * Gates and bounds the requests of one screen reading. A BoundedAx call first asks mayAsk, then
 * sends the element with a timeout cut to the time left, and reports the error it got back to
 * answered, which can silence that process for the rest of the reading. The deadline flag and the
 * set of silent processes are shared between threads under one mutex, and cutShort turns them into
 * the reason a reading ended early.
 */
#include "base/guide/read_budget.h"

#include <QElapsedTimer>
#include <algorithm>

namespace Guide {

namespace {
qint64 monotonicMs()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // every budget on this clock counts from one origin.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}
} // namespace

ReadBudget::ReadBudget(Now now, qint64 allowMs) : now_(std::move(now)), startMs_(now_()), allowMs_(allowMs) {}

ReadBudget::ReadBudget(qint64 allowMs) : ReadBudget(&monotonicMs, allowMs) {}

qint64 ReadBudget::elapsedMs() const { return now_() - startMs_; }

bool ReadBudget::expired() const
{
    if (elapsedMs() < allowMs_)
        return false;
    QMutexLocker l(&lock_);
    // Set only when somebody asks, so cutShort does not report a deadline that passed after the
    // last check.
    hitDeadline_ = true;
    return true;
}

platform::AxElement ReadBudget::bounded(platform::AxElement e, double seconds) const
{
    // Negative once the deadline has passed. With 0.5 s asked, 200 ms left gives 0.2 s and 5 ms
    // left gives the floor of 0.01 s.
    const double left = double(allowMs_ - elapsedMs()) / 1000.0;
    // A request always gets a moment, or a nearly spent budget would fail every answer at once.
    e.timeout = std::max(0.01, std::min(seconds, left));
    return e;
}

bool ReadBudget::mayAsk(qint64 pid) const
{
    // Checked before locking: expired() takes the same mutex, which is not recursive, so asking
    // under the lock would deadlock.
    if (expired())
        return false;
    QMutexLocker l(&lock_);
    return !quiet_.contains(pid);
}

void ReadBudget::answered(qint64 pid, int error)
{
    if (error != platform::AxError::cannotComplete)
        return;
    QMutexLocker l(&lock_);
    quiet_.insert(pid);
}

QString ReadBudget::cutShort() const
{
    QMutexLocker l(&lock_);
    if (hitDeadline_)
        return QStringLiteral("its deadline");
    if (!quiet_.isEmpty()) {
        QList<qint64> pids(quiet_.begin(), quiet_.end());
        // A QSet has no stable order; sorting keeps the text the same for the same set of
        // processes.
        std::sort(pids.begin(), pids.end());
        QStringList names;
        for (qint64 p : pids)
            names << QString::number(p);
        return names.join(QStringLiteral(", ")) + QStringLiteral(" did not answer");
    }
    return {};
}

platform::AxResult BoundedAx::get(const platform::AxElement& e, const QString& name, double timeout)
{
    // A refused request looks like an unanswered one to the caller, but never goes out and is not
    // noted as silence.
    if (!budget_.mayAsk(e.pid))
        return {platform::AxError::cannotComplete, {}};
    platform::AxResult r = ax_.attribute(budget_.bounded(e, timeout), name);
    if (noteSilence_)
        budget_.answered(e.pid, r.error);
    return r;
}

platform::AxResult BoundedAx::hit(const platform::AxElement& app, platform::AxPoint p, double timeout)
{
    if (!budget_.mayAsk(app.pid))
        return {platform::AxError::cannotComplete, {}};
    platform::AxResult r = ax_.elementAtPosition(budget_.bounded(app, timeout), p);
    if (noteSilence_)
        budget_.answered(app.pid, r.error);
    return r;
}

QList<platform::AxNode> BoundedAx::snapshot(const platform::AxElement& root, const QStringList& attributes,
                                            int maxNodes, const platform::AxDescend& descend, double timeout)
{
    if (!budget_.mayAsk(root.pid))
        return {};
    const auto heard = [this, &root](const platform::AxNode& n) {
        if (noteSilence_)
            for (const platform::AxResult& v : n.values)
                budget_.answered(root.pid, v.error);
    };
    // Each node is heard before the descent is decided, so one unanswered attribute stops the walk
    // at that very node. Nodes heard again after the walk change nothing, as the silent processes
    // are a set.
    const QList<platform::AxNode> nodes
        = ax_.snapshot(budget_.bounded(root, timeout), attributes, maxNodes, [&](const platform::AxNode& n) {
              heard(n);
              return budget_.mayAsk(root.pid) && (!descend || descend(n));
          });
    // The nodes of the last level were never asked about their children.
    for (const platform::AxNode& n : nodes)
        heard(n);
    return nodes;
}

} // namespace Guide
