#pragma once
// The voices' and the recognizer's user settings.
#include "base/foundation/setting.h"

namespace speech_settings {
inline const Setting<bool> autoSpeak{QStringLiteral("autoSpeak"), false};
inline const Setting<QString> voiceID{QStringLiteral("voiceID"), QString()};
inline const Setting<QString> chineseVoice{QStringLiteral("chineseVoice"), QString()};
// The language the user speaks, a VoiceLanguage id.
inline const Setting<QString> language{QStringLiteral("voiceLanguage"), QStringLiteral("en-US")};
// The recognizer: empty for the system's, else a Whisper model's id.
inline const Setting<QString> recognizer{QStringLiteral("recognizer"), QString()};
} // namespace speech_settings
