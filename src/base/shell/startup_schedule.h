#pragma once
// The application's start and the deferred start-up steps.
//
// Each service the start calls is reached through a hook of StartupServices; each hook is filled
// by its concern's unit of src/app/wiring/ (named beside it, startupHooks() calls them all). An
// empty hook is skipped, so the start runs what exists in the right order and at the right
// moment, and pretends nothing about the rest.
#include "base/foundation/clock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct StartupServices {
    using Hook = std::function<void()>;

    // The initialiser, before the command line's self-tests are read.
    Hook moveHome;        // shell_wiring: Zephle::moveHome(), move an old data home into place, once;
                          // then Zephle::makeHomePrivate(), the data home private to the user
    Hook migrateSettings; // shell_wiring: Flavor::migrateSettings(), copy earlier builds'
                          // preferences, once
    // The initialiser's normal path, after the self-tests.
    Hook guideWatcher; // guide_wiring: GuideHost::shared(), the watch of the app in front
    Hook seedSnippets; // snippets_wiring: LensStore::locate().seedDefaults()

    // The long-lived state objects, made once right after the initialiser, in this order.
    Hook expander;     // snippets_wiring: the live expander, made once
    Hook overlay;      // dock_wiring: the live Overlay, its panels a turn later
    Hook agentStore;   // agents_wiring: the voice, then AgentStore::startShared() a turn after launch
    Hook highlighter;  // highlight_wiring: wiring::startHighlighter()
    Hook voiceAgent;   // voice_wiring: the shared VoiceAgent
    Hook location;     // shell_wiring: Location::shared()
    Hook telegram;     // telegram_wiring: Telegram::shared()
    Hook statusServer; // phone_wiring: StatusServer::shared()

    // The deferred start-up steps.
    Hook prerequisiteCheck;  // guard_wiring: Setup::check()
    Hook moveToApplications; // guard_wiring: MoveToApplications::check()
    Hook otherBuildCheck;    // guard_wiring: OtherBuild::check()
    Hook permissionsWatcher; // guard_wiring: Permissions::shared()
    Hook welcomeOffer;       // guard_wiring: Welcome::offer()
    Hook relayStart;         // phone_wiring: Broker::shared().start()
    Hook iCloudPairStart;    // phone_wiring: ICloudPair::shared().start()

    struct Named {
        const char* name;
        Hook StartupServices::*hook;
    };
    // Every hook with a short name, in the order above.
    static const QList<Named>& all();
    // The names of the hooks nobody filled.
    QStringList missing() const;
};

// One item of the schedule: what runs and when.
struct StartupItem {
    QString name;
    qint64 delayMs = 0;
    // Handed at once to a background queue that hands it back to the main queue.
    bool viaBackground = false;
    std::function<void()> run;
};

class StartupSchedule {
public:
    struct Deps {
        foundation::Scheduler* scheduler = nullptr;
        // Runs the work on a worker, which hands it back to the main thread; empty: the item is
        // simply put on the scheduler without delay.
        std::function<void(std::function<void()>)> background;
    };
    explicit StartupSchedule(Deps deps) : deps_(std::move(deps)) {}

    // The five start-up steps in the order they are scheduled (their delays differ, so the
    // order in time is another: 1.0 s, then 1.5 s twice, 2.0 s, 4.0 s).
    static QList<StartupItem> steps(const StartupServices& services);

    // Schedules the start-up steps, then `extra` in its order. Runs once: later calls do nothing.
    // Returns whether this call scheduled.
    bool start(const StartupServices& services, const QList<StartupItem>& extra);
    bool started() const { return started_; }

    // The background hop of the running process: a worker thread, then the Qt event loop of the
    // application's thread.
    static std::function<void(std::function<void()>)> threadPoolHop();

private:
    void put(const StartupItem& item);
    Deps deps_;
    bool started_ = false;
};
