#pragma once
// The desktop's system voices and its sound output, each made on first use: the Linux voices
// (flite and espeak-ng) and Qt Multimedia's default device; on a simulated desktop a sound
// output whose playbacks take their files' time and play nothing. They sit beside
// platform::Desktop rather than in it, since only speech uses them.
#include <memory>

namespace platform {

class AudioOutput;
class SpeechSynth;

SpeechSynth& speechSynth();
AudioOutput& audioOutput();

} // namespace platform
