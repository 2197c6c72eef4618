#pragma once
// The developer flags that open the live guide or report what it sees, over the running
// application.
#include "base/devmodes/process_control.h"

namespace GuideModes {

// Opens the guide for the app in front, as the menus' "Guide me…" does.
void open();
// Reads what the settings' live view would show for four seconds, then what the guide reads of
// the Claude app (all of it, then its window alone), prints both lines and returns 0.
int seesReport(devmodes::ProcessControl& io);

} // namespace GuideModes
