#pragma once
// Each concern's launch modes, registered into the one table by its own unit of src/app/modes/
// beside the checks it runs; devModeEntries() calls them all. Each fills its utility modes (run
// instead of the application), its self-test launch modes (inside the application's start; each
// ends the process) and its developer launch flags (after a normal start).
#include "base/devmodes/dev_mode_table.h"

namespace modes {

// The windows a flag opens (settings, commands, usage, the persona, the checklist board), the
// menus' dump and the composed render.
void addShellEntries(devmodes::DevModeTable& t);
// The agents' timing and the agents window opened at a mission.
void addAgentsEntries(devmodes::DevModeTable& t);
// Transcription and the recogniser's benchmark.
void addSpeechEntries(devmodes::DevModeTable& t);
// The picture labels and the paste target check.
void addPasteEntries(devmodes::DevModeTable& t);
// The snippet library's checks on a scratch library, the snippet window, the Snippets menu's check
// and picture.
void addSnippetsEntries(devmodes::DevModeTable& t);
// The live status card's render.
void addStatusEntries(devmodes::DevModeTable& t);
// The brief check and the history window.
void addHistoryEntries(devmodes::DevModeTable& t);
// The fleet pictures and the fleet chart.
void addFleetEntries(devmodes::DevModeTable& t);
// The serve mode, the ring and talk checks and the test talk links.
void addPhoneEntries(devmodes::DevModeTable& t);
// The send simulation and check, the Enhance render, its recent and pill checks and its window.
void addEnhanceEntries(devmodes::DevModeTable& t);
// The dock's timing, the dock opened, and the window order and float checks on the running overlay.
void addDockEntries(devmodes::DevModeTable& t);
// The guide's timing, simulations, pictures and checks, opening it, and what it sees.
void addGuideEntries(devmodes::DevModeTable& t);

} // namespace modes
