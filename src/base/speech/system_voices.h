#pragma once
// Which system voice speaks what: the ranked lists the settings offer, the best voice of a
// language, the voice the desktop would give a language asked for by its locale, and a voice's
// label. Pure rules over a list of voices, so they hold for any engine's list.
#include "platform/synth_voice.h"

#include <QList>
#include <QString>
#include <optional>

namespace SystemVoices {

using platform::SynthVoice;

// English voices (language "en…"), novelty voices left out, by score (ten times the quality,
// plus one for "Samantha") and then by name; voices that rank equal keep the list's order.
QList<SynthVoice> english(const QList<SynthVoice>& all);
// Chinese voices ("zh…") by quality, then Mandarin before Cantonese, then by name.
QList<SynthVoice> chinese(const QList<SynthVoice>& all);
// Whether a locale is Cantonese: "yue…", "zh-HK" or "zh-MO".
bool cantonese(const QString& locale);
// The voice that reads Chinese text to someone who speaks `language`: a Cantonese voice for a
// Cantonese language, else a Mandarin one (the first of chinese() that is not Cantonese); the
// other kind only when there is no voice of the right one; none without a Chinese voice.
std::optional<SynthVoice> forChinese(const QList<SynthVoice>& all, const QString& language);
// Japanese voices (exactly "ja-JP") by quality; at equal quality "Kyoko" first, else the
// list's order.
QList<SynthVoice> japanese(const QList<SynthVoice>& all);

// The voice with this id, novelty voices included (a user may have chosen one).
std::optional<SynthVoice> byId(const QList<SynthVoice>& all, const QString& id);
// Of the voices whose language is exactly `language` (novelty left out), the first of the
// highest quality; none when there is none.
std::optional<SynthVoice> best(const QList<SynthVoice>& all, const QString& language);
// The voice the desktop gives a language: the best one of exactly that locale, else the best
// of the same language (its home region first: "fr-FR" for "fr-BE", Mandarin's "zh-CN" for
// "zh-TW"), Latin American Spanish
// ("es-419") for a Latin American region, and Cantonese ("yue") found as "zh-HK"; none when
// the language has no voice at all.
std::optional<SynthVoice> forLanguage(const QList<SynthVoice>& all, const QString& language);

// "Name, language", and " (premium)" or " (enhanced)" for the higher qualities.
QString label(const SynthVoice& voice);

} // namespace SystemVoices
