/*
 * Walks sample tickets through five steps, with timed waits in place of real work. `pressMain`
 * chooses the action for the current step, and the methods that change state report it through
 * `changed`. `start` queues the picked tickets and sets off one chain of `work` calls per repo,
 * side by side; the chain that finds nothing queued or doing any more moves the run to the review
 * step. Waits go through `later`, which keeps their ids so that `reset` and the destructor can
 * cancel them.
 */
#include "base/checklist/workflow_mock.h"

#include "base/foundation/clock.h"

#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

struct WorkflowPlan {
    qint64 rank;
    const char* reason;
};

// Fixed answers for the six sample tickets. Tickets added by `nextMilestone` have ids from 101 up
// and get none, which `rank` handles separately.
std::optional<WorkflowPlan> workflowPlanFor(qint64 id)
{
    switch (id) {
    case 1:
        return WorkflowPlan{1, "Unblocks the demo"};
    case 3:
        return WorkflowPlan{2, "Needs 1; the demo itself"};
    case 5:
        return WorkflowPlan{3, "Small and safe"};
    case 2:
        return WorkflowPlan{4, "Nice to have for the demo"};
    case 6:
        return WorkflowPlan{5, "After the demo works"};
    case 4:
        return WorkflowPlan{6, "Can wait"};
    default:
        return std::nullopt;
    }
}

MockTicket workflowTicket(qint64 id, const char* repo, const char* title, const char* about, const char* estimate)
{
    MockTicket t;
    t.id = id;
    t.repo = QString::fromUtf8(repo);
    t.title = QString::fromUtf8(title);
    t.about = QString::fromUtf8(about);
    t.estimate = QString::fromUtf8(estimate);
    return t;
}

} // namespace

// The scheduler is not owned and must outlive this object, since the destructor still cancels
// through it.
WorkflowMock::WorkflowMock(foundation::Scheduler* scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler ? scheduler : &foundation::Scheduler::main()), tickets_(sample())
{
}

// Each pending wait holds `this`, so none may fire after the object is gone.
WorkflowMock::~WorkflowMock()
{
    for (const quint64 id : std::as_const(waits_))
        scheduler_->cancel(id);
}

const QStringList& WorkflowMock::steps()
{
    static const QStringList names{QStringLiteral("Draft"), QStringLiteral("Rank"), QStringLiteral("Pick"),
                                   QStringLiteral("Run"), QStringLiteral("Review")};
    return names;
}

// `repos` walks this list, and `start` works only what `repos` returns, so a ticket of a repo that
// is not named here would never be worked.
const QStringList& WorkflowMock::repoOrder()
{
    static const QStringList order{QStringLiteral("hobbet"), QStringLiteral("larchway"), QStringLiteral("pinwheel"),
                                   QStringLiteral("showroom")};
    return order;
}

Palette::Tone WorkflowMock::repoColor(const QString& repo)
{
    if (repo == QLatin1String("hobbet"))
        return Palette::blue();
    if (repo == QLatin1String("larchway"))
        return Palette::purple();
    if (repo == QLatin1String("pinwheel"))
        return Palette::green();
    if (repo == QLatin1String("showroom"))
        return Palette::teal();
    return Palette::gray();
}

QList<MockTicket> WorkflowMock::sample()
{
    return {
        workflowTicket(1, "pinwheel", "Quillo server", "Fixed commands and sensor reads on the board", "2h"),
        workflowTicket(2, "pinwheel", "Tramline location feed", "Phone location and motion to Hobbet", "1h"),
        workflowTicket(3, "hobbet", "Talk to Quillo", "A Hobbet agent that sends it commands", "1h"),
        workflowTicket(4, "hobbet", "Scheduled meetings", "Meetings in Calendar with a ping", "3h"),
        workflowTicket(5, "larchway", "Warden: signed claude", "Check the official claude binary before a run", "1h"),
        workflowTicket(6, "showroom", "Quillo demo page", "A short video and one paragraph", "2h")};
}

void WorkflowMock::setStep(int step)
{
    step_ = step;
    emit changed();
}

void WorkflowMock::setPaused(bool paused)
{
    paused_ = paused;
    emit changed();
}

void WorkflowMock::setAsking(std::optional<qint64> id)
{
    asking_ = id;
    emit changed();
}

void WorkflowMock::setQuestion(const QString& text)
{
    question_ = text;
    emit changed();
}

void WorkflowMock::togglePicked(qint64 id)
{
    const int at = indexOf(id);
    // An unknown id changes nothing and sends no signal.
    if (at < 0)
        return;
    tickets_[at].picked = !tickets_[at].picked;
    emit changed();
}

