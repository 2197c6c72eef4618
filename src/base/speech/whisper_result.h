#pragma once
// One result of a Whisper pass: its text, the language the engine names and the average
// log-probability of each of its segments.
#include <QList>
#include <QString>

struct WhisperResult {
    QString text;
    QString language;
    QList<float> segmentLogProbs;
    bool operator==(const WhisperResult&) const = default;
};
