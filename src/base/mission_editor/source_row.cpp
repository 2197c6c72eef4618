/*
 * Describes the kinds of source an agent can read and turns its stored source fields into rows.
 * The kind functions are lookups on the enum, while rows() splits the comma lists with items() and
 * makes at most one row each from the search text and the flag. A new kind needs a case in each
 * switch, a place in allKinds() and a step in rows().
 */
#include "base/mission_editor/source_row.h"
#include "base/foundation/plain_text.h"

namespace {

QString trimmed(const QString& s) { return foundation::trimBlanks(s); }

} // namespace

const QList<SourceRow::Kind>& SourceRow::allKinds()
{
    static const QList<Kind> kinds{Kind::web, Kind::reddit, Kind::hn, Kind::track, Kind::mine};
    return kinds;
}

QString SourceRow::rawValue(Kind k)
{
    switch (k) {
    case Kind::web:
        return QStringLiteral("web");
    case Kind::reddit:
        return QStringLiteral("reddit");
    case Kind::hn:
        return QStringLiteral("hn");
    case Kind::track:
        return QStringLiteral("track");
    case Kind::mine:
        return QStringLiteral("mine");
    }
    // Reached just for a value outside the enum. With no default case, a compiler can warn when a
    // kind is left out.
    return {};
}

std::optional<SourceRow::Kind> SourceRow::fromRaw(const QString& raw)
{
    // Searching through rawValue() keeps both directions in step. The match is case-sensitive, so
    // "Web" finds nothing.
    for (Kind k : allKinds())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString SourceRow::label(Kind k)
{
    switch (k) {
    case Kind::web:
        return QStringLiteral("Web search or page");
    case Kind::reddit:
        return QStringLiteral("Subreddit");
    case Kind::hn:
        return QStringLiteral("Hacker News search");
    case Kind::track:
        return QStringLiteral("USPS tracking number");
    case Kind::mine:
        return QStringLiteral("My calendar and inbox");
    }
    return {};
}

QString SourceRow::symbol(Kind k)
{
    switch (k) {
    case Kind::web:
        return QStringLiteral("globe");
    case Kind::reddit:
        return QStringLiteral("text.bubble");
    case Kind::hn:
        return QStringLiteral("flame");
    case Kind::track:
        return QStringLiteral("shippingbox");
    case Kind::mine:
        return QStringLiteral("calendar");
    }
    return {};
}

QString SourceRow::example(Kind k)
{
    switch (k) {
    case Kind::web:
        return QStringLiteral("14-inch laptop price, or https://\u2026");
    case Kind::reddit:
        return QStringLiteral("ClaudeAI");
    case Kind::hn:
        return QStringLiteral("AI agents");
    case Kind::track:
        return QStringLiteral("EB123456789CN");
    case Kind::mine:
        return {};
    }
    return {};
}

QString SourceRow::kindHelp(Kind k) { return label(k) + QStringLiteral(". Click to change the kind"); }

QStringList SourceRow::items(const QString& text)
{
    QStringList out;
    // A piece made of blanks survives the split and is caught after trimming: "a, ,b," gives "a"
    // and "b".
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts))
        if (const QString t = trimmed(item); !t.isEmpty())
            out.append(t);
    return out;
}

QList<SourceRow> SourceRow::rows(const MissionDraft::Satellite& sat)
{
    QList<SourceRow> out;
    auto add = [&out](Kind k, const QString& value) {
        SourceRow r;
        r.kind = k;
        r.value = value;
        out.append(r);
    };
    for (const QString& p : items(sat.web))
        add(Kind::web, p);
    // Taken by value because remove() edits the string in place; "r/ClaudeAI" becomes "ClaudeAI".
    for (QString p : items(sat.reddit))
        add(Kind::reddit, p.remove(QStringLiteral("r/")));
    // The search is not a comma list: "AI, agents" stays one row. Trimming serves the emptiness
    // test alone, and the row gets the text as stored.
    if (!trimmed(sat.hn).isEmpty())
        add(Kind::hn, sat.hn);
    for (const QString& p : items(sat.track))
        add(Kind::track, p);
    if (sat.mine)
        add(Kind::mine, QString());
    return out;
}
