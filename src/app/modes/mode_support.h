#pragma once
// What several concerns' launch modes share: the event loop turned while a check on the running
// app waits, the overlay checks' output, the guide checks' broken scenes, the loaded agent
// store, the snippet checks' scratch library and the settings flag's pane word.
#include "base/devmodes/dev_mode_table.h"
#include "base/dock/checks/overlay_checks.h"
#include "base/snippets/checks/lens_checks.h"

#include <QJsonObject>
#include <optional>

class AgentStore;

namespace modes {

// The snippet checks delete, overwrite and save snippets, so they run on a scratch library:
// the bundle's built-in set with a user root and switched-off sets of their own, gone after.
// Where it lies is said on standard error, apart from the check's own lines.
devmodes::SelfTestHandler onScratchLibrary(void (*check)(const LensStore&, const LensChecks::Print&));
// The checks on the running overlay wait with the event loop turning, inside the main loop.
void spin(qint64 ms);
OverlayChecks::Io checkIo(devmodes::ProcessControl& io);
// The guide checks' canned scenes as a test breaks them on purpose: the JSON object in the file
// ZEPHLE_GUIDE_CHECK_SCENE names, read by the guide's check modes alone; unset, the checks run
// as they are.
QJsonObject guideCheckScene();
// The missions are known once the store's first read is in: one still under way is overtaken by
// a read at once (only when a flag comes within the start's first moments).
AgentStore& loadedStore();
// Why the word after "--settings" opens no pane of this edition; none when it names one or
// there is no word.
std::optional<QString> unknownPane(const devmodes::DevFlagLaunch& launch);

} // namespace modes
