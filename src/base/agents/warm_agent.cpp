/*
 * Keeps an engine process started ahead of time, so that a question can be written to its input
 * instead of waiting for a new start. prepare() starts it, its "ready" line allows run() to send
 * one JSON request, and a line ending in " working" brings the run id back to that request's
 * callback. start() tries this path first and otherwise launches cold with command-line arguments.
 * engines_ owns the processes, while current_ points at the one that may take a request; stop()
 * clears current_ but leaves the process in engines_, where it can finish its run.
 */
#include "base/agents/warm_agent.h"

#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/foundation/piped_process.h"
#include "base/foundation/private_temp.h"
#include "base/shell/engine_child.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace {

// A line that never ends is not the protocol's; past this much it is dropped.
constexpr qsizetype kLineLimit = 1 << 20;

// Made on first use, so a picker can be registered before the shared agent it belongs to exists.
QHash<QString, std::function<std::optional<QString>()>>& pickers()
{
    static QHash<QString, std::function<std::optional<QString>()>> map;
    return map;
}

// Keeps the clean-up routine to one registration, though two shared agents are made through the
// same function.
bool sharedMade = false;

} // namespace

// One engine process with what belongs to it alone: the output not yet ended by a line
// break and the request it took, until that request hears back.
struct WarmAgent::Engine {
    foundation::PipedProcess* process = nullptr;
    // Bytes, not text: a read may end in the middle of a UTF-8 character.
    QByteArray buffer;
    WarmAgent::Started started; // the request waiting for its run id
    QStringList temps;          // that request's picture and context
};

WarmAgent::WarmAgent(QString agent, Deps deps, QObject* parent)
    : QObject(parent), agent_(std::move(agent)), deps_(std::move(deps))
{
    Zephle::fillChildDeps(deps_);
    if (!deps_.picked)
        deps_.picked = [] { return std::optional<QString>(); };
    if (!deps_.coldLaunch)
        deps_.coldLaunch = [](const QStringList& args, const QStringList& temps, Started started) {
            AgentStore::shared().zephle(args, std::move(started), temps);
        };
    if (!deps_.readRun)
        deps_.readRun = [](const QString& who, const QString& id) { return RunState::read(who, id); };
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
}

// The engines share at most about half a second to end by themselves before they are stopped.
WarmAgent::~WarmAgent() { release(500); }

namespace {
WarmAgent* makeShared(const QString& agent)
{
    WarmAgent::Deps d;
    // The map is searched at each call, not once, so a picker set or replaced after the agent was
    // made takes effect at the next question.
    d.picked = [agent]() -> std::optional<QString> {
        const auto it = pickers().constFind(agent);
        if (it == pickers().constEnd() || !*it)
            return std::nullopt;
        return (*it)();
    };
    if (!sharedMade) {
        sharedMade = true;
        // Run while the application object goes away, whichever way the process ends.
        qAddPostRoutine(&WarmAgent::releaseShared);
    }
    return new WarmAgent(agent, std::move(d));
}
WarmAgent* enhanceInstance = nullptr;
WarmAgent* guideInstance = nullptr;
} // namespace

WarmAgent& WarmAgent::enhance()
{
    if (!enhanceInstance)
        enhanceInstance = makeShared(QStringLiteral("enhance"));
    return *enhanceInstance;
}

WarmAgent& WarmAgent::guide()
{
    if (!guideInstance)
        guideInstance = makeShared(QStringLiteral("guide"));
    return *guideInstance;
}

void WarmAgent::setPicker(const QString& agent, std::function<std::optional<QString>()> picked)
{
    pickers().insert(agent, std::move(picked));
}

void WarmAgent::releaseShared()
{
    // The processes are ended but the objects stay, so references handed out earlier remain valid.
    for (WarmAgent* w : {enhanceInstance, guideInstance}) {
        if (w)
            w->release();
    }
}

std::optional<QString> WarmAgent::picked() const { return deps_.picked(); }

bool WarmAgent::running() const { return current_ && current_->process->running(); }

qint64 WarmAgent::processId() const { return current_ ? current_->process->processId() : 0; }

