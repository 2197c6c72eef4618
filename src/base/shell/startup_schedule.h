#pragma once
// The application's start and the deferred start-up steps.
//
// Each service the start calls is reached through a hook of StartupServices, filled by
// src/app/startup_hooks.cpp (startupHooks); an empty hook is skipped, so the start runs what
// exists in the right order and at the right moment, and pretends nothing about the rest.
#include "base/foundation/clock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct StartupServices {
    using Hook = std::function<void()>;

    // The initialiser, before the command line's self-tests are read.
    Hook moveHome;        // Zephle::moveHome(): move an old data home into place, once; then
                          // Zephle::makeHomePrivate(): the data home private to the user
    Hook migrateSettings; // Flavor::migrateSettings(): copy earlier builds' preferences, once
    // The initialiser's normal path, after the self-tests.
    Hook guideWatcher; // Guide::watcher(): the app-activation watcher
    Hook seedSnippets; // LensStore::locate().seedDefaults()

    // The long-lived state objects, made once right after the initialiser, in this order.
    Hook expander;     // Expander(lenses: LensStore::locate(), live: true)
    Hook overlay;      // Overlay(lenses: LensStore::locate(), live: true)
    Hook agentStore;   // AgentStore::shared() a turn after launch, until the overlay's panel makes it
    Hook highlighter;  // Highlighter::shared()
    Hook voiceAgent;   // VoiceAgent::shared()
    Hook location;     // Location::shared()
    Hook telegram;     // Telegram::shared()
    Hook statusServer; // StatusServer::shared()

    // The deferred start-up steps.
    Hook prerequisiteCheck;  // Setup::check()
    Hook moveToApplications; // MoveToApplications::check()
    Hook otherBuildCheck;    // OtherBuild::check()
    Hook permissionsWatcher; // Permissions::shared()
    Hook welcomeOffer;       // Welcome::offer()
    Hook relayStart;         // Broker::shared().start()
    Hook iCloudPairStart;    // ICloudPair::shared().start()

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
