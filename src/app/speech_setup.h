#pragma once
// The speech service of the running app: the desktop's voice made the shared one (which the
// shared agent store reads finished answers aloud with while "autoSpeak" is on) and the report
// cards' "Read aloud".

// Makes the voice once; later calls do nothing.
void installSpeech();
