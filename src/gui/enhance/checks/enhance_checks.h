#pragma once
// The Enhance window's self-checks, run inside the application on the real window and pill
// ("--pill-check", "--enhance-recent-check <out>"): each prints one line per check and ends
// with a status that says whether every check held.
#include <QString>

namespace devmodes {
class ProcessControl;
}

namespace EnhanceChecks {

// Folding, dragging (the mouse made up), the kept place, the click that reopens the window;
// the user's saved pill place is left as it was. Returns the exit status.
int pillCheck(devmodes::ProcessControl& io);
// Listing, saving, reopening and the sent mark of the saved asks, in the app's data home,
// which it leaves as it found it; then a picture of the window at `out`.
int recentCheck(devmodes::ProcessControl& io, const QString& out);

} // namespace EnhanceChecks
