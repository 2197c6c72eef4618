// The one table of what every utility mode, self-test launch mode and developer launch flag runs
// in this build. An entry left empty prints "<flag>: not available in this build" and ends the
// process with status 2; each concern fills its own entries in its unit of src/app/modes/.
#include "app/modes/entries.h"
#include "app/zephle_app.h"

// Each concern registers its own entries beside its checks (src/app/modes/).
devmodes::DevModeTable devModeEntries()
{
    devmodes::DevModeTable t;
    modes::addShellEntries(t);
    modes::addAgentsEntries(t);
    modes::addSpeechEntries(t);
    modes::addPasteEntries(t);
    modes::addSnippetsEntries(t);
    modes::addStatusEntries(t);
    modes::addHistoryEntries(t);
    modes::addFleetEntries(t);
    modes::addPhoneEntries(t);
    modes::addEnhanceEntries(t);
    modes::addDockEntries(t);
    modes::addGuideEntries(t);
    return t;
}
