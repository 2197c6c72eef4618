#include "base/agents/agent_store.h"

#include "base/agents/claude_locator.h"
#include "base/agents/schedule_time.h"
#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/zephle.h"
#include "platform/desktop.h"
#include "platform/folder_watch.h"
#include "platform/processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

// The reader serves one read at a time, on whichever thread; reads are numbered under its lock,
// so the order they were made in is the order they may be published in.
struct AgentStore::ReadSlot {
    explicit ReadSlot(AgentFolderReader::Deps d) : reader(std::move(d)) {}
    QMutex mutex;
    AgentFolderReader reader;
    quint64 reads = 0;
    // The store has gone or the application quits: a read not yet begun does nothing, one under
    // way stops at the next agent.
    std::atomic<bool> quit{false};
};

// ---------------------------------------------------------------------------------------------
// Creation

AgentStore::AgentStore(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.featureOn)
        deps_.featureOn = [](Feature f) { return Features::on(f); };
    if (!deps_.personaName)
        deps_.personaName = [] { return Marlo::name(); };
    if (!deps_.log)
        deps_.log = [](const QString& text) { Log::line(text); };
    if (!deps_.findClaude)
        deps_.findClaude = [] { return ClaudeLocator::find(); };
    if (!deps_.probe)
        // Asked through the installed desktop at each call, so a desktop installed later is the
        // one that answers.
        deps_.probe = [](qint64 pid) { return platform::Desktop::current().processes().probe(pid); };
    if (!deps_.engineRoot)
        deps_.engineRoot = [] { return std::optional<QString>(); };

    root_ = deps_.engineRoot();

    AgentFolderReader::Deps r;
    r.home = deps_.home;
    r.modeFile = deps_.modeFile;
    r.clock = deps_.clock;
    r.probe = deps_.probe;
    r.staleWorkingMs = deps_.staleWorkingMs;
    r.racyWindowMs = deps_.racyWindowMs;
    slot_ = std::make_shared<ReadSlot>(std::move(r));

    if (deps_.readFirstOffThread) {
        // The first read looks at every run folder once (a second or two on a big home): a
        // worker does it, and the GUI thread only publishes what it found.
        firstRead_ = new QFutureWatcher<StoreSnapshot>(this);
        connect(firstRead_, &QFutureWatcherBase::finished, this, &AgentStore::firstReadLanded);
        firstRead_->setFuture(QtConcurrent::run([slot = slot_.get(), root = deps_.engineRoot(), stop = &stop_] {
            QMutexLocker lock(&slot->mutex);
            ++slot->reads;
            return slot->reader.read(root, stop);
        }));
    } else {
        refresh();
    }

    startPolling();
    scheduler_ = deps_.scheduler->every(60'000, [this] {
        if (deps_.scheduleTick)
            deps_.scheduleTick(*this);
    });
}

void AgentStore::startPolling()
{
    if (timer_)
        return;
    // The timer waits for the first read rather than overtaking it.
    timer_ = deps_.scheduler->every(refreshIntervalMs(deps_.flavor), [this] {
        if (!firstRead_)
            refreshSoon();
    });
}

void AgentStore::follow(const StoreSnapshot& read)
{
    if (!deps_.watchFolders)
        return;
    if (!watch_) {
        watch_ = new platform::FolderWatch(30, this);
        connect(watch_, &platform::FolderWatch::changed, this, [this] {
            if (!firstRead_)
                refreshSoon();
        });
    }
    bool added = false;
    const bool heard = watch_->watch(read.folders, read.files, &added);
    // What changed in a folder before its watch began is seen by one more read.
    if (added)
        QMetaObject::invokeMethod(
            this, [this] { refreshSoon(); }, Qt::QueuedConnection);
    if (heard && read.settled) {
        deps_.scheduler->cancel(timer_);
        timer_ = 0;
    } else {
        startPolling();
    }
}

AgentStore::~AgentStore()
{
    settle(); // the worker reads through this store's reader
    // A read of refreshSoon() still on its worker ends before the reader's surroundings go; one
    // not begun yet finds the slot closed.
    slot_->quit = true;
    {
        QMutexLocker lock(&slot_->mutex);
    }
    deps_.scheduler->cancel(timer_);
    deps_.scheduler->cancel(scheduler_);
}

AgentStore& AgentStore::shared() { return made(false); }

AgentStore& AgentStore::startShared() { return made(true); }

AgentStore& AgentStore::made(bool offThread)
{
    // Made once and never released: the timers and the launcher's callbacks outlive any
    // caller's scope.
    static AgentStore* store = [offThread] {
        Deps d = wired::make<Deps>("AgentStore::Deps");
        d.readFirstOffThread = offThread;
        auto* made = new AgentStore(std::move(d));
        // Quitting does not wait for a first read still under way.
        if (auto* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, made, &AgentStore::stopReading);
        return made;
    }();
    return *store;
}