// current_ is one of engines_ whenever it is set. With three engines held and one current this
// gives 2; after stop() it gives 3 until one of them ends.
int WarmAgent::lettingGo() const { return int(engines_.size()) - (current_ ? 1 : 0); }

void WarmAgent::prepare(const std::optional<QString>& resume)
{
    const std::optional<QString> pick = picked();
    // Session and model are fixed by the arguments at start, so an engine is kept only while both
    // still match and it has taken no request. One that is still starting is kept too.
    if (running() && !used_ && resume_ == resume && model_ == pick)
        return;
    // Comes before the root is looked up, so an engine for another session or model does not stay
    // current when no new one can start.
    stop();

    const std::optional<QString> root = deps_.root();
    if (!root)
        return;

    QStringList args{QStringLiteral("warm"), agent_};
    if (resume)
        args << QStringLiteral("--resume") << *resume;
    if (pick)
        args << QStringLiteral("--model") << *pick;

    auto engine = std::make_unique<Engine>();
    Engine* e = engine.get();
    auto* process = new foundation::PipedProcess(this);
    e->process = process;
    // The handlers look the pointer up in engines_ before using it, so a signal from an engine not
    // yet added or already forgotten does nothing.
    connect(process, &foundation::PipedProcess::output, this, [this, e] {
        if (Engine* live = find(e))
            readOutput(live);
    });
    connect(process, &foundation::PipedProcess::ended, this, [this, e] {
        if (Engine* live = find(e))
            ended(live);
    });
    if (!process->start({*root + QLatin1Char('/') + Zephle::cliFor(root), args, deps_.environment()})) {
        // The engine is not in engines_ yet: its own memory goes with the local unique_ptr, but
        // the process must be deleted here.
        process->disconnect(this);
        delete process;
        return;
    }
    // Must come before ended() below, which does nothing for an engine that find() does not know.
    engines_.push_back(std::move(engine));
    current_ = e;
    resume_ = resume;
    model_ = pick;
    ready_ = false;
    used_ = false;
    // An engine that ended at once may have done so before its end could be heard.
    if (!process->running())
        ended(e);
}

bool WarmAgent::run(const QString& text, const std::optional<QByteArray>& png, const std::optional<QString>& context,
                    const std::optional<QString>& resume, Started started)
{
    // Refusing leaves no trace, neither a file nor a written byte, so start() can still launch the
    // same question cold. The model is picked anew here, since the choice may have changed after
    // prepare().
    if (!running() || !ready_ || used_ || resume_ != resume || model_ != picked() || !current_->process->inputOpen())
        return false;

    QJsonObject request{{QStringLiteral("text"), text}};
    QStringList temps;
    const std::optional<QString> folder = deps_.tempFolder();
    if (png && folder) {
        if (const auto path
            = foundation::writePrivateTempFile(*folder, QStringLiteral("warm"), QStringLiteral("png"), *png)) {
            request.insert(QStringLiteral("image"), *path);
            temps << *path;
        }
    }
    if (context && folder) {
        if (const auto path = foundation::writePrivateTempFile(*folder, QStringLiteral("warm"), QStringLiteral("md"),
                                                               context->toUtf8())) {
            request.insert(QStringLiteral("context"), *path);
            temps << *path;
        }
    }
    // Compact JSON escapes line breaks inside strings, so the request is exactly one line: a text
    // of "a", a break and "b" travels as {"text":"a\nb"}. The break added at the end closes it.
    const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';

    // An engine takes one request. From here on run() refuses until prepare() has replaced the
    // engine.
    used_ = true;
    // The files are listed twice: the callback deletes them when the request hears back, and
    // release() deletes them when it never does.
    current_->temps = temps;
    current_->started = [this, temps, started = std::move(started)](std::optional<QString> id) {
        removeTemps(temps);
        if (started)
            started(std::move(id));
    };
    current_->process->write(line);
    deps_.log(QStringLiteral("warm ") + agent_ + QStringLiteral(": run started on the ready claude"));
    return true;
}

