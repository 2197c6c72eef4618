#pragma once
// The receiver of a live session's answer: each piece as it can be spoken, and each turn's end.
// Both are called on the GUI thread.
#include <QString>
#include <optional>

class LiveSessionDelegate {
public:
    virtual ~LiveSessionDelegate() = default;
    // One piece of the answer to `turn`: a sentence, an early first phrase or a filler phrase.
    virtual void spoke(const QString& sentence, const QString& turn) = 0;
    // The turn ended; `sessionID` is the engine's conversation known then, for the next
    // session's resume.
    virtual void finished(const QString& turn, const std::optional<QString>& sessionID, bool ok) = 0;
};
