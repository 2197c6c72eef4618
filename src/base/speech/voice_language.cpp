/*
 * Holds the table of speech languages and turns the stored setting into one of its rows. The match
 * is by exact id, so a missing or unknown value still gives a usable language.
 */
#include "base/speech/voice_language.h"

#include "base/foundation/setting.h"
#include "base/speech/speech_settings.h"

namespace {
const Setting<QString>& kChosen = speech_settings::language;
}

const QList<VoiceLanguage>& VoiceLanguage::all()
{
    // The first row is also what named() falls back to, so English has to stay at the top whatever
    // else is reordered.
    static const QList<VoiceLanguage> table{
        {QStringLiteral("en-US"), QStringLiteral("English")},
        {QStringLiteral("zh-CN"), QStringLiteral("中文 (简体)")},
        {QStringLiteral("zh-TW"), QStringLiteral("中文 (繁體)")},
        {QStringLiteral("yue-CN"), QStringLiteral("粵語")},
        {QStringLiteral("ja-JP"), QStringLiteral("日本語")},
        {QStringLiteral("ko-KR"), QStringLiteral("한국어")},
        {QStringLiteral("es-MX"), QStringLiteral("Español")},
        {QStringLiteral("fr-FR"), QStringLiteral("Français")},
        {QStringLiteral("de-DE"), QStringLiteral("Deutsch")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português")},
    };
    return table;
}

VoiceLanguage VoiceLanguage::named(const std::optional<QString>& stored)
{
    for (const VoiceLanguage& l : all()) {
        if (stored && l.id == *stored)
            return l;
    }
    return all().first();
}

// The setting is read again on each call, so a changed choice counts from the next call on.
VoiceLanguage VoiceLanguage::chosen() { return named(kChosen.stored()); }

VoiceLanguage VoiceLanguage::chosen(const platform::Defaults& defaults) { return named(kChosen.stored(defaults)); }
