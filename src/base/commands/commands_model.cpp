/*
 * Gathers commands from two sources: the chat app's menus, read through accessibility, and the
 * engine's document on Claude Code, printed by a helper process. `readMenus` and `loadDoc` fill
 * the lists and report through `changed`. A failed load keeps the lists already there, while an
 * app that is not running clears the menus. `run` and `tryRun` press a menu item after a short
 * delay; the static forms need no existing model.
 */
#include "base/commands/commands_model.h"

#include "base/commands/code_doc.h"
#include "base/commands/menu_walk.h"
#include "base/foundation/engine_request.h"
#include "base/foundation/wired.h"
#include "base/paste/chat_apps.h"
#include "platform/ax.h"
#include "platform/desktop.h"

namespace {
// A document is a few hundred records; far more is not an answer worth reading.
constexpr qsizetype outputCap = 8 * 1024 * 1024;
} // namespace

CommandsModel::Deps CommandsModel::Deps::process() { return wired::make<Deps>("CommandsModel::Deps"); }

CommandsModel::CommandsModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

// Both problems can stand together, since `refreshFromDocs` loads the lists even after a failed
// refresh. The sentence on earlier lists is added only if at least one list has entries.
QString CommandsModel::problemNote() const
{
    QStringList said;
    if (!refreshProblem_.isEmpty())
        said << QStringLiteral("Couldn't refresh the lists (%1).").arg(refreshProblem_);
    if (!problem_.isEmpty()) {
        const bool shown = !code_.isEmpty() || !actions_.isEmpty() || !quick_.isEmpty();
        said << QStringLiteral("Couldn't read Claude Code's lists just now (%1).").arg(problem_)
                    + (shown ? QStringLiteral(" These are the lists of an earlier load.") : QString());
    }
    return said.join(u' ');
}

void CommandsModel::setSearch(const QString& text)
{
    if (search_ == text)
        return;
    search_ = text;
    emit changed();
}

void CommandsModel::setTab(int tab)
{
    if (tab_ == tab)
        return;
    tab_ = tab;
    emit changed();
}

void CommandsModel::readMenus()
{
    platform::Desktop& desktop = *deps_.bridge.desktop;
    const auto app = ChatApps::running(desktop.workspace(), ChatApps::claudeApps(deps_.bridge.defaults));
    if (!app) {
        claudeRunning_ = false;
        // The items hold elements of an app that is no longer there, so they go with it.
        menus_.clear();
        emit changed();
        return;
    }
    claudeRunning_ = true;
    // A missing bundle id or name leaves the name empty, and `menusNote` then says "The Claude
    // app".
    appName_ = app->bundleId ? desktop.workspace().applicationName(*app->bundleId).value_or(QString()) : QString();
    // An unreadable menu bar (no accessibility trust, an app that does not answer) keeps what
    // was read before.
    if (auto read = MenuWalk::read(desktop.accessibility(), app->pid, deps_.bridge.log))
        menus_ = std::move(*read);
    emit changed();
}

QString CommandsModel::menusNote() const
{
    if (!claudeRunning_)
        return ChatAppWords::openToSeeMenus(chatApp());
    // With menus to show there is nothing to explain; past this point the app runs but no items
    // were read.
    if (!menus_.isEmpty())
        return {};
    const QString app = appName_.isEmpty() ? QStringLiteral("The Claude app") : appName_;
    return QStringLiteral("%1 has no menu bar to read (its commands sit in a menu inside its window), so there is "
                          "nothing to list here.")
        .arg(app);
}

// Meant to follow `readMenus`, because before the first read the menus are empty as well. It
// leaves any tab but the first alone.
void CommandsModel::chooseOpeningTab()
{
    if (tab_ == 0 && menus_.isEmpty())
        setTab(1);
}

void CommandsModel::run(const MenuCommand& command) const { press(deps_, command); }

void CommandsModel::press(const Deps& deps, const MenuCommand& command)
{
    platform::Desktop* desktop = deps.bridge.desktop;
    if (const auto app = ChatApps::running(desktop->workspace(), ChatApps::claudeApps(deps.bridge.defaults)))
        desktop->workspace().activate(*app);
    // The copy lives in the task until the press has run; the app's element may be stale by
    // then, which the press reports.
    const PasteDeps bridge = deps.bridge;
    // Captures copies only: `tryRun` passes an item of a temporary model that is gone by the time
    // this runs. The desktop is held by pointer and must still exist then.
    deps.bridge.scheduler->after(pressDelayMs, [bridge, command] {
        const int error = bridge.desktop->accessibility().perform(command.element, QStringLiteral("AXPress"));
        bridge.say(QStringLiteral("claude menu %1 \u203A %2: %3")
                       .arg(command.menu, command.title,
                            error == platform::AxError::success ? QStringLiteral("ran") : QStringLiteral("failed")));
    });
}

ChatAppWords::Named CommandsModel::chatApp() const
{
    return ChatAppWords::claudeRole(deps_.bridge.defaults, deps_.bridge.desktop->workspace());
}

