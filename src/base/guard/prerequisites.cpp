#include "base/guard/prerequisites.h"

#include "base/foundation/main_thread.h"

#include "base/agents/claude_locator.h"
#include "base/agents/run.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/zephle.h"
#include "platform/desktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <utility>

namespace Setup {

QString claudeInstallCommand()
{
    return QStringLiteral("curl -fsSL ") + QLatin1String(claudeInstaller) + QStringLiteral(" | bash");
}

QString uvInstallCommand()
{
    return QStringLiteral("curl -LsSf ") + QLatin1String(uvInstaller) + QStringLiteral(" | sh");
}

QString claudeMissingHelp()
{
    return QStringLiteral("Claude Code, the claude agent, is not installed. Install it with \u201C")
           + claudeInstallCommand() + QStringLiteral("\u201D in a terminal, then try again.");
}

std::optional<QString> runError(const Run& run)
{
    // Without claude the engine can only say it was not found; the run says how to get it.
    if (Run::attribute(run.dir, QStringLiteral("error_kind")) == QLatin1String("claude_missing"))
        return claudeMissingHelp();
    return run.errorText();
}

bool wantsUv(Flavor edition)
{
    switch (edition.value) {
    case Flavor::hobbet:
        return true;
    case Flavor::lumora:
        return Flavor::lumoraFeatures().contains(Feature::voice);
    case Flavor::mossby:
        return Flavor::mossbyFeatures().contains(Feature::voice);
    }
    return true;
}

bool found(const QString& name, const QString& searchPath)
{
    for (const QString& dir : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A file that is there but not executable does not count; the next folder may have one.
        const QFileInfo fi(dir + QLatin1Char('/') + name);
        if (fi.isFile() && fi.isExecutable())
            return true;
    }
    return false;
}

QList<Need> needs(const Probe& probe, const QStringList& uvUsers, const QString& appName)
{
    QList<Need> list;
    if (!probe.found(QStringLiteral("claude")))
        list.append(
            {QStringLiteral("Claude Code"), appName + QStringLiteral(" runs your own Claude"), claudeInstallCommand()});
    if (!probe.appleTools())
        list.append({QStringLiteral("Apple's Command Line Tools (Python 3)"),
                     appName + QStringLiteral("'s engine is a Python script"), appleToolsCommand});
    if (!uvUsers.isEmpty() && !probe.found(QStringLiteral("uv"))) {
        const QString verb = uvUsers.size() == 1 ? QStringLiteral(" uses it") : QStringLiteral(" use it");
        list.append({QStringLiteral("uv"), uvUsers.join(QStringLiteral(" and ")) + verb, uvInstallCommand()});
    }
    return list;
}

QString commandsToCopy(const QList<Need>& needs)
{
    QStringList commands;
    for (const Need& n : needs)
        if (n.how != appleToolsCommand)
            commands << n.how;
    return commands.join(QLatin1Char('\n'));
}

platform::Alert alertFor(const QList<Need>& needs, Flavor edition, const QString& appName)
{
    const bool publicEdition = edition == Flavor::mossby;
    const QString count
        = needs.size() == 1 ? QStringLiteral("one thing") : QString::number(needs.size()) + QStringLiteral(" things");
    platform::Alert a;
    a.message = publicEdition ? QStringLiteral("Guide me, Enhance, Claude Commands and History need ") + count
                                    + QStringLiteral(" on this Mac")
                              : appName + QStringLiteral(" needs ") + count + QStringLiteral(" on this Mac");

    QStringList blocks;
    bool installer = false;
    for (const Need& n : needs) {
        blocks << QStringLiteral("\u2022 ") + n.name + QStringLiteral(": ") + n.why + QStringLiteral(".\n   ") + n.how;
        installer = installer || n.how == appleToolsCommand;
    }
    a.informative = blocks.join(QStringLiteral("\n\n"))
                    + QStringLiteral("\n\nRun the commands in Terminal, then reopen ") + appName + QStringLiteral(".");
    if (publicEdition)
        a.informative += QStringLiteral(" Highlight and snippets work now, without them.");

    if (installer)
        a.buttons << installToolsButton;
    // Copying nothing would only wipe what the user had on the clipboard.
    if (!commandsToCopy(needs).isEmpty())
        a.buttons << copyButton;
    a.buttons << laterButton;
    return a;
}

namespace {
// The alert that is up, if any: a later check replaces it rather than stacking a second. Held
// and changed on the main thread; a probe on the worker only asks whether one is up.
class ShownAlert {
public:
    static ShownAlert& current()
    {
        static ShownAlert one;
        return one;
    }
    bool up() const { return up_; }
    // A check on its way to an answer; what waits for it is run when the last one has.
    void probing() { ++probing_; }
    void probed() { probing_ = std::max(0, probing_ - 1); }
    bool holding() const { return probing_ > 0 || up_; }
    void wait(std::function<void()> then) { waiting_.append(std::move(then)); }
    // Runs what waited, once nothing holds it back any more.
    void release()
    {
        if (holding())
            return;
        const QList<std::function<void()>> ready = std::exchange(waiting_, {});
        for (const auto& fn : ready)
            fn();
    }
    void hold(std::function<void()> dismiss)
    {
        dismiss_ = std::move(dismiss);
        up_ = true;
    }
    // The alert was answered: nothing is left to take down.
    void forget()
    {
        dismiss_ = {};
        up_ = false;
    }
    void takeDown()
    {
        std::function<void()> dismiss = std::exchange(dismiss_, {});
        up_ = false;
        if (dismiss)
            dismiss();
    }

private:
    std::function<void()> dismiss_;
    std::atomic<bool> up_{false};
    int probing_ = 0; // main thread
public:
    bool claudeMissing = false; // main thread
    QList<std::function<void()>> waiting_;
};
} // namespace

void show(const QList<Need>& needs, const Deps& deps)
{
    foundation::assertMainThread();
    ShownAlert::current().takeDown();
    if (needs.isEmpty() || !deps.dialogs)
        return;
    const platform::Alert a = alertFor(needs, deps.edition, deps.appName ? deps.appName() : QString());
    auto answered = std::make_shared<bool>(false);
    std::function<void()> dismiss = deps.dialogs->show(a, [a, needs, deps, answered](int chosen) {
        *answered = true;
        ShownAlert::current().forget();
        const QString button = chosen >= 0 && chosen < a.buttons.size() ? a.buttons[chosen] : QString();
        if (button == installToolsButton) {
            // The platform's own installer shows its dialog; a failure to start it goes unreported.
            if (deps.processes)
                deps.processes->installDeveloperTools();
        } else if (button == copyButton) {
            const QString text = commandsToCopy(needs);
            if (!text.isEmpty() && deps.copyText)
                deps.copyText(text);
        }
        // What waited for the answer follows it.
        ShownAlert::current().release();
    });
    if (!*answered)
        ShownAlert::current().hold(std::move(dismiss));
}

void afterAlert(std::function<void()> then)
{
    foundation::assertMainThread();
    ShownAlert& alert = ShownAlert::current();
    if (!alert.holding()) {
        then();
        return;
    }
    alert.wait(std::move(then));
}

bool holding() { return ShownAlert::current().holding(); }

bool claudeMissing() { return ShownAlert::current().claudeMissing; }

void check(const Deps& deps)
{
    ShownAlert::current().probing();
    const bool mayAskUv = wantsUv(deps.edition);
    auto probe = [deps, mayAskUv] {
        Probe p;
        p.found = [&deps](const QString& program) {
            if (program == QLatin1String("claude") && deps.claudeFound)
                return deps.claudeFound();
            return found(program, deps.searchPath);
        };
        p.appleTools = [&deps] { return deps.processes && deps.processes->developerToolsInstalled(); };
        const QString persona = deps.personaName ? deps.personaName() : QString();
        const QStringList uvUsers = mayAskUv && deps.uvUsers ? deps.uvUsers(persona) : QStringList();
        const QList<Need> list = needs(p, uvUsers, deps.appName ? deps.appName() : QString());
        // A check that finds nothing missing still takes down an alert that is up: the user has
        // installed what it asked for and reopened the app. Either way it comes back, since
        // what waits for the check waits until then.
        const bool noClaude = !list.isEmpty() && list.first().how == claudeInstallCommand();
        auto back = [deps, list, noClaude] {
            ShownAlert& alert = ShownAlert::current();
            alert.probed();
            alert.claudeMissing = noClaude;
            if (!list.isEmpty() || alert.up())
                show(list, deps);
            alert.release();
        };
        if (deps.onMain)
            deps.onMain(std::move(back));
        else
            back();
    };
    if (deps.offMain)
        deps.offMain(std::move(probe));
    else
        probe();
}

Deps live()
{
    Deps d;
    d.edition = Flavor::current();
    d.searchPath = Zephle::path();
    d.appName = [] { return AppName::shown(); };
    d.personaName = [] { return Marlo::name(); };
    d.uvUsers = [](const QString& persona) {
        // The neural voice counts as installed when its model is in the data home; the system
        // voices need nothing. (The Telegram bridge's voice notes join here when it is built.)
        QStringList users;
        if (QFileInfo::exists(Zephle::home() + QStringLiteral("/voices/kokoro/model.onnx")))
            users << persona + QStringLiteral("'s neural voice");
        return users;
    };
    d.claudeFound = [] { return ClaudeLocator::find().has_value(); };
    d.processes = &platform::Desktop::current().processes();
    d.dialogs = &platform::Dialogs::current();
    d.copyText = [](const QString& text) {
        // setText replaces what was there: the clear and the write are one step.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(text);
    };
    d.log = [](const QString& line) { Log::line(line); };
    d.offMain = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    d.onMain = [](std::function<void()> work) {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    };
    return d;
}

void check() { check(live()); }

void lookAgain(const Deps& deps)
{
    foundation::assertMainThread();
    if (!ShownAlert::current().up()) {
        if (deps.log)
            deps.log(QStringLiteral("prerequisites: no alert up, nothing looked at again"));
        return;
    }
    if (deps.log)
        deps.log(QStringLiteral("prerequisites: the alert is up, looking again"));
    check(deps);
}

void lookAgain() { lookAgain(live()); }

} // namespace Setup
