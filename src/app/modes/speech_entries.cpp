// Speech's launch modes: transcription and the recogniser's benchmark.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "app/modes/stt_modes.h"
#include "base/speech/whisper.h"

using namespace devmodes;

namespace modes {

void addSpeechEntries(DevModeTable& t)
{
    t[UtilityKind::transcribe] = [](const UtilityMode& mode, ProcessControl& io) {
        SttModes::transcribe(std::get<Transcribe>(mode), Whisper::shared(), io);
    };
    t[UtilityKind::benchStt] = [](const UtilityMode& mode, ProcessControl& io) {
        SttModes::bench(std::get<BenchStt>(mode), Whisper::shared(), io);
    };
    t[SelfTest::transcribe] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // The process entry takes every --transcribe with a file after it, so this one has none:
        // the task ends the process at once without output.
        if (!launch.values.isEmpty()) {
            io.print(notAvailable(launch.flag())); // speech: transcription with the large model
            return notAvailableStatus;
        }
        io.post([&io] { io.exit(0); });
        return std::nullopt;
    };
}

} // namespace modes
