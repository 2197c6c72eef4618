#pragma once
// pocketsphinx with the system's US English model (/usr/share/pocketsphinx/model/en-us): the
// acoustic model, the trigram language model and the pronouncing dictionary. The decoder is
// made at load() (or the first recognition) and kept.
#include "platform/speech_recognizer.h"

#include <QMutex>
#include <QString>

namespace platform::lnx {

class SphinxRecognizer final : public SpeechRecognizer {
public:
    explicit SphinxRecognizer(QString modelRoot = QStringLiteral("/usr/share/pocketsphinx/model/en-us"));
    ~SphinxRecognizer() override;
    QString language() const override { return QStringLiteral("en"); }
    bool available() const override;
    bool load(QString* error) override;
    std::optional<Recognition> recognise(const QVector<float>& samples, QString* error) override;
    // Whether the decoder has been made.
    bool loaded() const;

private:
    // With the lock held.
    bool loadLocked(QString* error);
    QString root_;
    mutable QMutex lock_;
    void* decoder_ = nullptr; // ps_decoder_t, kept out of the header
    void* config_ = nullptr;  // cmd_ln_t
};

} // namespace platform::lnx
