#pragma once
// The desktop's own speech recogniser: a clip of 16 kHz mono samples in, the words heard and how
// sure the recogniser is out. Recognising blocks its thread for about the clip's length, so
// callers run it on a worker; calls are serialised inside.
#include <QString>
#include <QVector>
#include <optional>

namespace platform {

struct Recognition {
    QString text;
    // The natural logarithm of the recogniser's posterior for the text: 0 or below.
    double logPosterior = 0;
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // The language the recogniser hears, as a two-letter code.
    virtual QString language() const = 0;
    // Whether its model is installed; recognise() fails without it.
    virtual bool available() const = 0;
    // Loads the model now, once (it blocks for seconds, so callers run it on a worker); false
    // with the reason in `error` when it cannot. recognise() loads it first when nobody did.
    virtual bool load(QString* error) = 0;
    // The words in `samples` (16 kHz mono, -1 to 1), or none with the reason in `error`.
    virtual std::optional<Recognition> recognise(const QVector<float>& samples, QString* error) = 0;
};

// The desktop's recogniser, made on first use (its model loads at load() or the first recognition).
SpeechRecognizer& speechRecognizer();

} // namespace platform
