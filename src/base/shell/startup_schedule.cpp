/*
 * Turns the services that are present into delayed startup items and hands them to the scheduler.
 * The steps are built first, then put one by one, followed by the caller's extra items; an item
 * goes either straight to the scheduler with its delay or through the background hop. A missing
 * hook is dropped without holding up the others, and missing() gives the names of those left
 * empty.
 */
#include "base/shell/startup_schedule.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <optional>

// The table pairs a readable name with a pointer to member, so one list serves any StartupServices
// object. A hook that is not listed here would never be reported by missing().
const QList<StartupServices::Named>& StartupServices::all()
{
    using S = StartupServices;
    static const QList<Named> hooks{
        {"move of the old data home", &S::moveHome},
        {"settings migration", &S::migrateSettings},
        {"guide app watcher", &S::guideWatcher},
        {"built-in snippet seeding", &S::seedSnippets},
        {"snippet expander", &S::expander},
        {"Dock overlay", &S::overlay},
        {"agent store", &S::agentStore},
        {"highlighter", &S::highlighter},
        {"voice agent", &S::voiceAgent},
        {"location", &S::location},
        {"Telegram bridge", &S::telegram},
        {"local server", &S::statusServer},
        {"prerequisite check", &S::prerequisiteCheck},
        {"move-to-applications check", &S::moveToApplications},
        {"other-build check", &S::otherBuildCheck},
        {"permissions watcher", &S::permissionsWatcher},
        {"welcome offer", &S::welcomeOffer},
        {"relay client", &S::relayStart},
        {"iCloud pairing", &S::iCloudPairStart},
    };
    return hooks;
}

QStringList StartupServices::missing() const
{
    QStringList names;
    for (const Named& n : all())
        if (!(this->*n.hook))
            names << QString::fromLatin1(n.name);
    return names;
}

namespace {

// One item that runs the present hooks in order, or none when every hook is missing.
std::optional<StartupItem> item(const QString& name, qint64 delayMs, QList<StartupServices::Hook> hooks)
{
    // Empty hooks must go before the item is built, because calling an empty std::function throws.
    // If only one of three hooks is present, the item still runs with that one.
    hooks.removeIf([](const StartupServices::Hook& h) { return !h; });
    if (hooks.isEmpty())
        return std::nullopt;
    StartupItem it;
    it.name = name;
    it.delayMs = delayMs;
    it.run = [hooks] {
        for (const auto& h : hooks)
            h();
    };
    return it;
}

} // namespace

QList<StartupItem> StartupSchedule::steps(const StartupServices& s)
{
    QList<StartupItem> items;
    auto add = [&](std::optional<StartupItem> it) {
        if (it)
            items.append(*it);
    };
    // The prerequisite check is scheduled before the welcome offer with the same delay, so it
    // runs first; the install checks and the permissions watcher share one turn, so an alert of
    // a check holds back what follows it.
    add(item(QStringLiteral("prerequisite check"), 1500, {s.prerequisiteCheck}));
    // Listed second but due first: 1000 ms comes before the 1500 ms of the item above. List order
    // matters only between equal delays.
    add(item(QStringLiteral("install checks and permissions"), 1000,
             {s.moveToApplications, s.otherBuildCheck, s.permissionsWatcher}));
    add(item(QStringLiteral("welcome offer"), 1500, {s.welcomeOffer}));
    add(item(QStringLiteral("relay client"), 2000, {s.relayStart}));
    add(item(QStringLiteral("iCloud pairing"), 4000, {s.iCloudPairStart}));
    return items;
}

bool StartupSchedule::start(const StartupServices& services, const QList<StartupItem>& extra)
{
    // A second call schedules nothing, its extra items included, so no step runs twice.
    if (started_)
        return false;
    started_ = true;
    for (const StartupItem& it : steps(services))
        put(it);
    for (const StartupItem& it : extra)
        put(it);
    return true;
}

void StartupSchedule::put(const StartupItem& item)
{
    if (!item.run)
        return;
    // The hop takes no delay, so delayMs is ignored for such an item. Without a hop it goes to the
    // scheduler with delay 0.
    if (item.viaBackground && deps_.background) {
        deps_.background(item.run);
        return;
    }
    deps_.scheduler->after(item.viaBackground ? 0 : item.delayMs, item.run);
}

std::function<void(std::function<void()>)> StartupSchedule::threadPoolHop()
{
    // The work does not run on the pool thread: the worker only queues it to the application
    // object, whose thread then runs it from its event loop. If the application object is already
    // gone, the work is dropped.
    return [](std::function<void()> work) {
        QThreadPool::globalInstance()->start([work = std::move(work)] {
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, work, Qt::QueuedConnection);
        });
    };
}
