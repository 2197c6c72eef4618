/*
 * Finds the script that outweighs Latin in a text, so that a matching voice can be picked, and
 * recognises texts made of symbols without words. Both functions walk code points rather than
 * UTF-16 units, so an emoji or a letter stored as a surrogate pair is judged as one character.
 * TextScript::of tallies Latin against every other script, takes the largest of those and looks up
 * its name and language in a fixed table.
 */
#include "base/speech/text_script.h"

#include <QChar>
#include <QHash>

namespace {

struct ScriptRow {
    const char* name;
    const char* language;
};

// The scripts a text may be in, with the language whose voice reads each: the language most of
// its readers speak where several share one (Russian for Cyrillic, Arabic for Arabic letters).
const QHash<int, ScriptRow>& scriptRows()
{
    static const QHash<int, ScriptRow> rows{
        {QChar::Script_Arabic, {"Arabic", "ar"}},
        {QChar::Script_Hebrew, {"Hebrew", "he"}},
        {QChar::Script_Cyrillic, {"Cyrillic", "ru"}},
        {QChar::Script_Greek, {"Greek", "el"}},
        {QChar::Script_Hangul, {"Hangul", "ko-KR"}},
        {QChar::Script_Thai, {"Thai", "th"}},
        {QChar::Script_Devanagari, {"Devanagari", "hi"}},
        {QChar::Script_Bengali, {"Bengali", "bn"}},
        {QChar::Script_Gurmukhi, {"Gurmukhi", "pa"}},
        {QChar::Script_Gujarati, {"Gujarati", "gu"}},
        {QChar::Script_Oriya, {"Oriya", "or"}},
        {QChar::Script_Tamil, {"Tamil", "ta"}},
        {QChar::Script_Telugu, {"Telugu", "te"}},
        {QChar::Script_Kannada, {"Kannada", "kn"}},
        {QChar::Script_Malayalam, {"Malayalam", "ml"}},
        {QChar::Script_Sinhala, {"Sinhala", "si"}},
        {QChar::Script_Armenian, {"Armenian", "hy"}},
        {QChar::Script_Georgian, {"Georgian", "ka"}},
        {QChar::Script_Ethiopic, {"Ethiopic", "am"}},
        {QChar::Script_Myanmar, {"Myanmar", "my"}},
        {QChar::Script_Cherokee, {"Cherokee", "chr"}},
        {QChar::Script_Khmer, {"Khmer", "km"}},
        {QChar::Script_Lao, {"Lao", "lo"}},
        {QChar::Script_Tibetan, {"Tibetan", "bo"}},
        {QChar::Script_Thaana, {"Thaana", "dv"}},
        {QChar::Script_Syriac, {"Syriac", "syr"}},
        {QChar::Script_Mongolian, {"Mongolian", "mn"}},
        {QChar::Script_Tifinagh, {"Tifinagh", "zgh"}},
    };
    return rows;
}

// Relies on the numeric order of QChar::Category, where the marks and the letters each form one
// unbroken run. Marks count because the vowel signs of scripts such as Devanagari are marks, not
// letters.
bool letterLike(QChar::Category c)
{
    return (c >= QChar::Mark_NonSpacing && c <= QChar::Mark_Enclosing)
           || (c >= QChar::Letter_Uppercase && c <= QChar::Letter_Other);
}

// Chinese and Japanese have voices of their own, chosen before a script is asked for.
bool chineseOrJapanese(QChar::Script s)
{
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana
           || s == QChar::Script_Bopomofo;
}

} // namespace

std::optional<TextScript> TextScript::of(const QString& text)
{
    int latin = 0;
    QHash<int, int> others;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const QChar::Script script = QChar::script(c);
        if (category == QChar::Number_DecimalDigit && script == QChar::Script_Common) {
            ++latin; // the digits every voice reads
            continue;
        }
        // Digits that belong to a script, such as the Devanagari ones, get past this and count for
        // their script.
        if (!letterLike(category) && category != QChar::Number_DecimalDigit)
            continue;
        if (script == QChar::Script_Latin)
            ++latin;
        else if (script != QChar::Script_Common && script != QChar::Script_Inherited && !chineseOrJapanese(script))
            ++others[script];
    }
    int most = 0;
    int mostScript = 0;
    // A QHash has no fixed iteration order, so a tie goes to the smaller script number; otherwise
    // the same text could get different answers.
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < mostScript)) {
            most = it.value();
            mostScript = it.key();
        }
    // A tie with Latin goes to Latin: "Привет 2024" has 6 against 4 and is Cyrillic, while "Привет
    // iPhone" has 6 against 6 and gives none.
    if (most == 0 || most <= latin)
        return std::nullopt;
    const auto row = scriptRows().constFind(mostScript);
    // An unlisted script still gives a result, with an empty language, so callers can tell it from
    // Latin text.
    if (row == scriptRows().cend())
        return TextScript{QStringLiteral("an unnamed script"), QString()};
    return TextScript{QString::fromLatin1(row->name), QString::fromLatin1(row->language)};
}

bool TextScript::symbolsOnly(const QString& text)
{
    bool symbol = false;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // This must come before letterLike(), which takes marks for letters and would reject an
        // emoji that carries one.
        if (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing)
            continue; // the marks that join emoji (variation selectors, keycaps)
        if (letterLike(category) || (category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other))
            return false;
        if (category >= QChar::Symbol_Math && category <= QChar::Symbol_Other)
            symbol = true;
    }
    // Punctuation and spaces neither help nor hurt: "👍 !" is true, "!?" is false, and so is an
    // empty text.
    return symbol;
}
