#pragma once
// One caller utterance of a phone call (or the greeting) and its answer as the phone collects
// it: the answer's sentences and their clip names, index for index, appended as they are
// rendered, and the timing marks of the turn.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

struct PhoneTurn {
    QString heard;
    // The label of the recogniser that heard it ("PocketSphinx (English)", a Whisper model's,
    // the phone's own when it sent the words); empty for the greeting.
    QString heardBy;
    // One entry per clip, in playing order; a sentence rendered into several clips has its
    // text on the first and "" on the others.
    QStringList sentences;
    // The clip names beside `sentences`; "" where a sentence got no audio.
    QStringList audio;
    bool done = false;
    bool end = false;
    // One more than the highest position the phone has fetched.
    qint64 played = 0;
    // When the caller began speaking, in milliseconds on the phone's clock; 0 when unknown.
    double said = 0;
    // Timing marks ("received", "heard", "text", "voiced", "played") in milliseconds since
    // 1970, each set once.
    QHash<QString, qint64> t;

    void mark(const QString& name, qint64 ms)
    {
        if (!t.contains(name))
            t.insert(name, ms);
    }
    void append(const QString& sentence, const QString& clip)
    {
        sentences.append(sentence);
        audio.append(clip);
    }
    // The seconds from mark a to mark b, or none when either is missing.
    std::optional<double> gap(const QString& a, const QString& b) const
    {
        if (!t.contains(a) || !t.contains(b))
            return std::nullopt;
        return (t.value(b) - t.value(a)) / 1000.0;
    }
};
