#pragma once
// The install location checks, run once shortly after launch, each with at most one alert:
// - MoveToApplications: the application runs from a mounted volume or a translocated copy;
//   offer to copy it into the Applications folder and relaunch it from there.
// - OtherBuild: another build of the same edition line runs at the same time; offer to quit
//   one of them, since two copies fight over the same global keys and bot.
// Neither remembers an answer: the question comes again at the next launch.
#include "base/shell/flavor.h"

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
struct Bundle;
struct Folders;
struct RunningApp;
class Dialogs;
class Processes;
class Workspace;
} // namespace platform

namespace InstallLocation {

// Whether a bundle at this path is offered the move: under "/Volumes/" or translocated.
bool needsMove(const QString& bundlePath);
// "<applications>/<the bundle folder's name>".
QString destinationFor(const QString& bundlePath, const QString& applicationsFolder);

// Copies a folder tree: files with their permissions, folders, symbolic links as links.
// Returns the error text on failure; what was written is left for the caller to remove.
using Copier = std::function<std::optional<QString>(const QString& from, const QString& to)>;
std::optional<QString> copyTree(const QString& from, const QString& to);

// Moves a file or folder to the Trash; the error text on failure.
using Trasher = std::function<std::optional<QString>(const QString& path, QString* pathInTrash)>;
std::optional<QString> moveToTrash(const QString& path, QString* pathInTrash);

// Puts a copy of `source` at `destination` without ever leaving the user without a working
// copy: the copy goes to a hidden sibling first; only once it is whole does an earlier copy at
// the destination go to the Trash and the new one take its name. On any failure the
// destination is as it was and the partial copy is removed. Returns the error text.
std::optional<QString> install(const QString& source, const QString& destination, const Copier& copier = copyTree,
                               const Trasher& trasher = moveToTrash);

} // namespace InstallLocation

struct InstallDeps {
    const platform::Bundle* bundle = nullptr;
    const platform::Folders* folders = nullptr;
    const platform::Workspace* workspace = nullptr;
    const platform::Processes* processes = nullptr;
    platform::Dialogs* dialogs = nullptr;
    Flavor edition;
    QMap<QString, QString> builds;           // Flavor::builds(): identifier to label
    std::function<QString()> appName;        // AppName::shown
    std::function<QString()> personaName;    // Marlo::name
    std::function<void(const QString&)> log; // Log::line
    std::function<void()> terminate;         // the normal quit
    // The polite quit of another copy; its answer is not awaited.
    std::function<void(const platform::RunningApp&)> quitOther;
    InstallLocation::Copier copier = InstallLocation::copyTree;
    InstallLocation::Trasher trasher = InstallLocation::moveToTrash;
};

namespace InstallChecks {
// The running application's: the installed desktop and the normal quit.
InstallDeps live();
// Both checks in order; the second is skipped when the first ends the application.
void run();
void run(const InstallDeps& deps);
// Whether a check has asked the application to end in this process.
bool ending();
} // namespace InstallChecks

namespace MoveToApplications {
// Returns whether the application is ending (the copy was made and the relaunch started).
bool check();
bool check(const InstallDeps& deps);
} // namespace MoveToApplications

namespace OtherBuild {
// Nothing is shown when a check already ended the application.
void check();
void check(const InstallDeps& deps);
} // namespace OtherBuild
