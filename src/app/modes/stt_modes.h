#pragma once
// The speech utility modes: "--transcribe" prints one file's text with the language heard, and
// "--bench-stt" prints one JSON record for the model's load and one per run. Both end the
// process themselves once done.
#include "base/devmodes/launch_args.h"

#include <QJsonObject>

class Whisper;
namespace devmodes {
class ProcessControl;
}

namespace SttModes {

void transcribe(const devmodes::Transcribe& mode, Whisper& whisper, devmodes::ProcessControl& io);
void bench(const devmodes::BenchStt& mode, Whisper& whisper, devmodes::ProcessControl& io);
// One record as a line: compact, keys sorted, every "/" written "\/".
QString record(const QJsonObject& object);

} // namespace SttModes
