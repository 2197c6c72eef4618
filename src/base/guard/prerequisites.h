#pragma once
// The prerequisite check: shortly after launch, looks for the programs the system leans on but
// does not ship (the claude agent, the command-line developer tools, the uv runner) without
// holding up the interface, and when some are missing shows one alert that names each, says
// why it is needed and shows the command that installs it. It never runs an install command.
#include "base/shell/flavor.h"
#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Processes;
}
struct Run;

namespace Setup {

struct Need {
    QString name; // what is missing, as shown
    QString why;  // the reason, without its full stop
    QString how;  // the command that installs it, to run in Terminal
    bool operator==(const Need&) const = default;
};

// The installers' addresses are built in: a setting could be tampered with (settings are copied
// from other builds' domains) and turn the command the user pastes into someone else's.
inline constexpr char claudeInstaller[] = "https://claude.ai/install.sh";
inline constexpr char uvInstaller[] = "https://astral.sh/uv/install.sh";
QString claudeInstallCommand(); // "curl -fsSL <claude installer> | bash"
QString uvInstallCommand();     // "curl -LsSf <uv installer> | sh"
// The one line a turn that could not run without claude shows: what is missing and the command
// that installs it.
QString claudeMissingHelp();
// The error a failed run shows: for want of claude (its "error_kind" says so) the line above,
// else the run's own error text.
std::optional<QString> runError(const Run& run);
inline const QString appleToolsCommand = QStringLiteral("xcode-select --install");

inline const QString installToolsButton = QStringLiteral("Install Apple's Tools");
inline const QString copyButton = QStringLiteral("Copy Commands");
inline const QString laterButton = QStringLiteral("Later");

// Whether the edition may ask for `uv` at all: when its feature set holds voice. It is asked
// for only where a feature that runs through it is switched on (Deps::uvUsers): the system
// voices speak without it.
bool wantsUv(Flavor edition);

// Whether an executable file `name` lies in one of the colon-separated folders of `searchPath`,
// tried in order. Nothing else is consulted.
bool found(const QString& name, const QString& searchPath);

struct Probe {
    std::function<bool(const QString& program)> found;
    std::function<bool()> appleTools;
};
// The needs in their fixed order: Claude Code, the developer tools (probed whatever the first
// answer), uv when some feature in `uvUsers` needs it; the alert names them ("Wren's neural voice
// uses it").
QList<Need> needs(const Probe& probe, const QStringList& uvUsers, const QString& appName);

// The alert for a non-empty list of needs. "Copy Commands" is offered only when some command
// can be copied.
platform::Alert alertFor(const QList<Need>& needs, Flavor edition, const QString& appName);
// What "Copy Commands" puts on the clipboard: every command but the developer tools' installer,
// one per line; empty when there is none.
QString commandsToCopy(const QList<Need>& needs);

struct Deps {
    Flavor edition;
    QString searchPath;                   // Zephle::path()
    std::function<QString()> appName;     // AppName::shown, read on the worker
    std::function<QString()> personaName; // Marlo::name, read on the worker
    // The switched-on features that run through uv, as the alert names them; read on the worker.
    std::function<QStringList(const QString& personaName)> uvUsers;
    // Whether the claude agent is found the way a launch finds it; unset: `searchPath` alone.
    std::function<bool()> claudeFound;
    const platform::Processes* processes = nullptr;
    platform::Dialogs* dialogs = nullptr;
    std::function<void(const QString&)> copyText;       // the general clipboard, plain text
    std::function<void(std::function<void()>)> offMain; // runs work on a worker
    std::function<void(std::function<void()>)> onMain;  // hands work back to the main thread
    std::function<void(const QString&)> log;            // the app's log; main thread
};
// The running application's: the installed desktop, the clipboard, the global thread pool.
Deps live();

// Starts the probes off the main thread and returns at once; the alert, if any, follows on the
// main thread.
void check();
void check(const Deps& deps);
// A reopen of the running app: the alert asks the user to install, then reopen, so an alert
// that is up is looked at again (replaced, or taken down when nothing is missing). The check
// is once per launch: with no alert up, a reopen shows none.
void lookAgain();
void lookAgain(const Deps& deps);
// Shows the alert for `needs` and acts on the button chosen. Main thread. The alert does not
// hold up the application: it is answered later, and a check while one is up replaces it (or
// takes it down when nothing is missing any more), so there is never a second.
void show(const QList<Need>& needs, const Deps& deps);

// Runs `then` once this launch's check has had its say: at once when no check is under way and
// no alert is up, otherwise when the check found nothing or its alert was answered or taken
// down. What opens after the start (the welcome, the persona's set-up) waits here, so the one
// alert that says the app cannot work comes first and no window of ours covers it. Main thread.
void afterAlert(std::function<void()> then);
// Whether a check is under way or its alert is up.
bool holding();
// Whether this launch's last finished check found no claude agent; false before any has.
bool claudeMissing();

} // namespace Setup
