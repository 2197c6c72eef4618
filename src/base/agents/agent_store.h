#pragma once
// The agents feature's single store: the agent folders on disk turned into published state
// (the agents with their missions, the archived missions, the hidden agents' names, every
// agent's runs and the interaction mode). It publishes a value only when it changed, and on the
// read that sees runs end it hands them on: to the Telegram bridge, and one eligible answer to
// be spoken.
//
// The shared store follows the agent folders (inotify, `watchFolders`) and reads again when they
// tell of a change and after every engine launch; the interval's reads go on only while a run
// works or while the folders cannot all be watched. Each read takes only what changed on disk:
// folder listings and agent files are checked by their stat signature, finished runs are read
// once and kept, and only runs still working (and folders not yet filled) are read again. The
// shared store does those reads on a worker; the GUI thread only publishes them.
//
// The engine work over the store (questions, chats, meetings, drafts, plug-ins) is AgentEngine's.
#include "base/agents/agent.h"
#include "base/agents/agent_folder_reader.h"
#include "base/agents/conversation.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/mission.h"
#include "base/agents/run.h"
#include "base/agents/store_records.h"
#include "base/foundation/offload.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

template <typename T> class QFutureWatcher;

namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation
namespace platform {
class FolderWatch;
} // namespace platform

class AgentStore : public QObject {
    Q_OBJECT
public:
    using Started = Launcher::Started;

    // Where finished runs go. The speech and Telegram subsystems implement these; a store
    // without them hands nothing on.
    using Ended = agentstore::Ended;
    class Speaker {
    public:
        virtual ~Speaker() = default;
        // Whether finished answers are read aloud by themselves.
        virtual bool autoSpeak() const = 0;
        virtual void speak(const QString& text, const QString& runId) = 0;
    };
    class Reporter {
    public:
        virtual ~Reporter() = default;
        // Whether the bridge waits for this run's answer itself (it then replies in its chat).
        virtual bool awaits(const QString& runId) const = 0;
        // All runs that ended in one refresh, once each.
        virtual void runsEnded(const QList<Ended>& ended) = 0;
    };

    using ProcessInfo = agentstore::ProcessInfo;

    struct Deps {
        QString home;                                       // the agents folder
        std::function<std::optional<QString>()> engineRoot; // asked afresh on each refresh
        QString modeFile;
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        Launcher* launcher = nullptr;
        Speaker* speaker = nullptr;
        Reporter* reporter = nullptr;
        Flavor flavor;                                      // decides the refresh interval
        std::function<bool(Feature)> featureOn;             // Features::on when unset
        std::function<QString()> personaName;               // Marlo::name when unset
        std::function<void(const QString&)> log;            // Log::line when unset
        std::function<std::optional<QString>()> findClaude; // ClaudeLocator::find when unset
        // Whether a process lives, and which one it is; none when there is no process of ours
        // with that id. The /proc-backed probe when unset.
        std::function<std::optional<ProcessInfo>(qint64 pid)> probe;
        // The schedule clock's minute tick.
        std::function<void(AgentStore&)> scheduleTick;
        // When the schedule clock last looked (its previous tick, or its start): a daily time
        // that passed before that is not pulled that day, so the next run shown is the next
        // day's. Unset: a daily time passed without a pull reads as due now.
        std::function<std::optional<QDateTime>()> scheduleCheckedAt;
        // A working run whose engine process cannot be checked (no usable pid) and whose
        // folder has not changed for this long has died with it.
        qint64 staleWorkingMs = 3'600'000;
        // File times advance in coarse steps, so a file changed this recently is read again
        // on the next refresh even when its stat signature looks the same.
        qint64 racyWindowMs = 2000;
        // The first read of the disk runs on a worker thread and is published when it lands
        // (the application's start); else the constructor reads it at once.
        bool readFirstOffThread = false;
        // Where the reads of refreshSoon() run (the timer's and the launches'); unset, they read
        // in place like refresh().
        foundation::Offload offload;
        // Reads again when the agent folders tell of a change (inotify) instead of every
        // refresh interval; the interval's reads go on only while a run works (its process can
        // end without a word on the disk) or while the folders cannot all be watched.
        bool watchFolders = false;
    };

