#pragma once
// One of the ten languages the user can choose for dictation and speech: the locale given to
// the recognizer and stored under "voiceLanguage", and its name in its own language.
#include <QList>
#include <QString>
#include <optional>

namespace platform {
class Defaults;
}

struct VoiceLanguage {
    QString id;    // "en-US": language and region
    QString label; // "English"

    bool operator==(const VoiceLanguage&) const = default;

    // The ten, in the order pickers show them.
    static const QList<VoiceLanguage>& all();
    // The row whose id is `stored`; English ("en-US") for any other text or none.
    static VoiceLanguage named(const std::optional<QString>& stored);
    // The user's choice, the setting "voiceLanguage".
    static VoiceLanguage chosen();
    static VoiceLanguage chosen(const platform::Defaults& defaults);

    // The short code a turn carries: the first two characters of the id ("yu" for "yue-CN").
    QString code() const { return id.left(2); }
};
