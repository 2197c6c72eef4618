#pragma once
// The bounds of one screen reading. Each request to another application already gives up after
// its own timeout, but a window of thousands of elements, or an app that answers slowly, would
// still add those up; so a reading also has one deadline for all of its requests, and an app
// that let a request go unanswered is not asked again in that reading. What was read by then is
// the reading. Thread-safe: the menu extras are read in parallel under one budget.
#include "platform/ax.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <functional>

namespace Guide {

class ReadBudget {
public:
    using Now = std::function<qint64()>;
    // A whole reading of the screen, menu extras included.
    static constexpr qint64 defaultAllowMs = 5000;

    ReadBudget(Now now, qint64 allowMs);
    // Over the process's monotonic clock.
    explicit ReadBudget(qint64 allowMs = defaultAllowMs);

    // The element with its timeout no longer than `seconds` nor than the time left.
    platform::AxElement bounded(platform::AxElement e, double seconds) const;
    // Whether a request to `pid` may still be made.
    bool mayAsk(qint64 pid) const;
    bool expired() const;
    // A request that came back: an app that did not answer is left alone from now on.
    void answered(qint64 pid, int error);

    qint64 elapsedMs() const;
    // Why the reading stopped early: "its deadline", "<pid> did not answer", or empty.
    QString cutShort() const;

private:
    Now now_;
    qint64 startMs_;
    qint64 allowMs_;
    mutable QMutex lock_;
    QSet<qint64> quiet_;
    mutable bool hitDeadline_ = false;
};

// The requests of a reading, each gated and bounded by the budget.
class BoundedAx {
public:
    // `noteSilence` false: a request that goes unanswered leaves the app askable, for reads where
    // most apps have nothing to answer (an app without an accessibility connection answers
    // "cannot complete" too).
    BoundedAx(platform::Accessibility& ax, ReadBudget& budget, bool noteSilence = true)
        : ax_(ax), budget_(budget), noteSilence_(noteSilence)
    {
    }
    platform::AxResult get(const platform::AxElement& e, const QString& name, double timeout);
    platform::AxResult hit(const platform::AxElement& app, platform::AxPoint p, double timeout);
    // The tree under `root` in one bulk read, its requests bounded as the others; it goes no
    // deeper once the budget is spent or the app did not answer.
    QList<platform::AxNode> snapshot(const platform::AxElement& root, const QStringList& attributes, int maxNodes,
                                     const platform::AxDescend& descend, double timeout);
    // Reads made through this, their requests sent together (see Accessibility::together).
    void together(const QList<std::function<void()>>& reads) { ax_.together(reads); }
    platform::Accessibility& ax() const { return ax_; }
    ReadBudget& budget() const { return budget_; }

private:
    platform::Accessibility& ax_;
    ReadBudget& budget_;
    bool noteSilence_;
};

} // namespace Guide
