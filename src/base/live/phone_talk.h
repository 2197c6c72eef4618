#pragma once
// The phone call's tests of what the caller said, before a turn is asked: whether the words
// are only the phone's microphone hearing the Mac's own answer, and whether an utterance
// stops in the middle of a thought (then the "Mm-hm." clip plays at once).
#include <QString>
#include <QStringList>

struct PhoneTalk {
    // True when at least 60 % of the heard words, repeats counted, are words of what was
    // said. Words: lower-cased pieces between characters that are not letters, marks or
    // numbers. False when either side has no word.
    static bool isEcho(const QString& heard, const QString& said);
    // True when the text ends in ",", "...", "…" or "-", or, without a final ".", "?", "!",
    // "。", "！" or "？", its last word (punctuation trimmed) is one that leaves a thought open.
    static bool midThought(const QString& text);

    // The words of a text as the echo test counts them.
    static QStringList words(const QString& text);
};
