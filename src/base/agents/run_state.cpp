/*
 * Reads one run's folder into a RunState, waits for a run to end, and turns a failed run into a
 * sentence for the user. The readers narrow down in steps: read adds the data home, readIn vets
 * the names and builds the path, and readFolder does the reading. A watch calls readIn again on
 * each look, so between looks it holds no run state, only its inputs, start time and callback.
 */
#include "base/agents/run_state.h"

#include "base/agents/run.h"
#include "base/foundation/clock.h"
#include "base/foundation/graphemes.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

#include <memory>

namespace {

// One path component that stays inside its folder.
bool plainName(const QString& name)
{
    // Only the whole names "." and ".." are refused, so "v1..2" passes: with no slash in it, it
    // can't climb out of its folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\0');
}

struct Watch {
    RunState::Deps deps;
    QString agent;
    QString id;
    qint64 startMs = 0;
    RunState::Done done;
};

void check(const std::shared_ptr<Watch>& w)
{
    const std::optional<RunState> state = RunState::readIn(w->deps.home, w->agent, w->id);
    if (state && state->status != QLatin1String("working")) {
        // Moving the callback into a local releases what it captured when this call returns, not
        // when the last reference to the watch goes.
        const RunState::Done done = std::move(w->done);
        done(*state);
        return;
    }
    // The folder is read before the time is tested, so a run that ended late still delivers its
    // own state. At exactly 300,000 ms another look is scheduled; at 300,001 the watch gives up.
    if (w->deps.clock->nowMs() - w->startMs > RunState::giveUpMs) {
        const RunState::Done done = std::move(w->done);
        done(RunState::timedOut());
        return;
    }
    // The captured pointer is what keeps the watch alive between looks.
    w->deps.scheduler->after(RunState::pollMs, [w] { check(w); });
}

} // namespace

std::optional<RunState> RunState::read(const QString& agent, const QString& id)
{
    return readIn(Zephle::home(), agent, id);
}

std::optional<RunState> RunState::readIn(const QString& home, const QString& agent, const QString& id)
{
    // The id comes from the engine's output; it names one folder under the agent's runs.
    if (!plainName(agent) || !plainName(id))
        return std::nullopt;
    return readFolder(home + QStringLiteral("/agents/") + agent + QStringLiteral("/runs/") + id);
}

std::optional<RunState> RunState::readFolder(const QString& dir)
{
    // Status alone decides whether there is a state; the other fields may each be absent.
    const std::optional<QString> status = Run::attribute(dir, QStringLiteral("status"));
    if (!status)
        return std::nullopt;
    RunState s;
    s.status = *status;
    if (const auto result = Run::shownText(dir + QStringLiteral("/result.md")))
        s.result = result->trimmed();
    Run run;
    run.dir = dir;
    s.error = run.errorText();
    s.session = Run::attribute(dir, QStringLiteral("session_id"));
    s.errorKind = Run::attribute(dir, QStringLiteral("error_kind"));
    return s;
}

void RunState::watch(const QString& agent, const QString& id, Done done) { watch(Deps{}, agent, id, std::move(done)); }

void RunState::watch(const Deps& deps, const QString& agent, const QString& id, Done done)
{
    // Defaults go into the watch's own copy of the deps. A clock or scheduler passed in is held by
    // raw pointer, so it must outlive the watch.
    auto w = std::make_shared<Watch>();
    w->deps = deps;
    if (w->deps.home.isEmpty())
        w->deps.home = Zephle::home();
    if (!w->deps.clock)
        w->deps.clock = &foundation::Clock::system();
    if (!w->deps.scheduler)
        w->deps.scheduler = &foundation::Scheduler::main();
    w->agent = agent;
    w->id = id;
    w->startMs = w->deps.clock->nowMs();
    w->done = std::move(done);
    check(w);
}

RunState RunState::timedOut()
{
    RunState s;
    s.status = QStringLiteral("error");
    s.error = timeoutText;
    return s;
}

std::optional<QString> RunState::plainProblem() const
{
    return plainProblem([](const QString& line) { Log::line(line); });
}

std::optional<QString> RunState::plainProblem(const std::function<void(const QString&)>& log) const
{
    if (status == QLatin1String("done"))
        return std::nullopt;
    if (error)
        log(QStringLiteral("run problem (") + errorKind.value_or(QStringLiteral("-")) + QStringLiteral("): ")
            + foundation::graphemePrefix(*error, 300));
    // A known kind gives its sentence even without error text. A timed-out state has error text
    // but no kind, so it falls through to the general sentence.
    const QString kind = errorKind.value_or(QString());
    if (kind == QLatin1String("authentication_failed"))
        return QStringLiteral("Your Claude Code isn't logged in. Open Claude Code, log in, then try again.");
    if (kind == QLatin1String("rate_limit"))
        return QStringLiteral("Your Claude plan's limit is reached for now. Try again later.");
    if (kind == QLatin1String("model_not_found"))
        return QStringLiteral(
            "Your Claude Code can't run that model. Update Claude Code, or pick another in Settings › Magic.");
    if (error)
        return QStringLiteral("Claude Code stopped with an error. Try again; if it keeps happening, "
                              "Settings › General › Show log in the file manager has the details.");
    return std::nullopt;
}
