#pragma once
// The one aggregate of desktop services. main() builds it once from the environment and
// installs it; every service reaches the desktop through it, and tests install their own.
#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/workspace.h"
#include <QHash>
#include <QMutex>
#include <memory>

namespace platform {

class Desktop {
public:
    Desktop(Bundle bundle, Folders folders, std::shared_ptr<Workspace> workspace,
            std::shared_ptr<Processes> processes);
    ~Desktop();

    const Bundle& bundle() const { return bundle_; }
    const Folders& folders() const { return folders_; }
    Workspace& workspace() const { return *workspace_; }
    Processes& processes() const { return *processes_; }

    // The application's own domain: its bundle identifier, else the executable's name.
    Defaults& standardDefaults();
    // Another application's domain (the settings migration reads earlier builds' domains).
    Defaults& domain(const QString& name);

    // The installed desktop; built from the environment on first use when none was installed.
    static Desktop& current();
    static void install(std::shared_ptr<Desktop> desktop);
    // The Linux desktop for this process: the bundle around the running executable, the
    // user's folders and the /proc-backed application table.
    static std::shared_ptr<Desktop> fromEnvironment();

private:
    Bundle bundle_;
    Folders folders_;
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Processes> processes_;
    QMutex domainsLock_;
    QHash<QString, Defaults*> domains_;
};

} // namespace platform