QStringList WorkflowMock::repos() const
{
    QStringList out;
    for (const QString& repo : repoOrder()) {
        if (std::any_of(tickets_.cbegin(), tickets_.cend(), [&](const MockTicket& t) { return t.repo == repo; }))
            out << repo;
    }
    return out;
}

QList<MockTicket> WorkflowMock::tickets(const QString& repo) const
{
    QList<MockTicket> out;
    for (const MockTicket& t : tickets_) {
        if (t.repo == repo)
            out << t;
    }
    // `rank` sets the rank of all tickets together and `nextMilestone` clears them together, so a
    // rank is not compared with another ticket's id. For pinwheel, tickets 1 and 2 sort by id at
    // first, then by their ranks 1 and 4.
    std::stable_sort(out.begin(), out.end(), [](const MockTicket& a, const MockTicket& b) {
        return a.rank.value_or(a.id) < b.rank.value_or(b.id);
    });
    return out;
}

QList<MockTicket> WorkflowMock::picked() const
{
    QList<MockTicket> out;
    for (const MockTicket& t : tickets_) {
        if (t.picked)
            out << t;
    }
    return out;
}

// Proposed and done tickets do not count, so this turns false once the last queued ticket is done.
bool WorkflowMock::running() const { return count(QStringLiteral("queued")) + count(QStringLiteral("doing")) > 0; }

int WorkflowMock::count(const QString& state) const
{
    return int(
        std::count_if(tickets_.cbegin(), tickets_.cend(), [&](const MockTicket& t) { return t.state == state; }));
}

QString WorkflowMock::hint() const
{
    switch (step_) {
    case 0:
        return QStringLiteral("The main session drafted %1 tickets from your talk.").arg(tickets_.size());
    case 1:
        return QStringLiteral("Rank asks the main session to order them, with a reason each.");
    case 2:
        return QStringLiteral("%1 picked. Tick or untick, or ask about one.").arg(picked().size());
    case 3:
        return QStringLiteral("Working: %1 done, %2 doing, %3 waiting.")
            .arg(count(QStringLiteral("done")))
            .arg(count(QStringLiteral("doing")))
            .arg(count(QStringLiteral("queued")));
    default:
        return QStringLiteral("Milestone %1: %2 done. %3 stay proposed for next time.")
            .arg(milestone_)
            .arg(count(QStringLiteral("done")))
            .arg(count(QStringLiteral("proposed")));
    }
}

QString WorkflowMock::mainLabel() const
{
    switch (step_) {
    case 0:
        return QStringLiteral("Next: Rank");
    case 1:
        return QStringLiteral("Rank");
    case 2:
        return QStringLiteral("\u25B6 Start %1").arg(picked().size());
    case 3:
        return paused_ ? QStringLiteral("\u25B6 Resume") : QStringLiteral("\u25A0 Pause");
    default:
        return QStringLiteral("Next milestone");
    }
}

// `thinking_` is set by both `rank` and `ask`, so a question under way also holds the button in
// step 1. Step 2 needs at least one picked ticket.
bool WorkflowMock::mainEnabled() const
{
    if (step_ == 1)
        return !thinking_;
    if (step_ == 2)
        return !picked().isEmpty();
    return true;
}

void WorkflowMock::pressMain()
{
    // Checked here as well, so a second press in step 1 cannot start another ranking while the
    // first still waits.
    if (!mainEnabled())
        return;
    switch (step_) {
    case 0:
        setStep(1);
        break;
    case 1:
        rank();
        break;
    case 2:
        start();
        break;
    case 3:
        setPaused(!paused_);
        break;
    default:
        nextMilestone();
        break;
    }
}

int WorkflowMock::indexOf(qint64 id) const
{
    for (int i = 0; i < tickets_.size(); ++i) {
        if (tickets_.at(i).id == id)
            return i;
    }
    return -1;
}

// Runs `fn` after the wait and keeps the wait's id in `waits_` until then. The id is known only
// once `after` returns, so the callback reads it from shared memory that is filled in by that
// time. This relies on `after` not running the callback before it returns.
void WorkflowMock::later(qint64 ms, std::function<void()> fn)
{
    auto id = std::make_shared<quint64>(0);
    *id = scheduler_->after(ms, [this, id, fn = std::move(fn)] {
        // Removed before `fn` runs, because this wait is over and `fn` may add a new one, as
        // `work` does.
        waits_.remove(*id);
        fn();
    });
    waits_.insert(*id);
}

