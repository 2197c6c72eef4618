#pragma once
// The voice agent's fixed vocabulary that other parts of the application show too: the reply
// styles, the prompt a voice session starts with, the short model names and the list of model
// choices every model picker offers.
#include "base/speech/voice_language.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

struct VoiceAgent {
    enum class Style { brief, normal, detailed };
    struct Model {
        QString id; // a short name ("opus"), or empty for the engine's default
        QString label;
        bool operator==(const Model&) const = default;
    };

    static QList<Style> styles() { return {Style::brief, Style::normal, Style::detailed}; }
    // The value stored under "voiceStyle", and back: none for any other text.
    static QString rawValue(Style style);
    static std::optional<Style> style(const QString& raw);
    // The stored setting as the agent reads it: brief, detailed, else normal (absent included).
    static Style storedStyle(const std::optional<QString>& raw);
    static QString label(Style style);

    // The system prompt of a voice session. The language line names the chosen language unless
    // it is English or a Whisper model is the recognizer (Whisper hears every language alike).
    static QString prompt(Style style, const VoiceLanguage& language, bool whisperChosen);
    // With the shared voice's language and recognizer (the settings' language without one).
    static QString prompt(Style style);
    // The rules for speech, also used by the Telegram bridge's voice notes.
    static const QString& speechRules();

    // A model family's short name to the identifier used when models.json does not say.
    static const QMap<QString, QString>& knownAs();
    // The engine's default first, then opus, fable, sonnet and haiku, each labelled with the
    // display name of its identifier (models.json of the data home, else knownAs). Read afresh
    // on every call; a file that is not an object of texts counts as empty.
    static QList<Model> models();
    static QList<Model> models(const QString& modelsFile);
};
