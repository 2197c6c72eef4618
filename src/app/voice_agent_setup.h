#pragma once
// The hold-to-talk voice agent of the running app: made once over the shared voice, the agent
// store and the desktop's key monitors, shown in the dock's voice tile and told of a new persona
// name. After installSpeech().

struct MenuServices;

// Makes the agent once and starts it; later calls do nothing.
void installVoiceAgent();
// The menu-bar menu's "Talk to <name>: talk keys on".
void installVoiceAgentMenu(MenuServices& services);