void WarmAgent::start(WarmAgent& warm, const QString& text, const std::optional<QByteArray>& png,
                      const std::optional<QString>& context, const std::optional<QString>& follow,
                      const std::optional<QString>& model, Started started)
{
    std::optional<QString> session;
    // run() compares sessions while the cold command line takes the run id, so the id is turned
    // into its session for the warm path only.
    if (follow) {
        if (const auto earlier = warm.deps_.readRun(warm.agent_, *follow))
            session = earlier->session;
    }

    // The feature hears back on a later turn of the loop, never inside this call or the
    // launcher's, and the log measures the time from here to the run id on both paths.
    const qint64 since = warm.deps_.clock->nowMs();
    // The wrapper holds these and not the agent, so it does not depend on the agent still being
    // there when a launcher answers late.
    foundation::Clock* clock = warm.deps_.clock;
    foundation::Scheduler* scheduler = warm.deps_.scheduler;
    const auto log = warm.deps_.log;
    const QString agent = warm.agent_;
    // The wrapper is copied for either path and again into the scheduled task; all copies share
    // this one callback.
    auto shared = std::make_shared<Started>(std::move(started));
    Started wrapper = [=](std::optional<QString> id) {
        scheduler->after(0, [=] {
            log(agent + QStringLiteral(": run started in ") + QString::number(clock->nowMs() - since)
                + QStringLiteral("ms"));
            if (*shared)
                (*shared)(id);
        });
    };

    // A model named by the caller skips the warm engine, which was started on the picked one. When
    // run() refuses, nothing has been sent, so the question is not asked twice.
    if (!model && warm.run(text, png, context, session, wrapper))
        return;

    QStringList args;
    // A follow-up to run "r7" with the text "why" gives the arguments follow, r7, why; a new
    // question names the agent in place of a run.
    if (follow)
        args << QStringLiteral("follow") << *follow << text;
    else
        args << QStringLiteral("run") << warm.agent_ << text;
    if (model)
        args << QStringLiteral("--model") << *model;
    else if (const auto pick = warm.picked())
        args << QStringLiteral("--model") << *pick;
    QStringList temps;
    const std::optional<QString> folder = warm.deps_.tempFolder();
    if (png && folder) {
        if (const auto path
            = foundation::writePrivateTempFile(*folder, QStringLiteral("shot"), QStringLiteral("png"), *png)) {
            args << QStringLiteral("--image") << *path;
            temps << *path;
        }
    }
    if (context && folder) {
        if (const auto path = foundation::writePrivateTempFile(*folder, QStringLiteral("context"), QStringLiteral("md"),
                                                               context->toUtf8())) {
            args << QStringLiteral("--context") << *path;
            temps << *path;
        }
    }
    // Unlike in run(), the wrapper does not delete the files here; their list goes to the
    // launcher.
    warm.deps_.coldLaunch(args, temps, wrapper);
}

void WarmAgent::stop()
{
    // Only closes the input and does not wait. The engine stays in engines_ with its signals
    // connected, so a request under way still gets its run id or hears of the end.
    if (current_)
        current_->process->closeInput();
    current_ = nullptr;
    ready_ = false;
    used_ = false;
}

void WarmAgent::readOutput(Engine* e)
{
    e->buffer += e->process->readOutput();
    qsizetype at = 0;
    for (;;) {
        const qsizetype nl = e->buffer.indexOf('\n', at);
        if (nl < 0)
            break;
        const QByteArray bytes = e->buffer.mid(at, nl - at);
        at = nl + 1;
        // Each line is decoded whole, so a character split between two reads is never lost.
        QStringDecoder decoder(QStringDecoder::Utf8);
        // A line that is not valid UTF-8 is skipped and reading goes on with the next one.
        const QString line = decoder(bytes);
        if (!decoder.hasError())
            take(e, line);
        // The request's callback may have let this process go and another one started.
        if (!find(e))
            return;
    }
    // If the buffer held "ready", a break and "ab", `at` is 6 here: six bytes go and "ab" waits
    // for the rest of its line.
    e->buffer.remove(0, at);
    // Only the unfinished rest is measured, so many complete lines arriving in one read do not
    // reach the limit.
    if (e->buffer.size() > kLineLimit)
        e->buffer.clear();
}

