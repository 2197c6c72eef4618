#pragma once
// One installed system voice as the speech rules see it, whichever engine speaks it.
#include <QString>

namespace platform {

struct SynthVoice {
    QString id;       // the engine's prefix and its own name: "flite:cmu_us_slt", "espeak:gmw/en-US"
    QString name;     // shown to the user
    QString language; // a locale id, language and region joined by a hyphen: "en-US", "zh-CN", "fr"
    int quality = 1;  // 1 default, 2 enhanced, 3 premium
    bool novelty = false;
    bool saysSymbols = true; // emoji and other symbols are said by name, not left out
    bool operator==(const SynthVoice&) const = default;
};

} // namespace platform