// Reads the menus afresh and looks for the title. None means the press was scheduled, not that it
// worked, as its outcome is only logged; a text is the notice on why nothing was pressed.
std::optional<QString> CommandsModel::tryRun(const Deps& deps, const QString& title)
{
    CommandsModel model(deps);
    model.readMenus();
    const ChatAppWords::Named app = model.chatApp();
    // The title must match exactly, and if two menus have the same one, the first read wins.
    const auto found = std::find_if(model.menus_.cbegin(), model.menus_.cend(),
                                    [&](const MenuCommand& c) { return c.title == title; });
    if (found == model.menus_.cend()) {
        // The log names the app asked, as the notice does: the chat app need not be Claude.
        const bool none = app.kind == ChatAppWords::Named::Kind::none;
        const QString why = none                   ? QStringLiteral("no chat app is set")
                            : model.claudeRunning_ ? app.name + QStringLiteral(" has no such item")
                                                   : app.name + QStringLiteral(" is not running");
        deps.bridge.say(QStringLiteral("claude menu: no \"%1\" (%2)").arg(title, why));
        if (none)
            return ChatAppWords::noneSet();
        return model.claudeRunning_ ? ChatAppWords::noMenuItem(app, title) : ChatAppWords::notRunning(app);
    }
    // Asked now, since an item can be greyed out or enabled at any time.
    const platform::AxResult enabled
        = deps.bridge.desktop->accessibility().attribute(found->element, QStringLiteral("AXEnabled"));
    // Only a clear false stops the press. If the attribute cannot be read as a boolean, the press
    // goes ahead and its log line tells the outcome.
    if (const bool* on = enabled.get<bool>(); on && !*on) {
        deps.bridge.say(QStringLiteral("claude menu: \"%1\" is greyed out in %2").arg(title, app.name));
        return ChatAppWords::greyedOut(app, title);
    }
    press(deps, *found);
    return std::nullopt;
}

std::optional<QString> CommandsModel::tryRun(const QString& title) { return tryRun(Deps::process(), title); }

// True means that the press was scheduled, as no notice came back.
bool CommandsModel::run(const Deps& deps, const QString& title) { return !tryRun(deps, title); }

bool CommandsModel::run(const QString& title) { return run(Deps::process(), title); }

// Runs the helper and hands `done` either its output with an empty reason, or none with a reason
// fit to show in `problemNote`.
void CommandsModel::zephle(const QStringList& args, std::function<void(std::optional<QByteArray>, QString)> done)
{
    foundation::ProcessRunner::Request request
        = foundation::EngineRequest{deps_.engine, deps_.environment}(args, outputCap, deps_.engineLimitMs);
    const QString what = QStringLiteral("helper ") + args.join(u' ');
    // Noted before the request is moved away, so the callback can tell a missing program from one
    // that did not start.
    const bool hasProgram = !request.program.isEmpty();
    foundation::ProcessRunner::run(
        std::move(request), this,
        [this, what, hasProgram, done = std::move(done)](const foundation::ProcessRunner::Result& r) {
            if (!r.started) {
                done(std::nullopt,
                     hasProgram ? what + QStringLiteral(" could not start") : QStringLiteral("no helper program"));
                return;
            }
            // Output of a run that ended with a failure status is dropped, even if it looks
            // complete.
            if (r.status() != 0) {
                deps_.bridge.say(what + QStringLiteral(" failed"));
                done(std::nullopt, what + QStringLiteral(" failed"));
                return;
            }
            done(r.out, QString());
        });
}

void CommandsModel::loadDoc()
{
    zephle({QStringLiteral("commands")}, [this](std::optional<QByteArray> out, QString why) {
        std::optional<CodeDoc> doc;
        if (out) {
            QString fault;
            doc = CodeDoc::fromJson(*out, &fault);
            if (!doc) {
                deps_.bridge.say(QStringLiteral("helper commands: unreadable answer, %1").arg(fault));
                // The log gets the exact fault, the user a general sentence.
                why = QStringLiteral("helper commands gave an answer that could not be read");
            }
        }
        // Covers both a helper that failed and an answer that did not decode; `why` was set on
        // either path. The lists stay as they were.
        if (!doc) {
            problem_ = why;
            emit changed();
            return;
        }
        // Replaced together and only from a whole document, so the lists and the note on them
        // belong to the same load.
        code_ = doc->commands;
        actions_ = doc->actions;
        quick_ = doc->quick;
        docNote_ = doc->note();
        for (const QString& n : std::as_const(doc->notes))
            deps_.bridge.say(QStringLiteral("helper commands: ") + n);
        problem_.clear();
        emit changed();
    });
}

// Has the helper refresh its lists, then loads them. `refreshing_` covers the refresh alone, not
// the load after it.
void CommandsModel::refreshFromDocs()
{
    refreshing_ = true;
    refreshProblem_.clear();
    emit changed();
    zephle({QStringLiteral("commands"), QStringLiteral("refresh")}, [this](std::optional<QByteArray> out, QString why) {
        refreshing_ = false;
        // Kept apart from `problem_`, which the load below clears when it succeeds; the failed
        // refresh stays on show until the next one starts.
        refreshProblem_ = out ? QString() : why;
        emit changed();
        // Runs after a failed refresh too, since the helper may still have lists to give.
        loadDoc();
    });
}