QString AgentStore::home()
{
    static const QString h = Zephle::home() + "/agents";
    return h;
}

QString AgentStore::modeFile()
{
    static const QString f = Zephle::read(QStringLiteral("mode"));
    return f;
}

QDateTime AgentStore::distantPast() { return ScheduleTime::distantPast(); }

qint64 AgentStore::refreshIntervalMs(Flavor flavor) { return editionOffers(flavor, Feature::chat) ? 1500 : 10'000; }

const std::optional<QString>& AgentStore::claudePath()
{
    // A found path is kept while it is still there; none is searched for again at the next
    // launch that needs it, so installing claude and trying again works without a restart.
    if (claudePath_ && *claudePath_ && !QFileInfo(**claudePath_).isExecutable())
        claudePath_.reset();
    if (!claudePath_ || !*claudePath_)
        claudePath_ = deps_.findClaude();
    return *claudePath_;
}

void AgentStore::zephle(const QStringList& args, Started started, const QStringList& tempFiles)
{
    if (!deps_.launcher) {
        deps_.log(QStringLiteral("helper failed to start: no engine launcher"));
        // Nothing will run: the files handed over go now, and whoever waits hears so.
        for (const QString& f : tempFiles)
            QFile::remove(f);
        if (started)
            started(std::nullopt);
        return;
    }
    // The launcher refuses by itself when no engine root is known, so nothing is run from
    // the folder the app happened to be started in.
    deps_.launcher->launch(args, tempFiles, std::move(started));
}

void AgentStore::forgetRun(const QString& runDir)
{
    settle();
    QMutexLocker lock(&slot_->mutex);
    slot_->reader.forgetRun(runDir);
}

// ---------------------------------------------------------------------------------------------
// Publishing

void AgentStore::publishMode(const std::optional<QString>& mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged();
    emit changed();
}

void AgentStore::setPendingImage(const std::optional<PendingImage>& image)
{
    if (image == pendingImage_)
        return;
    pendingImage_ = image;
    emit pendingImageChanged();
    emit changed();
}

void AgentStore::raiseNewChatRequest()
{
    ++newChatRequest_;
    emit newChatRequestChanged();
    emit changed();
}

void AgentStore::setPlugins(const QList<Plugin>& plugins)
{
    if (plugins == plugins_)
        return;
    plugins_ = plugins;
    emit pluginsChanged();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Refresh

void AgentStore::refresh()
{
    settle();
    StoreSnapshot read;
    quint64 n = 0;
    {
        QMutexLocker lock(&slot_->mutex); // waits for a read of refreshSoon() under way
        read = slot_->reader.read(deps_.engineRoot());
        n = ++slot_->reads;
    }
    publishRead(std::move(read), n);
}

void AgentStore::refreshSoon()
{
    if (!deps_.offload) {
        refresh();
        return;
    }
    if (firstRead_ || reading_) {
        again_ = true; // read once more when the one under way has landed
        return;
    }
    reading_ = true;
    struct Landed {
        StoreSnapshot read;
        quint64 n = 0;
    };
    auto landed = std::make_shared<Landed>();
    deps_.offload(
        this,
        [slot = slot_, root = deps_.engineRoot(), landed] {
            QMutexLocker lock(&slot->mutex);
            if (slot->quit) {
                landed->read.complete = false;
                return;
            }
            landed->read = slot->reader.read(root, &slot->quit);
            landed->n = ++slot->reads;
        },
        [this, landed] {
            reading_ = false;
            if (landed->read.complete)
                publishRead(std::move(landed->read), landed->n);
            if (std::exchange(again_, false))
                refreshSoon();
        });
}

void AgentStore::publishRead(StoreSnapshot read, quint64 n)
{
    if (n <= published_)
        return; // a newer read is out already
    published_ = n;
    follow(read);
    publish(std::move(read));
}

void AgentStore::settle()
{
    if (!firstRead_)
        return;
    // Whatever the worker has not read yet, the read that follows does: it is told to stop
    // and its result is dropped.
    stop_ = true;
    firstRead_->disconnect(this);
    firstRead_->waitForFinished();
    delete firstRead_;
    firstRead_ = nullptr;
}

void AgentStore::stopReading()
{
    stop_ = true;
    slot_->quit = true;
}

void AgentStore::whenLoaded(QObject* context, std::function<void()> done)
{
    if (!done)
        return;
    Waiter w{context, context != nullptr, std::move(done)};
    if (loaded_)
        callLater(std::move(w));
    else
        waiters_.append(std::move(w));
}

void AgentStore::callLater(Waiter w)
{
    QMetaObject::invokeMethod(
        this,
        [w = std::move(w)] {
            if (!w.bound || w.context)
                w.done();
        },
        Qt::QueuedConnection);
}

void AgentStore::firstReadLanded()
{
    StoreSnapshot snapshot = firstRead_->future().takeResult();
    firstRead_->deleteLater();
    firstRead_ = nullptr;
    // A read told to stop is the application quitting: nothing is published. Nothing else read
    // while it ran, so it is the newest read.
    if (snapshot.complete)
        publishRead(std::move(snapshot), slot_->reads);
    if (std::exchange(again_, false))
        refreshSoon();
}

void AgentStore::publish(StoreSnapshot read)
{
    for (const QString& line : std::as_const(read.logs))
        deps_.log(line);
    QList<Agent>& listed = read.listed;

    bool any = false;
    if (read.archived != archived_) {
        archived_ = std::move(read.archived);
        emit archivedChanged();
        any = true;
    }
    if (read.hidden != tileless_) {
        tileless_ = read.hidden;
        emit tilelessChanged();
        any = true;
    }
    if (read.mode != mode_) {
        mode_ = read.mode;
        emit modeChanged();
        any = true;
    }

    QList<Agent> withMission;
    for (const Agent& a : std::as_const(listed))
        if (a.mission)
            withMission.append(a);
    if (withMission != allMissions_) {
        allMissions_ = withMission;
        emit allMissionsChanged();
        any = true;
    }

    if (!deps_.featureOn(Feature::missions))
        listed.removeIf([](const Agent& a) { return a.mission.has_value(); });
    if (listed != agents_) {
        agents_ = listed;
        emit agentsChanged();
        any = true;
    }

    if (read.runs != runs_) {
        const QMap<QString, QList<Run>> previous = runs_;
        runs_ = std::move(read.runs);
        emit runsChanged();
        any = true;
        handOn(previous, read.hidden);
    }
    if (any) {
        unreadList_.reset();
        emit changed();
    }

    if (!loaded_) {
        loaded_ = true;
        for (Waiter& w : waiters_)
            callLater(std::move(w));
        waiters_.clear();
    }
}

void AgentStore::publishRuns(QMap<QString, QList<Run>> runs, const QSet<QString>& nowSeen, const QSet<QString>& seenIn)
{
    if (runs == runs_)
        return;
    const QMap<QString, QList<Run>> previous = runs_;
    runs_ = std::move(runs);
    // Marked seen, a run leaves the unread list and nothing else in it moves: twelve thousand
    // unread runs are a few milliseconds to gather and order again.
    if (unreadList_ && !nowSeen.isEmpty())
        unreadList_->list.removeIf(
            [&](const Unread& u) { return seenIn.contains(u.agent) && nowSeen.contains(u.run.dir); });
    else
        unreadList_.reset();
    emit runsChanged();
    handOn(previous, tileless_);
    emit changed();
}

void AgentStore::handOn(const QMap<QString, QList<Run>>& previous, const QSet<QString>& hidden)
{
    if (std::all_of(previous.begin(), previous.end(), [](const QList<Run>& l) { return l.isEmpty(); }))
        return; // nothing was published before: nothing can have been seen working
    QList<Ended> ended;
    for (auto it = runs_.constBegin(); it != runs_.constEnd(); ++it) {
        if (hidden.contains(it.key()))
            continue;
        const auto before = previous.constFind(it.key());
        if (before == previous.constEnd() || before->isEmpty())
            continue;
        // An unchanged list has no run that changed its status.
        if (before->constBegin() == it->constBegin())
            continue;
        // The agent's own earlier list decides: run ids are unique across agents, and where
        // two agents' runs started in the same second each keeps its own history.
        QHash<QString, const Run*> was;
        for (const Run& r : *before)
            was.insert(r.id, &r);
        for (const Run& r : *it) {
            if (r.status == Run::working)
                continue;
            const Run* p = was.value(r.id);
            if (p && p->status == Run::working)
                ended.append({it.key(), r});
        }
    }
    if (ended.isEmpty())
        return;

    if (deps_.speaker && deps_.speaker->autoSpeak()) {
        // Of the answers that ended together, the newest is the one the user is waiting for.
        const Ended* pick = nullptr;
        for (const Ended& e : std::as_const(ended)) {
            const Run& r = e.run;
            if (r.status != QLatin1String("done") || r.isReport())
                continue;
            if (r.kind && (*r.kind == QLatin1String("voice") || *r.kind == QLatin1String("telegram")))
                continue;
            if (deps_.reporter && deps_.reporter->awaits(r.id))
                continue;
            if (!pick || r.id > pick->run.id)
                pick = &e;
        }
        if (pick)
            if (const auto text = pick->run.result())
                deps_.speaker->speak(*text, pick->run.id);
    }
    if (deps_.reporter)
        deps_.reporter->runsEnded(ended);
}
