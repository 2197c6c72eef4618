/*
 * Walks the live guide through one scripted session as a chain of waits on the main loop: look at
 * the app, cross steps off, ask a question, report the answer, take the pictures. Each stage is
 * started by the wait before it. One AskRun, held by shared_ptr in the callbacks, carries what the
 * stages share, while the guide's state stays with the driver and is read again at each poll. Once
 * that run exists, the ways out go through AskRun::end.
 */
#include "base/guide/checks/ask_check.h"

#include "base/foundation/clock.h"
#include "base/guide/guide_driver.h"
#include "base/guide/guide_screen.h"
#include "base/guide/guide_state.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <memory>

namespace Guide {

namespace {

using Phase = GuideState::Phase;

// What the check carries from one wait to the next.
struct AskRun {
    AskCheck::Deps deps;
    QString question;
    QString out;
    qint64 askedMs = 0;

    void print(const QStringList& lines) const
    {
        for (const QString& line : lines)
            deps.print(line);
    }
    GuideState& state() const { return *deps.driver->state(); }
    // The guide is closed first, because deps.exit ends the process and nothing after it can be
    // counted on to run.
    void end(int status) const
    {
        deps.close();
        deps.exit(status);
    }
};

// The first running app with the bundle id other than this process; a second copy of this
// application counts.
std::optional<platform::RunningApp> askCheckApp(const platform::Workspace& workspace, const QString& bundle)
{
    const std::optional<platform::RunningApp> self = workspace.self();
    const qint64 selfPid = self ? self->pid : QCoreApplication::applicationPid();
    for (const platform::RunningApp& a : workspace.runningApps(bundle))
        if (a.pid != selfPid)
            return a;
    return std::nullopt;
}

// A look still streaming may yet add steps, so showing alone is not enough. Failed and done count
// too, so a look that brings no steps is reported at once instead of after the whole cap.
bool askCheckLookOver(const GuideState& s)
{
    return (s.phase == Phase::showing && !s.streaming) || s.phase == Phase::failed || s.phase == Phase::done;
}

void askCheckPictures(const std::shared_ptr<AskRun>& run)
{
    GuideState& s = run->state();
    s.publish(&GuideState::moreOpen, true);
    // One failed picture decides the status but does not stop the loop, so the dark one is still
    // tried when the light one fails.
    bool written = true;
    for (const auto& [scheme, name] : {std::pair{Palette::Scheme::light, QStringLiteral("light")},
                                       std::pair{Palette::Scheme::dark, QStringLiteral("dark")}}) {
        const QString path = run->out + u'-' + name + QStringLiteral(".png");
        // A picture that is missing is a check that did not do its work.
        if (!run->deps.picture || !run->deps.picture(s, scheme, AskCheck::settleMs, path)) {
            run->deps.print(QStringLiteral("FAIL could not write ") + path);
            written = false;
        }
    }
    run->end(written ? 0 : 1);
}

void askCheckAnswered(const std::shared_ptr<AskRun>& run)
{
    // The answer is noticed only at the next poll, so the figure can run over by about one tick,
    // 0.1 s.
    const double seconds = double(run->deps.clock->nowMs() - run->askedMs) / 1000.0;
    run->deps.print(QString::asprintf("answered in %.1f s", seconds));
    run->print(AskCheck::report(QStringLiteral("after: ") + run->question, run->state()));
    askCheckPictures(run);
}

void askCheckLooked(const std::shared_ptr<AskRun>& run, qint64 done)
{
    GuideState& s = run->state();
    // The wait also ends at its cap, so a look that has not reached showing by then leaves here
    // too, with whatever the guide says at that moment.
    if (s.phase != Phase::showing) {
        run->deps.print(QStringLiteral("no steps: ") + s.say);
        run->end(1);
        return;
    }
    // Bounded both ways: with 3 steps, a `done` of 5 crosses off all three and 0 crosses off none.
    // The field is set directly, so changed() has to be emitted by hand.
    for (qsizetype i = 0; i < s.steps.size() && i < done; ++i) {
        s.steps[i].done = true;
        emit s.changed();
    }
    run->print(
        AskCheck::report(QStringLiteral("steps (first ") + QString::number(done) + QStringLiteral(" crossed off)"), s));

    run->askedMs = run->deps.clock->nowMs();
    // tell() is handed no text, so the question must be in the state before the call. The wait
    // below polls at once and relies on `answering` being set by the time tell() returns.
    s.more = run->question;
    run->deps.driver->tell();
    AskCheck::wait(
        *run->deps.scheduler, *run->deps.clock, [run] { return !run->state().answering; }, run->deps.capMs,
        [run] { askCheckAnswered(run); });
}

} // namespace

// The scheduled callback holds the shared_ptr to its own Poll, which keeps it alive between ticks
// and lets it go once `then` has run. The scheduler and the clock are held by reference and must
// outlive the wait. If `holds` is true at the start, `then` runs before this returns.
void AskCheck::wait(foundation::Scheduler& scheduler, foundation::Clock& clock, std::function<bool()> holds,
                    qint64 capMs, std::function<void()> then)
{
    struct Poll {
        foundation::Scheduler& scheduler;
        foundation::Clock& clock;
        std::function<bool()> holds;
        qint64 capMs;
        std::function<void()> then;
        qint64 startMs;
        void tick(const std::shared_ptr<Poll>& self)
        {
            if (holds() || clock.nowMs() - startMs > capMs) {
                then();
                return;
            }
            scheduler.after(tickMs, [self] { self->tick(self); });
        }
    };
    auto poll = std::make_shared<Poll>(Poll{scheduler, clock, std::move(holds), capMs, std::move(then), clock.nowMs()});
    poll->tick(poll);
}

QStringList AskCheck::report(const QString& title, const GuideState& state)
{
    QStringList lines{QStringLiteral("== ") + title};
    for (const GuideStep& step : state.steps) {
        // A crossed-off step 2 without a target reads "  2. [done] Click Save (no ring)".
        lines << QStringLiteral("  ") + QString::number(step.id) + QStringLiteral(". ")
                     + (step.done ? QStringLiteral("[done] ") : QString()) + step.say
                     + (step.target ? QString() : QStringLiteral(" (no ring)"));
        if (step.note)
            lines << QStringLiteral("     \u21B3 ") + *step.note;
    }
    if (state.answer)
        lines << QStringLiteral("  ? ") + *state.answer;
    if (!state.after.isEmpty())
        lines << QStringLiteral("  then: ") + state.after;
    return lines;
}

void AskCheck::run(const QString& bundle, const QString& goal, const QString& question, const QString& out, qint64 done,
                   Deps deps)
{
    const std::optional<platform::RunningApp> app = askCheckApp(*deps.workspace, bundle);
    if (!app) {
        deps.print(QStringLiteral("not running: ") + bundle);
        deps.exit(1);
        return;
    }
    // `deps` is moved from here on; later code must go through run->deps.
    auto run = std::make_shared<AskRun>(AskRun{std::move(deps), question, out});
    run->deps.screen->setTarget(*app);
    // The session stays as it is; only its goal is given.
    run->state().goal = goal;
    run->deps.driver->look(true, std::nullopt, false);
    AskCheck::wait(
        *run->deps.scheduler, *run->deps.clock, [run] { return askCheckLookOver(run->state()); }, run->deps.capMs,
        [run, done] { askCheckLooked(run, done); });
}

} // namespace Guide
