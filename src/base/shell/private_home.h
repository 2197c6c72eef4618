#pragma once
// The data home holds the user's missions, prompts, memory and transcripts: it is private to
// the user. A home that does not exist is made 0700; an existing one is tightened once
// (folders 0700, files without group and other bits), which leaves ".private" behind, so a
// home the user opens again later on purpose stays as the user set it.
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
struct Folders;
}

namespace Zephle {

struct HomePrivacy {
    bool ran = false; // false: made private before (the marker is there)
    int folders = 0;  // folders whose group or other bits were taken away
    int files = 0;    // files likewise
};

// Over a given home, logging through `log` what it changed. Links are never followed.
HomePrivacy makeHomePrivate(const QString& home, const std::function<void(const QString&)>& log);
// Over the data home, into the app's log. Any thread: the start walks an existing home on a
// worker once its first window is up.
void makeHomePrivate();
// Whether `home` was made private before (its marker is there): nothing is left to walk.
bool homeIsPrivate(const QString& home);

// Removes the temporaries that interrupted atomic writes left in the data home, the settings
// folder and the app's state folder (platform::sweepInterruptedWrites), saying in the log how
// many went. Any thread: the start runs it on a worker, since a long history makes a long walk.
int sweepInterruptedWrites(const QStringList& folders, const std::function<void(const QString&)>& log);
// The folders swept, for the data home `home` and the desktop's `folders`.
QStringList sweptFolders(const QString& home, const platform::Folders& folders);
void sweepInterruptedWrites();

} // namespace Zephle