    using PendingImage = agentstore::PendingImage;
    using Plugin = agentstore::Plugin;
    using Unread = agentstore::Unread;
    using Worth = agentstore::Worth;
    using InFlight = agentstore::InFlight;
    using Shelved = agentstore::Shelved;

    // Builds the store, reads the disk once (handing nothing on) and starts its timers.
    explicit AgentStore(Deps deps, QObject* parent = nullptr);
    // The Telegram bridge, made after the store, installs itself here.
    void setReporter(Reporter* reporter) { deps_.reporter = reporter; }
    ~AgentStore() override;

    // The process-wide store, made on first use with the Deps the app's wiring makes and kept for
    // the life of the process. A test makes its own store.
    static AgentStore& shared();
    // The same, made (when no one has made it yet) with its first read on a worker thread, so
    // the application's start does not wait for the disk; quitting stops that read at once.
    static AgentStore& startShared();

    // agents/ in the data home: one folder per agent.
    static QString home();
    // The mode file ("mode" found through Zephle::read).
    static QString modeFile();

    // Re-reads the disk and publishes what changed, before it returns (a first read still
    // under way on a worker is stopped and overtaken). Never fails.
    void refresh();
    // The same, read through Deps::offload and published when it lands. Asks that come while
    // a read is under way are answered by one more read after it, so a burst of launches
    // ending costs two reads, not one each; a read that lands after a newer one is dropped.
    void refreshSoon();
    // Whether the first read has been published.
    bool loaded() const { return loaded_; }
    // Whether the store reads again every refresh interval (see Deps::watchFolders).
    bool polling() const { return timer_ != 0; }
    // `done` runs once, on the GUI thread and never inside this call, when the first read has
    // been published (at once on a later turn when it has); dropped when `context` (if one is
    // given) or the store goes first.
    void whenLoaded(QObject* context, std::function<void()> done);
    // Tells a first read still under way to stop at the next run it would read; it then
    // publishes nothing. Quitting the application calls it.
    void stopReading();

    // Starts one engine process with exactly `args`; `started` hears the run id (or none)
    // once the process has ended. `tempFiles` belong to the launch and go after `started`.
    void zephle(const QStringList& args, Started started = {}, const QStringList& tempFiles = {});

    // The engine root fixed at creation. None when nothing names one: the store then starts
    // no engine at all rather than a program from the current folder.
    const std::optional<QString>& root() const { return root_; }
    // The `claude` agent, searched for once per store.
    const std::optional<QString>& claudePath();

    // Drops the kept record of a run folder, so the next refresh reads it again (after a
    // marker was written into it, or the folder was moved away).
    void forgetRun(const QString& runDir);

    // Published state.
    const QList<Agent>& agents() const { return agents_; }
    const QMap<QString, QList<Run>>& runs() const { return runs_; }
    const std::optional<QString>& mode() const { return mode_; }
    const std::optional<PendingImage>& pendingImage() const { return pendingImage_; }
    qint64 newChatRequest() const { return newChatRequest_; }
    const QList<Agent>& allMissions() const { return allMissions_; }
    const QList<Agent>& archived() const { return archived_; }
    const QSet<QString>& tileless() const { return tileless_; }
    const QList<Plugin>& plugins() const { return plugins_; }

    // Writers of published state for the operations that own those values; each publishes
    // only a real change.
    void publishMode(const std::optional<QString>& mode);
    void setPendingImage(const std::optional<PendingImage>& image);
    void raiseNewChatRequest();
    void setPlugins(const QList<Plugin>& plugins);

    static QDateTime distantPast();

    // The refresh interval this store's edition gets: 10 s where the edition has no chat.
    static qint64 refreshIntervalMs(Flavor flavor);

