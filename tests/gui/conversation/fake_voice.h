#pragma once
// A voice driven by the test: dictation that hears what the test says, speech that only
// records what it was asked to speak. Installed as the shared voice while it lives.
#include "base/speech/voice.h"

#include <QList>
#include <QTimer>
#include <functional>
#include <utility>

class FakeVoice final : public Voice {
public:
    FakeVoice() { Voice::setShared(this); }
    ~FakeVoice() override { Voice::setShared(nullptr); }

    int starts = 0;
    QList<std::pair<QString, QString>> spoken;   // (text, id)
    std::function<void(const QString&)> pending; // the completion of the dictation being finished

    void startListening() override
    {
        if (listening())
            return;
        ++starts;
        stop();
        setListening(true);
        setHeard(QString());
    }
    void finishListening(std::function<void(const QString&)> done) override
    {
        if (!listening())
            return;
        setListening(false);
        pending = std::move(done);
    }
    void speak(const QString& text, const QString& id) override
    {
        spoken.append({text, id});
        setSpeakingID(id);
    }
    void stop() override { setSpeakingID(std::nullopt); }
    void beginSpeaking(const QString& id) override { setSpeakingID(id); }
    void appendSpeech(const QString& text) override { spoken.append({text, speakingID().value_or(QString())}); }
    void endSpeaking() override {}
    void render(const QString&, QObject* context, std::function<void(const QStringList&)> done) override
    {
        QTimer::singleShot(0, context ? context : this, [done] { done({}); });
    }

    // What the recognizer hears so far, and the end of the dictation with its final text.
    void hear(const QString& text) { setHeard(text); }
    void recognise(const QString& text)
    {
        if (auto done = std::exchange(pending, {}))
            done(text);
    }
    void finishSpeaking() { setSpeakingID(std::nullopt); }
};
