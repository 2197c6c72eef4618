#pragma once
// Several pictures followed by the words that refer to them, in one pass into the target's
// message box: each picture pasted once and seen arriving before the next (or a short hand-off
// time allowed), then the words, then a check of what actually arrived. It shows no notice and
// plays no sound; it hands an outcome to its caller. The pacing runs over `SendIO`, so the
// enhancer's simulation drives the same logic against a fake app.
#include "base/foundation/clock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Paster;

struct SendIO {
    std::function<void(int index)> pasteOne;
    std::function<void()> pasteText;
    std::function<std::optional<int>()> size;
    std::function<bool()> textLanded;
};

struct Sent {
    bool ok = false;
    QString why;  // empty when ok, else one sentence for the user
    QString note; // the pass's duration ("812ms") and its pacing note
    bool operator==(const Sent&) const = default;
};

class OnePassSend {
public:
    static constexpr double handoffSeconds = 0.3;
    static constexpr qint64 pollMs = 20;
    static constexpr double wordsWaitSeconds = 1.0;

    explicit OnePassSend(Paster& paster) : paster_(paster) {}

    // Delivers the pictures and then the words; `done` gets the outcome once, later.
    void send(const QList<QByteArray>& pictures, const QString& text, std::function<void(Sent)> done);

    // The pacing: pictures in order, each waited for until the composer grows or `handoff`
    // seconds pass, then the words (when `text`) waited for up to 1 s. `finish` gets the
    // pacing note once.
    static void runSend(int pictures, bool text, SendIO io, double handoff, foundation::Scheduler& scheduler,
                        const foundation::Clock& clock, std::function<void(QString note)> finish);

private:
    Paster& paster_;
};