    const Deps& deps() const { return deps_; }

    // ------------------------------------------------------------------------------------
    // Queries over the published state (and the small files of the run folders they need,
    // read at call time so ratings, seen marks and results stay current between refreshes).

    std::optional<Agent> chatAgent() const;
    QList<Agent> missions() const;
    InFlight inFlight() const;
    bool waiting(const Agent& agent) const;
    bool working(const Agent& agent) const;
    bool anyWorking() const;
    qint64 unread(const Agent& agent) const;
    QList<Unread> unreadRuns() const;
    QList<Run> pulls(const Agent& agent) const;
    // The first of pulls(agent), the newest, found without copying the list.
    std::optional<Run> newestPull(const Agent& agent) const;
    QList<Conversation> conversations(const Agent& agent) const;
    Worth worth(const Agent& agent) const;
    std::optional<Run> latest(const Agent& agent) const;
    QString pausedReason(const Agent& agent) const;
    std::optional<Agent> agentNamed(const QString& name) const;
    QStringList circles() const;

    // The platform's word capitalisation: each word's first letter upper-case, the rest lower.
    static QString capitalized(const QString& text);

signals:
    void agentsChanged();
    void runsChanged();
    void modeChanged();
    void pendingImageChanged();
    void newChatRequestChanged();
    void allMissionsChanged();
    void archivedChanged();
    void tilelessChanged();
    void pluginsChanged();
    // After any of the above; views re-read what they show.
    void changed();

public:
    // ---- mission operations ----
    // What changes missions, agents and runs on disk. Each works synchronously on the data
    // home's files and, where the published state follows the disk, refreshes. None reports
    // an error to its caller: failures are logged where that helps, and otherwise ignored.

    // Writes the mission into its folder (a new one when `folder` is none), runs "mission-init"
    // for it and then refreshes, pulling it at once when `pullNow` is set. Without `keepState`
    // a paused mission is resumed.
    void save(const Mission& mission, const std::optional<QString>& folder, bool pullNow, bool keepState);

    void setActive(const Agent& agent, bool active);
    void archive(const Agent& agent);
    void unarchive(const Agent& agent);
    // Onto the shelf (and off the archive); the pause marker travels with the folder.
    void trash(const Agent& agent);
    // Back from `shelf` into the agents folder, unless a folder of that name is there.
    void restore(const QString& name, const QString& shelf);
    // From the shelf to the user's Trash.
    void deleteNow(const QString& name);
    // The shelf's missions, newest first.
    QList<Shelved> shelved(const QString& shelf) const;
    // This store's shelf: "_trash" in its agents folder.
    QString shelf() const;

    // The model and effort of the mission's lead (no member) or of one team member; none is
    // the default.
    std::optional<QString> model(const Agent& of, const std::optional<QString>& member) const;
    std::optional<QString> effort(const Agent& of, const std::optional<QString>& member) const;
    void setModel(const Agent& agent, const std::optional<QString>& member, const QString& model);
    void setEffort(const Agent& agent, const std::optional<QString>& member, const QString& effort);

    // memory.md of the agent, trimmed; none when it cannot be read.
    std::optional<QString> memory(const Agent& agent) const;
    // Marks the finished, unseen runs among `runs` seen.
    void markSeen(const QList<Run>& runs);
    // "useful" or "not" (or what the Telegram button carries).
    void rate(const Run& run, const QString& verdict);
    // Sends the finished turns of a conversation to the user's Trash.
    void deleteConversation(const Conversation& conversation);
    // The snippet the agents talk in; none for none.
    void setMode(const std::optional<QString>& mode);
    // Hands a pasted screenshot to the assistant (else the first agent) for a new chat.
    void attach(const QByteArray& png);

    // Moves a file or folder to the user's Trash; true when it went. QFile::moveToTrash when
    // unset.
    using Trasher = std::function<bool(const QString& path)>;
    void setTrasher(Trasher trasher);
    // Points the agents window at an agent and shows it; the window sets this.
    void setAgentShower(std::function<void(const Agent&)> show);
    // ---- end mission operations ----

