// The cutting of a streamed answer into spoken pieces, and the filler phrases.
#include "base/live/live_session.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace {

// Characters as a person counts them: each grapheme's start and end.
QList<std::pair<qsizetype, qsizetype>> graphemes(const QString& text)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = f.toNextBoundary();
        // A finder with no further boundary returns -1, and an end that does not move past start
        // would loop for ever. In both cases the remainder becomes one last grapheme, so the pairs
        // cover the text without gaps.
        if (end <= start)
            end = text.size();
        out.append({start, end});
        start = end;
    }
    return out;
}

// A carriage return with its line feed is one grapheme, so testing a grapheme's first code unit
// finds the pair too, and a cut placed after that grapheme takes both.
bool newline(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// A character is white space by its first scalar (spaces, tabs, line breaks, no-break and
// ideographic spaces).
bool whitespace(const QString& text, std::pair<qsizetype, qsizetype> g)
{
    const QChar c = text.at(g.first);
    return c.isSpace() || newline(c);
}

// A mark has to be a grapheme of one code unit: a full stop that carries a combining sign is
// longer and does not match.
bool is(const QString& text, std::pair<qsizetype, qsizetype> g, const char* marks)
{
    if (g.second - g.first != 1)
        return false;
    const QChar c = text.at(g.first);
    for (const char* m = marks; *m; ++m) {
        if (c == QLatin1Char(*m))
            return true;
    }
    return false;
}

constexpr const char* kSentenceMarks = ".!?";
constexpr const char* kClauseMarks = ",;:";

} // namespace

// The position is the end of the mark itself, so the white space after it stays at the front of
// the rest. "Hi. Yes" gives 3; "It is 3.5" gives none, because a digit follows the point.
std::optional<qsizetype> LiveSession::sentenceEnd(const QString& text)
{
    const auto gs = graphemes(text);
    for (qsizetype i = 0; i < gs.size(); ++i) {
        // A line break needs no look ahead and counts even as the last character. A blank first
        // line gives a cut that trims to nothing, which cut() drops.
        if (newline(text.at(gs[i].first)))
            return gs[i].second;
        if (is(text, gs[i], kSentenceMarks) && i + 1 < gs.size() && whitespace(text, gs[i + 1]))
            return gs[i].second;
    }
    return std::nullopt;
}

std::optional<qsizetype> LiveSession::phraseEnd(const QString& text)
{
    const auto gs = graphemes(text);
    int breaks = 0;
    for (qsizetype i = 0; i < gs.size(); ++i) {
        if (whitespace(text, gs[i])) {
            // A run of white space counts once, at its first character, and leading white space
            // does not count. The number of breaks is thus the number of words completed so far.
            if (i > 0 && !whitespace(text, gs[i - 1]))
                ++breaks;
            continue;
        }
        // Here a sentence mark stops the search whatever follows it, so "It is 3.5 miles, so"
        // gives no phrase: the point in the number comes before the comma.
        if (is(text, gs[i], kSentenceMarks))
            return std::nullopt;
        // Two breaks mean that the word before the mark is at least the third. The look ahead
        // keeps "1,000" whole and makes a mark at the very end wait for more text.
        if (is(text, gs[i], kClauseMarks) && breaks >= 2 && i + 1 < gs.size() && whitespace(text, gs[i + 1]))
            return gs[i].second;
    }
    return std::nullopt;
}

LiveSession::Cut LiveSession::cut(const QString& text, bool firstPhrase, bool spokeFirst, bool final)
{
    Cut out{{}, text, spokeFirst};
    auto take = [&out](qsizetype at) {
        // The piece is trimmed but the rest is cut at the untrimmed position, so no text is lost
        // or delivered twice. A piece of white space alone is dropped and does not count as having
        // spoken.
        const QString piece = out.rest.left(at).trimmed();
        out.rest = out.rest.mid(at);
        if (!piece.isEmpty()) {
            out.spokeFirst = true;
            out.pieces << piece;
        }
    };
    // This comes before the sentence loop because phraseEnd looks no further than the first
    // sentence mark; once the loop had taken a sentence, the early phrase would come too late.
    if (firstPhrase && !out.spokeFirst) {
        if (const auto at = phraseEnd(out.rest))
            take(*at);
    }
    // Each cut lies past at least one character, so the rest shrinks on every pass and the loop
    // ends.
    while (const auto at = sentenceEnd(out.rest))
        take(*at);
    if (final) {
        take(out.rest.size());
        out.rest.clear();
    }
    return out;
}

namespace {

// The keys are lower case because filler() lowers the name before it asks. A tool not listed gets
// "wait", which has a phrase in each language of the table.
QString kindOf(const QString& base)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("websearch"), QStringLiteral("search")},
        {QStringLiteral("webfetch"), QStringLiteral("page")},
        {QStringLiteral("weather"), QStringLiteral("weather")},
        {QStringLiteral("reddit"), QStringLiteral("news")},
        {QStringLiteral("hacker_news"), QStringLiteral("news")},
        {QStringLiteral("calendar_events"), QStringLiteral("calendar")},
        {QStringLiteral("free_time"), QStringLiteral("calendar")},
        {QStringLiteral("mail_recent"), QStringLiteral("mail")},
        {QStringLiteral("mail_read"), QStringLiteral("mail")},
        {QStringLiteral("mail_search"), QStringLiteral("mail")},
        {QStringLiteral("nearby"), QStringLiteral("map")},
        {QStringLiteral("travel_time"), QStringLiteral("map")},
    };
    return kinds.value(base, QStringLiteral("wait"));
}

