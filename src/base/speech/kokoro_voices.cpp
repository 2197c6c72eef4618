/*
 * Lists the speech voices found on disk and turns voice names into labels for display. The list
 * functions take the ".bin" names of a model folder, keep those whose first letter fits the
 * language and sort them. The folders are read again on each call, so a list shows what is there
 * at that moment; only the Qwen names are fixed. The overloads without an argument pass in the
 * app's data home.
 */
#include "base/speech/kokoro_voices.h"

#include "base/shell/zephle.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

namespace KokoroVoices {

namespace {
QStringList starting(const QStringList& names, const QString& letters)
{
    // `letters` is a set of first letters, not a prefix: "ab" keeps both "af_heart" and
    // "bm_fable". Case matters, and the order of `names` is kept.
    QStringList out;
    for (const QString& n : names)
        if (!n.isEmpty() && letters.contains(n.at(0)))
            out.append(n);
    return out;
}

// Each word's first letter upper case, the rest lower case; words are parted by white space.
QString capitalised(const QString& text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Only white space opens a new word, so "uncle_fu" becomes "Uncle_fu" and "2nd" keeps its
        // small n.
        start = c.isSpace();
    }
    return out;
}
} // namespace

QString home(const QString& dataHome) { return dataHome + QStringLiteral("/voices/kokoro"); }
QString homeZh(const QString& dataHome) { return dataHome + QStringLiteral("/voices/kokoro-zh"); }
bool installed(const QString& dataHome) { return QFile::exists(home(dataHome) + QStringLiteral("/model.onnx")); }

QStringList names(const QString& modelFolder)
{
    QStringList out;
    // Left unsorted, because the language lists below each sort their own selection.
    const QStringList entries = QDir(modelFolder + QStringLiteral("/voices")).entryList(QDir::Files, QDir::NoSort);
    for (const QString& e : entries)
        if (e.endsWith(QLatin1String(".bin"), Qt::CaseSensitive))
            out.append(e.chopped(4));
    return out;
}

QStringList voices(const QString& dataHome)
{
    QStringList out = starting(names(home(dataHome)), QStringLiteral("ab"));
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        // If just one of the two is the default voice, it goes first; otherwise the names decide.
        // So "af_bella", "af_heart", "bf_emma" come out as "af_heart", "af_bella", "bf_emma", and
        // without "af_heart" the order is plainly ascending.
        const bool ah = a == QLatin1String(defaultVoice), bh = b == QLatin1String(defaultVoice);
        if (ah != bh)
            return ah;
        return a < b;
    });
    return out;
}

QStringList japaneseVoices(const QString& dataHome)
{
    QStringList out = starting(names(home(dataHome)), QStringLiteral("j"));
    std::sort(out.begin(), out.end());
    return out;
}

QStringList chineseVoices(const QString& dataHome)
{
    QStringList found;
    if (QFile::exists(homeZh(dataHome) + QStringLiteral("/model.onnx")))
        found = names(homeZh(dataHome));
    // Reached both when the Chinese model is missing and when its voices folder gives no names.
    if (found.isEmpty())
        found = names(home(dataHome));
    QStringList out = starting(found, QStringLiteral("z"));
    std::sort(out.begin(), out.end());
    return out;
}

QStringList voices() { return voices(Zephle::home()); }
QStringList japaneseVoices() { return japaneseVoices(Zephle::home()); }
QStringList chineseVoices() { return chineseVoices(Zephle::home()); }
bool installed() { return installed(Zephle::home()); }

const QStringList& qwenEnglish()
{
    static const QStringList list{QStringLiteral("qwen:ryan"), QStringLiteral("qwen:aiden")};
    return list;
}

const QStringList& qwenChinese()
{
    static const QStringList list{QStringLiteral("qwen:vivian"), QStringLiteral("qwen:serena"),
                                  QStringLiteral("qwen:uncle_fu"), QStringLiteral("qwen:dylan"),
                                  QStringLiteral("qwen:eric")};
    return list;
}

QString label(const QString& name)
{
    if (name.startsWith(QLatin1String("qwen:"))) {
        static const QHash<QString, QString> labels{
            {QStringLiteral("ryan"), QStringLiteral("Ryan, English male")},
            {QStringLiteral("aiden"), QStringLiteral("Aiden, English male")},
            {QStringLiteral("vivian"), QStringLiteral("Vivian, Mandarin female")},
            {QStringLiteral("serena"), QStringLiteral("Serena, Mandarin female")},
            {QStringLiteral("uncle_fu"), QStringLiteral("Uncle Fu, Mandarin male")},
            {QStringLiteral("dylan"), QStringLiteral("Dylan, Beijing male")},
            {QStringLiteral("eric"), QStringLiteral("Eric, Sichuan male")},
        };
        // Drops the five characters of "qwen:". A name missing from the table still gets a label:
        // "qwen:nova" gives "Nova".
        const QString shortName = name.mid(5);
        return labels.value(shortName, capitalised(shortName));
    }
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    QStringList pieces;
    // Cut at the first underscore only, with empty parts left out. "heart", "_heart" and "af_"
    // therefore give one piece each and are returned unchanged below.
    for (const QString& p : cut < 0 ? QStringList{name} : QStringList{name.left(cut), name.mid(cut + 1)})
        if (!p.isEmpty())
            pieces.append(p);
    if (pieces.size() != 2 || pieces[0].size() != 2)
        return name;
    const QString& prefix = pieces[0];
    const QString& rest = pieces[1];
    static const QHash<QChar, QString> languages{{QLatin1Char('a'), QStringLiteral("American")},
                                                 {QLatin1Char('b'), QStringLiteral("British")},
                                                 {QLatin1Char('j'), QStringLiteral("Japanese")},
                                                 {QLatin1Char('z'), QStringLiteral("Mandarin")}};
    const QString language = languages.value(prefix.at(0), QStringLiteral("American"));
    const QString sex = prefix.at(1) == QLatin1Char('m') ? QStringLiteral("male") : QStringLiteral("female");
    // all_of is also true for an empty text, but `rest` cannot be empty here, since empty pieces
    // were left out above.
    const bool digits = std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); });
    QString speaker;
    if (digits) {
        bool ok = false;
        // Going through a number drops leading zeros, so "001" gives "Voice 1"; digits too many
        // for a qlonglong give 0.
        const qlonglong n = rest.toLongLong(&ok);
        speaker = QStringLiteral("Voice ") + QString::number(ok ? n : 0);
    } else {
        speaker = capitalised(rest);
    }
    // For "bm_fable" the b gives British, the m gives male and the rest is capitalised: "Fable,
    // British male".
    return speaker + QStringLiteral(", ") + language + QLatin1Char(' ') + sex;
}

} // namespace KokoroVoices
