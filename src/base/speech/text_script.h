#pragma once
// The writing system a text is in, as the choice of a system voice needs it: a voice says the
// letters of its own language (and Latin ones), so Arabic, Hebrew, Cyrillic or Hangul given to
// an English voice is spelled out or not heard at all. Chinese and Japanese are told apart
// before this (Voice::isChinese, Voice::isJapanese) and are not counted here.
#include <QString>
#include <optional>

struct TextScript {
    QString name;     // "Arabic", as the log says it
    QString language; // the language a voice of it speaks ("ar", "ko-KR"); empty when none is known
    bool operator==(const TextScript&) const = default;

    // The script most of the text's letters are in when it is not Latin; none for text mostly in
    // Latin letters (digits count as Latin) and for text without letters.
    static std::optional<TextScript> of(const QString& text);
    // No letter or digit, and at least one symbol: a text of emoji alone.
    static bool symbolsOnly(const QString& text);
};