using Phrases = QHash<QString, QString>;

// The nine texts are told apart by position alone, so two swapped arguments still compile. The
// last one packs several phrases with "|" between them, which therefore cannot appear inside a
// phrase.
Phrases column(const char* search, const char* page, const char* weather, const char* news, const char* calendar,
               const char* mail, const char* map, const char* wait, const char* again)
{
    return {
        {QStringLiteral("search"), QString::fromUtf8(search)},     {QStringLiteral("page"), QString::fromUtf8(page)},
        {QStringLiteral("weather"), QString::fromUtf8(weather)},   {QStringLiteral("news"), QString::fromUtf8(news)},
        {QStringLiteral("calendar"), QString::fromUtf8(calendar)}, {QStringLiteral("mail"), QString::fromUtf8(mail)},
        {QStringLiteral("map"), QString::fromUtf8(map)},           {QStringLiteral("wait"), QString::fromUtf8(wait)},
        {QStringLiteral("again"), QString::fromUtf8(again)}};
}

const QHash<QString, Phrases>& fillers()
{
    static const QHash<QString, Phrases> table{
        {QStringLiteral("en"), column("Let me look that up.", "One second, reading that page.", "Checking the weather.",
                                      "Checking the news.", "Checking your calendar.", "Checking your mail.",
                                      "Checking the map.", "One moment.", "Still on it.|One more look.|Almost there.")},
        {QStringLiteral("zh"),
         column("我查一下。", "稍等，我看看这个页面。", "我看看天气。", "我看看新闻。", "我看看你的日历。",
                "我看看你的邮件。", "我看看地图。", "稍等一下。", "还在查。|再看一下。|快好了。")},
        {QStringLiteral("ja"),
         column("調べてみますね。", "少々お待ちください、ページを読んでいます。", "天気を確認します。",
                "ニュースを確認します。", "カレンダーを確認します。", "メールを確認します。", "地図を確認します。",
                "少々お待ちください。", "まだ調べています。|もう少しです。|もうすぐです。")},
        {QStringLiteral("ko"),
         column("찾아볼게요.", "잠시만요, 페이지를 읽고 있어요.", "날씨를 확인할게요.", "뉴스를 확인할게요.",
                "캘린더를 확인할게요.", "메일을 확인할게요.", "지도를 확인할게요.", "잠시만요.",
                "아직 찾고 있어요.|한 번 더 볼게요.|거의 다 됐어요.")},
        {QStringLiteral("es"), column("Déjame buscarlo.", "Un segundo, leo esa página.", "Miro el tiempo.",
                                      "Miro las noticias.", "Miro tu calendario.", "Miro tu correo.", "Miro el mapa.",
                                      "Un momento.", "Sigo en ello.|Una mirada más.|Casi listo.")},
        {QStringLiteral("fr"),
         column("Je regarde.", "Une seconde, je lis cette page.", "Je regarde la météo.", "Je regarde les nouvelles.",
                "Je regarde votre agenda.", "Je regarde vos mails.", "Je regarde la carte.", "Un instant.",
                "J'y suis encore.|Encore un coup d'œil.|Presque fini.")},
        {QStringLiteral("de"),
         column("Ich schaue nach.", "Einen Moment, ich lese die Seite.", "Ich schaue aufs Wetter.",
                "Ich schaue in die Nachrichten.", "Ich schaue in deinen Kalender.", "Ich schaue in deine Mails.",
                "Ich schaue auf die Karte.", "Einen Moment.", "Bin noch dran.|Noch ein Blick.|Fast fertig.")},
        {QStringLiteral("pt"), column("Deixa eu ver.", "Um segundo, lendo essa página.", "Vendo o tempo.",
                                      "Vendo as notícias.", "Vendo sua agenda.", "Vendo seu e-mail.", "Vendo o mapa.",
                                      "Um momento.", "Ainda vendo.|Mais uma olhada.|Quase lá.")},
    };
    return table;
}

} // namespace

// For "a__b__Mail_Read" the base name is "mail_read", its kind "mail", and the first use in
// English says "Checking your mail." A name without "__" is used whole.
QString LiveSession::filler(const QString& tool, int nth, const QString& lang)
{
    const QString base = tool.split(QStringLiteral("__")).last().toLower();
    const auto& table = fillers();
    const Phrases& phrases = table.contains(lang) ? table[lang] : table[QStringLiteral("en")];
    if (nth >= 2) {
        const QStringList again = phrases.value(QStringLiteral("again")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        // The second use takes the first "again" phrase, the third the second, and so on; from the
        // fourth use on, the index stays at the last one, "Almost there." in English.
        if (!again.isEmpty())
            return again.at(std::min<qsizetype>(nth - 2, again.size() - 1));
    }
    return phrases.value(kindOf(base), phrases.value(QStringLiteral("wait")));
}
