#pragma once
// The maker's separate app for sessions kept in another Claude account's sidebar: found by its
// bundle identifier, else at its install places, and only opened, never driven.
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class Dialogs;
class Workspace;
} // namespace platform

namespace Draxel {

inline const QString bundleId = QStringLiteral("com.corvane.draxel");

struct Deps {
    platform::Workspace* workspace = nullptr;
    platform::Dialogs* dialogs = nullptr;
    // The install places in the order they are tried: the applications folder's, then the one
    // under the user's home.
    QStringList places;
    std::function<bool(const QString& path)> exists;

    // The running app's (the installed desktop's), as src/app/wiring/history_wiring.cpp makes them.
    static Deps process();
};

// Opens the app, or says in an alert that it is not installed.
void open(const Deps& deps);
inline void open() { open(Deps::process()); }

} // namespace Draxel
