/*
 * Turns the user's voice settings into the text a voice session is started with. A stored style is
 * parsed back into the enum, with normal standing in for whatever is absent or unknown, and the
 * style then picks one sentence of the prompt. The prompt is put together from that sentence, a
 * rule on the language of the answer, an optional hint at the user's usual language and the shared
 * speech rules. No state is kept here apart from the constant rules text.
 */
#include "base/live/voice_agent.h"

#include "base/models/model_name.h"
#include "base/shell/zephle.h"
#include "base/speech/voice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// The normal case leaves the switch and shares the return below it, so a value outside the enum is
// also written as "normal".
QString VoiceAgent::rawValue(Style style)
{
    switch (style) {
    case Style::brief:
        return QStringLiteral("brief");
    case Style::detailed:
        return QStringLiteral("detailed");
    case Style::normal:
        break;
    }
    return QStringLiteral("normal");
}

// Compares with rawValue() for each style, so the two directions cannot drift apart; a new style
// has to be added to styles() to be readable again. The match is exact, case included.
std::optional<VoiceAgent::Style> VoiceAgent::style(const QString& raw)
{
    for (Style s : styles()) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

VoiceAgent::Style VoiceAgent::storedStyle(const std::optional<QString>& raw)
{
    const auto s = raw ? style(*raw) : std::nullopt;
    return s.value_or(Style::normal);
}

QString VoiceAgent::label(Style style)
{
    switch (style) {
    case Style::brief:
        return QStringLiteral("Brief (one sentence)");
    case Style::detailed:
        return QStringLiteral("Detailed");
    case Style::normal:
        break;
    }
    return QStringLiteral("Normal (a few sentences)");
}

namespace {
QString styleSentence(VoiceAgent::Style style)
{
    switch (style) {
    case VoiceAgent::Style::brief:
        return QStringLiteral("Answer in one short sentence.");
    case VoiceAgent::Style::detailed:
        return QStringLiteral("Answer in a short spoken paragraph, up to about six sentences.");
    case VoiceAgent::Style::normal:
        break;
    }
    return QStringLiteral("Answer in one to three short sentences.");
}
} // namespace

const QString& VoiceAgent::speechRules()
{
    static const QString rules = QStringLiteral(
        "Write for the ear: plain spoken sentences, no lists, tables, links, markdown or headings. Numbers as words "
        "the way you'd say them: \"half a mile to a mile\", \"about eight hundred dollars\", \"two thirty in the "
        "afternoon\", \"ninety five percent\". No digits, symbols, abbreviations or URLs. Say \"for example\" not "
        "\"e.g.\", \"Saint\" not \"St.\", \"and\" not \"&\". Round numbers unless exactness matters. Keep it short: "
        "two or three sentences, then stop. When the full answer is long (a poem, a story, a list, steps), give the "
        "gist and offer the rest (\"Want me to read the whole poem?\"); read something long in full only when they "
        "clearly ask for all of it.");
    return rules;
}

QString VoiceAgent::prompt(Style style, const VoiceLanguage& language, bool whisperChosen)
{
    QString out = QStringLiteral(
        "You're talking with the user by voice; every word you write is read aloud by a speech engine. ");
    out += styleSentence(style);
    out += QStringLiteral(
        "\nAnswer in the language the user just spoke; if they switch languages, switch with them.\n");
    // The test is on the start of the id, so "en-US" counts as English just as "en" does.
    if (!language.id.startsWith(QLatin1String("en")) && !whisperChosen)
        out += QStringLiteral("They usually speak ") + language.label + QLatin1Char('.');
    out += QLatin1Char('\n');
    out += speechRules();
    return out;
}

QString VoiceAgent::prompt(Style style)
{
    // The shared voice knows the language and recognizer in use, so it comes first. Without one,
    // no Whisper model is assumed and the chosen language is named unless it is English.
    if (const Voice* voice = Voice::shared())
        return prompt(style, voice->language(), voice->whisperModel().has_value());
    return prompt(style, VoiceLanguage::chosen(), false);
}