    // ---- schedule clock ----
    // One tick of the mission schedules and the usage job (ScheduleClock::shared()); the
    // shared store's minute timer calls it.
    void runSchedules();
    // Today's date at a time of day written "HH:mm", in the user's calendar and time zone;
    // none when the text gives no time.
    static std::optional<QDateTime> today(const QString& at);
    // ---- end schedule clock ----

    // teams.json of this store's data home (beside its agents folder), so the form's team
    // objectives land in the home the store reads.
    QString ownTeamsFile() const;

private:
    struct Waiter {
        QPointer<QObject> context;
        bool bound = false;
        std::function<void()> done;
    };
    struct ReadSlot;
    static AgentStore& made(bool offThread);
    // Publishes read number `n` unless a later one has been published.
    void publishRead(StoreSnapshot read, quint64 n);
    void publish(StoreSnapshot read);
    // Watches the folders the read rests on, and polls only while it must.
    void follow(const StoreSnapshot& read);
    void startPolling();
    void firstReadLanded();
    // Waits for a first read still on its worker, which is stopped; its result is dropped.
    void settle();
    void callLater(Waiter w);
    // Runs the store changed itself (seen marks it wrote), published without a read. `nowSeen`
    // names the run folders whose only change is their seen mark, and `seenIn` their agents:
    // they leave the kept unread list, which is not built again.
    void publishRuns(QMap<QString, QList<Run>> runs, const QSet<QString>& nowSeen, const QSet<QString>& seenIn);
    void handOn(const QMap<QString, QList<Run>>& previous, const QSet<QString>& hidden);
    // An agent's published runs (none when `runs` has no entry for it).
    QList<Run> runsOf(const QString& agent) const;
    bool hasDoneMarker(const Agent& agent) const;

    Deps deps_;
    // The reader and its lock, shared with a read still on its worker.
    std::shared_ptr<ReadSlot> slot_;
    QFutureWatcher<StoreSnapshot>* firstRead_ = nullptr;
    std::atomic<bool> stop_{false};
    bool reading_ = false;  // a read of refreshSoon() is under way
    bool again_ = false;    // and another was asked for meanwhile
    quint64 published_ = 0; // the number of the read last published
    bool loaded_ = false;
    QList<Waiter> waiters_;

    QList<Agent> agents_;
    QMap<QString, QList<Run>> runs_;
    std::optional<QString> mode_;
    std::optional<PendingImage> pendingImage_;
    qint64 newChatRequest_ = 0;
    std::optional<QString> root_;
    quint64 timer_ = 0;
    quint64 scheduler_ = 0;
    platform::FolderWatch* watch_ = nullptr;
    std::optional<std::optional<QString>> claudePath_;
    QList<Agent> allMissions_;
    QList<Agent> archived_;
    QSet<QString> tileless_;
    QList<Plugin> plugins_;
    // unreadRuns() as the last publish left it, with the persona name its chat titles used:
    // the dock, its pill and the floating icon all ask for it on every publish. Its views keep
    // no copy of it, so a seen mark takes runs out of it in place.
    struct UnreadList {
        QString persona;
        QList<Unread> list;
    };
    mutable std::optional<UnreadList> unreadList_;

    // ---- mission operations ----
    // Moves `name` from one folder into another (a name already taken there gets the current
    // seconds appended); the destination, or none after logging why not.
    std::optional<QString> moveFolder(const QString& name, const QString& from, const QString& to);
    // What runs when the engine's "mission-init" of a save has ended.
    void missionInitEnded(const QString& folder, const Mission& mission, bool pullNow);
    // The folder of an agent in the data home, where its markers and memory are.
    QString ownFolder(const Agent& agent) const;
    bool trashPath(const QString& path) const;
    QString timeText() const;
    Trasher trasher_;
    std::function<void(const Agent&)> showAgent_;
    // ---- end mission operations ----
};