void WarmAgent::take(Engine* e, const QString& line)
{
    if (line == QLatin1String("ready")) {
        // Only the current process's readiness counts; one let go is no longer asked.
        if (e != current_)
            return;
        ready_ = true;
        deps_.log(QStringLiteral("warm ") + agent_ + QStringLiteral(": ready")
                  + (resume_ ? QStringLiteral(" (resuming)") : QString()));
        return;
    }
    // Without a waiting request the line is ignored, so a second such line does not call back
    // again. The callback is taken out before it runs because it may let this engine go, and
    // `temps` is emptied because the callback deletes those files itself.
    if (line.endsWith(QLatin1String(" working")) && e->started) {
        const Started started = std::move(e->started);
        e->started = nullptr;
        e->temps.clear();
        started(runIdOf(line));
    }
}

void WarmAgent::ended(Engine* e)
{
    // A line printed just before the end is still this process's.
    readOutput(e);
    // Reading the last lines can run a request's callback, and that may have released this engine.
    if (!find(e))
        return;
    // The end of an engine already let go must not clear a newer one that is current.
    if (e == current_) {
        current_ = nullptr;
        ready_ = false;
    }
    // Taken out before forget() frees the engine and called last, since the callback may prepare
    // or release this agent. A request still waiting here never got a run id and hears nullopt.
    const Started started = std::move(e->started);
    e->started = nullptr;
    e->temps.clear();
    forget(e);
    if (started)
        started(std::nullopt);
}

void WarmAgent::forget(Engine* e)
{
    const auto it = std::find_if(engines_.begin(), engines_.end(), [e](const auto& p) { return p.get() == e; });
    if (it == engines_.end())
        return;
    // Holds the engine until this function returns, though it has already left engines_ and find()
    // no longer gives it.
    std::unique_ptr<Engine> gone = std::move(*it);
    engines_.erase(it);
    gone->process->disconnect(this);
    // Deleted on a later turn: this may run inside the process's own signal.
    gone->process->deleteLater();
}

WarmAgent::Engine* WarmAgent::find(const Engine* e) const
{
    // Compares addresses and never looks behind `e`, so a pointer to an engine already freed may
    // be asked about.
    for (const auto& p : engines_) {
        if (p.get() == e)
            return p.get();
    }
    return nullptr;
}

void WarmAgent::release(int graceMs)
{
    current_ = nullptr;
    ready_ = false;
    used_ = false;
    if (engines_.empty())
        return;
    // Signals are cut first, so requests still waiting do not hear back and their files are
    // deleted below. Every input is closed before the first wait, so the engines wind down side by
    // side.
    for (const auto& e : engines_) {
        e->process->disconnect(this);
        e->process->closeInput();
    }
    // An engine with no request ends at end of input; one carrying a run gets its grace, all
    // of them together; one still running after it is stopped, so its run is marked.
    QDeadlineTimer deadline(graceMs);
    // The deadline is shared: with a grace of 500 ms, if the first engine takes 200, the second is
    // given at most 300.
    for (const auto& e : engines_)
        e->process->waitForEnd(int(deadline.remainingTime()));
    for (const auto& e : engines_)
        e->process->stop(0);
    for (const auto& e : engines_) {
        removeTemps(e->temps);
        delete e->process;
    }
    engines_.clear();
}

void WarmAgent::removeTemps(const QStringList& files) const
{
    if (files.isEmpty())
        return;
    const std::optional<QString> folder = deps_.tempFolder();
    if (!folder)
        return;
    // Links are resolved on both sides, so the folder matches by whichever path it was reached.
    // The result is empty for a folder that does not exist, and without the check for that below
    // two missing folders would count as the same.
    const QString own = QFileInfo(*folder).canonicalFilePath();
    for (const QString& file : files) {
        // Only our own temporaries are ever deleted.
        const QFileInfo info(file);
        if (!own.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == own)
            QFile::remove(info.absoluteFilePath());
    }
}

// "guide/r7 working" and "r7 working" both give "r7": the first word, then its last piece after a
// slash. A first word of slashes alone gives none.
std::optional<QString> WarmAgent::runIdOf(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const QStringList parts = words.first().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.last();
}
