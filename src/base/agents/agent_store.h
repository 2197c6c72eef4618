#pragma once
// The agents feature's single store: the agent folders on disk turned into published state
// (the agents with their missions, the archived missions, the hidden agents' names, every
// agent's runs and the interaction mode), re-read on a timer. It publishes a value only when
// it changed, and on the refresh that sees runs end it hands them on: to the Telegram bridge,
// and one eligible answer to be spoken.
//
// The refresh runs every 1.5 s on the GUI thread, so it re-reads only what changed on disk:
// folder listings and agent files are checked by their stat signature, finished runs are read
// once and kept, and only runs still working (and folders not yet filled) are read again.
#include "base/agents/agent.h"
#include "base/agents/conversation.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/mission.h"
#include "base/agents/run.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class Clock;
class Scheduler;
}

class AgentStore : public QObject {
    Q_OBJECT
public:
    using Started = Launcher::Started;

    // Where finished runs go. The speech and Telegram subsystems implement these; a store
    // without them hands nothing on.
    struct Ended {
        QString agent;   // the key of `runs` the run is listed under
        Run run;
        bool operator==(const Ended&) const = default;
    };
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

    // What the engine process probe tells of a process id.
    struct ProcessInfo {
        // Tells two processes that had the same id apart (the kernel's start tick); 0 unknown.
        quint64 identity = 0;
        // When it started, ms since 1970, as well as the system can tell; 0 unknown.
        qint64 startedMs = 0;
    };

    struct Deps {
        QString home;                                         // the agents folder
        std::function<std::optional<QString>()> engineRoot;   // asked afresh on each refresh
        QString modeFile;
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        Launcher* launcher = nullptr;
        Speaker* speaker = nullptr;
        Reporter* reporter = nullptr;
        Flavor flavor;                                        // decides the refresh interval
        std::function<bool(Feature)> featureOn;               // Features::on when unset
        std::function<QString()> personaName;                 // Marlo::name when unset
        std::function<void(const QString&)> log;              // Log::line when unset
        std::function<std::optional<QString>()> findClaude;   // AgentStore::findClaude when unset
        // Whether a process lives, and which one it is; none when there is no process of ours
        // with that id. The /proc-backed probe when unset.
        std::function<std::optional<ProcessInfo>(qint64 pid)> probe;
        // The schedule clock's minute tick.
        std::function<void(AgentStore&)> scheduleTick;
        // A working run whose engine process cannot be checked (no usable pid) and whose
        // folder has not changed for this long has died with it.
        qint64 staleWorkingMs = 3'600'000;
        // File times advance in coarse steps, so a file changed this recently is read again
        // on the next refresh even when its stat signature looks the same.
        qint64 racyWindowMs = 2000;
    };

    struct PendingImage {
        QString agent;
        QByteArray png;
        bool operator==(const PendingImage&) const = default;
    };

    struct Plugin {
        QString name, title, description;
        QStringList skills;
        bool operator==(const Plugin&) const = default;
    };

    // One finished run nobody has looked at yet; identified by the run folder's path.
    struct Unread {
        QString agent;
        QString title;
        Run run;
        QString id() const { return run.dir; }
        bool operator==(const Unread&) const = default;
    };

    // What a mission has produced and cost.
    struct Worth {
        qint64 reports = 0;
        qint64 read = 0;
        qint64 useful = 0;
        qint64 notUseful = 0;
        double cost = 0;
        qint64 tokens = 0;
        bool operator==(const Worth&) const = default;
    };

    struct InFlight {
        qint64 up = 0;
        qint64 watching = 0;
        bool operator==(const InFlight&) const = default;
    };

    // Builds the store, reads the disk once (handing nothing on) and starts its timers.
    explicit AgentStore(Deps deps, QObject* parent = nullptr);
    ~AgentStore() override;

    // The process-wide store, made on first use and kept for the life of the process.
    static AgentStore& shared();

    // agents/ in the data home: one folder per agent.
    static QString home();
    // teams.json in the data home.
    static QString teamsFile();
    // The mode file ("mode" found through Zephle::read) and the shelf of deleted missions.
    static QString modeFile();
    static QString trashDir();

    // The `claude` agent: the first executable of the usual install places, else what the
    // user's login shell finds with "command -v claude".
    static std::optional<QString> findClaude();
    // The same with its inputs passed in; the shell gets `shellTimeoutMs` to answer.
    static std::optional<QString> findClaude(const QStringList& candidates, const QString& shell, int shellTimeoutMs);
    static QStringList claudeCandidates(const QString& userHome);

    // Re-reads the disk and publishes what changed. Never fails.
    void refresh();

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

    // State of the schedule clock and the meetings, kept in memory only.
    QDateTime lastCheck() const { return lastCheck_; }
    void setLastCheck(const QDateTime& t) { lastCheck_ = t; }
    QDateTime lastRecord() const { return lastRecord_; }
    void setLastRecord(const QDateTime& t) { lastRecord_ = t; }
    QDateTime lastMeeting() const { return lastMeeting_; }
    void setLastMeeting(const QDateTime& t) { lastMeeting_ = t; }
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

private:
    struct Cache;
    void handOn(const QMap<QString, QList<Run>>& previous, const QSet<QString>& hidden);
    // The runs folder of one agent, newest first, reading only what may have changed.
    QList<Run> loadRuns(const QString& dir);
    std::optional<Run> readRun(const QString& id, const QString& dir);
    // An agent's published runs (none when `runs` has no entry for it).
    QList<Run> runsOf(const QString& agent) const;
    bool hasDoneMarker(const Agent& agent) const;

    Deps deps_;
    std::unique_ptr<Cache> cache_;

    QList<Agent> agents_;
    QMap<QString, QList<Run>> runs_;
    std::optional<QString> mode_;
    std::optional<PendingImage> pendingImage_;
    qint64 newChatRequest_ = 0;
    std::optional<QString> root_;
    quint64 timer_ = 0;
    quint64 scheduler_ = 0;
    std::optional<std::optional<QString>> claudePath_;
    QList<Agent> allMissions_;
    QList<Agent> archived_;
    QSet<QString> tileless_;
    QDateTime lastCheck_;
    QDateTime lastRecord_;
    QList<Plugin> plugins_;
    QDateTime lastMeeting_;
};

size_t qHash(const AgentStore::Plugin& p, size_t seed = 0);
