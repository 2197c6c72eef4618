#pragma once
// The user's folders, mapped from the places the desktop conventions name to their Linux
// homes (XDG base directories). Worked out once from the environment; tests build their own.
#include <QProcessEnvironment>
#include <QString>

namespace platform {

struct Folders {
    QString home;         // the user's home folder
    QString temp;         // the temporary folder
    QString dataRoot;     // "Application Support": $XDG_DATA_HOME, else ~/.local/share
    QString stateRoot;    // "Logs": $XDG_STATE_HOME, else ~/.local/state
    QString configRoot;   // $XDG_CONFIG_HOME, else ~/.config (the defaults store lives under it)
    QString systemConfig; // system-wide configuration: /etc
    QString applications; // where installed bundles live: /opt

    QString applicationSupport() const { return dataRoot; }
    QString logs() const { return stateRoot; }

    static Folders fromEnvironment(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // Everything under one root folder, for tests: root/home, root/home/.local/share, root/etc, ...
    static Folders under(const QString& root);
};

} // namespace platform
