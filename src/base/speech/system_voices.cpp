/*
 * Chooses voices by filtering and ranking the list it is given, without keeping state. english(),
 * chinese() and japanese() return whole ranked lists built on kept(), and forChinese() picks from
 * such a list. best() and forLanguage() answer for a single locale by scanning in list order,
 * where a later voice must beat the current choice to replace it. Locales are compared through
 * primary() and region(), which split a tag such as "zh-HK" at its hyphens.
 */
#include "base/speech/system_voices.h"

#include "base/foundation/plain_order.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace SystemVoices {

namespace {
// Drops novelty voices and keeps the list's order, which the stable sorts of the callers rely on
// for voices that rank equal.
QList<SynthVoice> kept(const QList<SynthVoice>& all, const std::function<bool(const QString&)>& language)
{
    QList<SynthVoice> out;
    for (const SynthVoice& v : all)
        if (!v.novelty && language(v.language))
            out.append(v);
    return out;
}

// "zh-HK" gives "zh" here and "HK" from region(); a bare "zh" has an empty region. Fixing the
// letter case lets callers compare with plain constants.
QString primary(const QString& locale) { return locale.section(QLatin1Char('-'), 0, 0).toLower(); }
QString region(const QString& locale) { return locale.section(QLatin1Char('-'), 1, 1).toUpper(); }
} // namespace

QList<SynthVoice> english(const QList<SynthVoice>& all)
{
    QList<SynthVoice> out = kept(all, [](const QString& l) { return l.startsWith(QLatin1String("en")); });
    // The name only breaks ties within a quality: at quality 2 "Samantha" scores 21 against 20 for
    // the others, still below the 30 of quality 3.
    auto score = [](const SynthVoice& v) { return v.quality * 10 + (v.name == QLatin1String("Samantha") ? 1 : 0); };
    std::stable_sort(out.begin(), out.end(), [&](const SynthVoice& a, const SynthVoice& b) {
        if (score(a) != score(b))
            return score(a) > score(b);
        return foundation::plainLess(a.name, b.name);
    });
    return out;
}

// Names alone would put "Chinese (Cantonese)" before "Chinese (Mandarin)": the Chinese most
// readers expect comes first among equals.
QList<SynthVoice> chinese(const QList<SynthVoice>& all)
{
    QList<SynthVoice> out = kept(all, [](const QString& l) { return l.startsWith(QLatin1String("zh")); });
    std::stable_sort(out.begin(), out.end(), [](const SynthVoice& a, const SynthVoice& b) {
        if (a.quality != b.quality)
            return a.quality > b.quality;
        // Reached only when exactly one of the two is Cantonese, so `a` goes first precisely when
        // it is the other kind.
        if (cantonese(a.language) != cantonese(b.language))
            return !cantonese(a.language);
        return foundation::plainLess(a.name, b.name);
    });
    return out;
}

bool cantonese(const QString& locale)
{
    const QString r = region(locale);
    return primary(locale) == QLatin1String("yue")
           || (primary(locale) == QLatin1String("zh") && (r == QLatin1String("HK") || r == QLatin1String("MO")));
}

std::optional<SynthVoice> forChinese(const QList<SynthVoice>& all, const QString& language)
{
    const QList<SynthVoice> ranked = chinese(all);
    const bool wantCantonese = cantonese(language);
    // The list is already ranked, so the first voice of the wanted kind is also the best of that
    // kind.
    for (const SynthVoice& v : ranked)
        if (cantonese(v.language) == wantCantonese)
            return v;
    if (!ranked.isEmpty())
        return ranked.first();
    return std::nullopt;
}

QList<SynthVoice> japanese(const QList<SynthVoice>& all)
{
    QList<SynthVoice> out = kept(all, [](const QString& l) { return l == QLatin1String("ja-JP"); });
    std::stable_sort(out.begin(), out.end(), [](const SynthVoice& a, const SynthVoice& b) {
        if (a.quality != b.quality)
            return a.quality > b.quality;
        // False when both or neither bear the name, as the sort needs: two equal voices must not
        // each come before the other.
        return a.name == QLatin1String("Kyoko") && b.name != QLatin1String("Kyoko");
    });
    return out;
}

std::optional<SynthVoice> byId(const QList<SynthVoice>& all, const QString& id)
{
    for (const SynthVoice& v : all)
        if (v.id == id)
            return v;
    return std::nullopt;
}

std::optional<SynthVoice> best(const QList<SynthVoice>& all, const QString& language)
{
    std::optional<SynthVoice> out;
    // The strict comparison keeps the earlier voice on a tie: qualities 1, 2, 2 give the second
    // entry.
    for (const SynthVoice& v : all)
        if (!v.novelty && v.language == language && (!out || v.quality > out->quality))
            out = v;
    return out;
}

std::optional<SynthVoice> forLanguage(const QList<SynthVoice>& all, const QString& language)
{
    if (auto exact = best(all, language))
        return exact;
    // The search ends here either way, so without a "zh-HK" voice Cantonese gets none rather than
    // a Mandarin one.
    if (primary(language) == QLatin1String("yue"))
        return best(all, QStringLiteral("zh-HK"));
    static const QSet<QString> latinAmerica{
        QStringLiteral("MX"), QStringLiteral("AR"), QStringLiteral("CO"), QStringLiteral("CL"), QStringLiteral("PE"),
        QStringLiteral("VE"), QStringLiteral("EC"), QStringLiteral("GT"), QStringLiteral("CU"), QStringLiteral("BO"),
        QStringLiteral("DO"), QStringLiteral("HN"), QStringLiteral("PY"), QStringLiteral("SV"), QStringLiteral("NI"),
        QStringLiteral("CR"), QStringLiteral("PA"), QStringLiteral("UY"), QStringLiteral("PR"), QStringLiteral("419")};
    const QString lang = primary(language);
    // Without an "es-419" voice the search goes on below, among Spanish voices of every region.
    if (lang == QLatin1String("es") && latinAmerica.contains(region(language)))
        if (auto americas = best(all, QStringLiteral("es-419")))
            return americas;
    // The language's home voice ("fr-FR" for "fr-BE") before the other regions at equal quality.
    const QString home = lang == QLatin1String("zh") ? QStringLiteral("CN") : lang.toUpper();
    std::optional<SynthVoice> out;
    for (const SynthVoice& v : all) {
        if (v.novelty || primary(v.language) != lang)
            continue;
        const bool homeVoice = region(v.language) == home;
        const bool outHome = out && region(out->language) == home;
        // Quality outranks home. For "fr-BE" with "fr-CA" and then "fr-FR", both of quality 2, the
        // first is taken and then replaced by the home voice; were "fr-CA" of quality 3, it would
        // stay. A home voice already chosen is not replaced by an equal one.
        if (!out || v.quality > out->quality || (v.quality == out->quality && homeVoice && !outHome))
            out = v;
    }
    return out;
}

QString label(const SynthVoice& voice)
{
    QString out = voice.name + QStringLiteral(", ") + voice.language;
    // Qualities other than 2 and 3 get no suffix, so the label is just the name and locale.
    if (voice.quality == 3)
        out += QStringLiteral(" (premium)");
    else if (voice.quality == 2)
        out += QStringLiteral(" (enhanced)");
    return out;
}

} // namespace SystemVoices