// The tickets and the step change only when the wait ends; until then `thinking_` is the one
// visible sign.
void WorkflowMock::rank()
{
    thinking_ = true;
    emit changed();
    later(rankMs, [this] {
        for (MockTicket& t : tickets_) {
            const auto plan = workflowPlanFor(t.id);
            // A ticket without a plan lands behind the planned ranks 1 to 6: id 101 gets rank 151.
            t.rank = plan ? plan->rank : t.id + 50;
            t.reason
                = plan ? QString::fromUtf8(plan->reason) : QStringLiteral("New idea: not ranked against the plan yet");
            // Preselects ranks 1 to 3, which in the sample are tickets 1, 3 and 5. This overwrites
            // earlier ticks.
            t.picked = *t.rank < 4;
        }
        thinking_ = false;
        step_ = 2;
        emit changed();
    });
}

void WorkflowMock::ask(qint64 id, const QString& question)
{
    if (indexOf(id) < 0)
        return;
    thinking_ = true;
    emit changed();
    later(answerMs, [this, id, question] {
        // Looked up again after the wait, since `nextMilestone` may have removed the ticket or
        // shifted its index.
        const int at = indexOf(id);
        if (at >= 0)
            tickets_[at].answer
                = QStringLiteral("You asked: \u201C%1\u201D. My take: keep it in this milestone if the demo "
                                 "needs it; otherwise the next one.")
                      .arg(question);
        thinking_ = false;
        emit changed();
    });
}

void WorkflowMock::start()
{
    for (MockTicket& t : tickets_) {
        // Only proposed tickets are queued, so one that is already doing or done does not run
        // twice.
        if (t.picked && t.state == QLatin1String("proposed"))
            t.state = QStringLiteral("queued");
    }
    paused_ = false;
    step_ = 3;
    emit changed();
    // Comes last, because `work` reads the step and the states of all tickets. With everything
    // queued beforehand, a repo with nothing picked returns at once without ending the run for the
    // others.
    for (const QString& repo : repos())
        work(repo);
}

// Takes the repo's first queued ticket by rank, marks it doing and, when its wait ends, marks it
// done and calls itself for the next. That keeps one ticket at a time per chain.
void WorkflowMock::work(const QString& repo)
{
    const QList<MockTicket> mine = tickets(repo);
    const auto next = std::find_if(mine.cbegin(), mine.cend(),
                                   [](const MockTicket& t) { return t.state == QLatin1String("queued"); });
    if (next == mine.cend()) {
        // Other repos may still be at work, so only the chain that finds nothing running anywhere
        // ends the run. The step check leaves the view alone if it has moved elsewhere.
        if (!running() && step_ == 3) {
            step_ = 4;
            emit changed();
        }
        return;
    }
    // A pause holds back the next ticket only; one already doing still finishes. The chain looks
    // again every `pausePollMs` until the pause is lifted.
    if (paused_) {
        later(pausePollMs, [this, repo] { work(repo); });
        return;
    }
    const qint64 id = next->id;
    // `mine` is a copy, so the change has to go through `tickets_`.
    tickets_[indexOf(id)].state = QStringLiteral("doing");
    emit changed();
    later(workMs, [this, id, repo] {
        const int at = indexOf(id);
        if (at < 0)
            return;
        tickets_[at].state = QStringLiteral("done");
        // The made-up proof is "mock-" and the first seven hex digits of a fresh UUID.
        tickets_[at].proof
            = QStringLiteral("mock-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(7).toLower();
        emit changed();
        work(repo);
    });
}

// Drops the done tickets and carries the others over without tick, rank, reason or answer, so they
// are ranked afresh beside two new ideas.
void WorkflowMock::nextMilestone()
{
    tickets_.removeIf([](const MockTicket& t) { return t.state == QLatin1String("done"); });
    for (MockTicket& t : tickets_) {
        t.picked = false;
        t.rank.reset();
        t.reason.reset();
        t.answer.reset();
    }
    // Counting starts above the sample's ids: the first call gives 101 and 102, the next 103 and
    // 104.
    tickets_ << workflowTicket(++nextID_, "showroom", "Pricing page", "Free core, paid packs", "2h");
    tickets_ << workflowTicket(++nextID_, "larchway", "Open-source it", "Publish under corvane", "3h");
    ++milestone_;
    step_ = 0;
    emit changed();
}

void WorkflowMock::reset()
{
    // The waits of the run before end here: none of them wakes into the fresh run.
    for (const quint64 id : std::as_const(waits_))
        scheduler_->cancel(id);
    waits_.clear();
    // The sample brings ids 1 to 6 back, so a leftover wait would find its id again in the fresh
    // list; the cancelling has to come first.
    tickets_ = sample();
    step_ = 0;
    milestone_ = 1;
    paused_ = false;
    thinking_ = false;
    emit changed();
}
