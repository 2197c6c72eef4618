#pragma once
// The voice of the running app: the desktop's speech service made the shared voice (which the
// shared agent store reads finished answers aloud with while "autoSpeak" is on, and the report
// cards' "Read aloud" speaks through), and the hold-to-talk voice agent over it, the agent
// store and the desktop's key monitors, shown in the dock's voice tile and told of a new
// persona name.

struct MenuContext;
struct StartupServices;

namespace wiring {

// Makes the voice once; later calls do nothing.
void installSpeech();
// The report cards' "Read aloud" (ReportOutlets' speech), which makes the voice at its first use.
void installSpeechOutlet();
// Makes the agent once and starts it; later calls do nothing. After installSpeech().
void installVoiceAgent();
// The start's voiceAgent hook.
void voiceStart(StartupServices& s);
// The menu-bar menu's "Talk to <name>: talk keys on".
void voiceMenus(MenuContext& ctx);

} // namespace wiring
