/*
 * Turns the model's lists into what the window draws, using functions that keep no state between
 * calls. Each `filter` overload hands `keep` the fields to search, and each `sections` overload
 * hands `group` the header to sort under, so a change to matching or grouping belongs in those two
 * templates. The result of `filter` can go straight into `sections`, since both preserve list
 * order. `visible` makes a printable copy of a text and leaves the record itself untouched.
 */
#include "base/commands/commands_page.h"

#include <QHash>
#include <QLocale>

namespace CommandsPage {

namespace {

// Lowers just the field: `lowered` must already have gone through the same locale's toLower, or
// its capitals would not match.
bool holds(const QString& field, const QString& lowered) { return QLocale().toLower(field).contains(lowered); }

// Fields are tested one at a time, so a search cannot span two of them: "file new" does not find
// the title "New" under the menu "File".
template <typename T, typename Fields> QList<T> keep(const QList<T>& list, const QString& search, Fields fields)
{
    const QString needle = trimmed(search);
    if (needle.isEmpty())
        return list;
    const QString lowered = QLocale().toLower(needle);
    QList<T> out;
    for (const T& t : list) {
        for (const QString& f : fields(t))
            if (holds(f, lowered)) {
                out.append(t);
                // Leaves the loop over the fields; without it a record matching in both title and
                // keys would be listed twice.
                break;
            }
    }
    return out;
}

// Looks each header up among the sections made so far instead of comparing with the previous row,
// so headers A, B, A give A with two rows, then B. The cost grows with rows times sections, which
// suits short lists.
template <typename T, typename Key> QList<Section<T>> group(const QList<T>& list, Key key)
{
    QList<Section<T>> out;
    for (const T& t : list) {
        const QString k = key(t);
        auto it = std::find_if(out.begin(), out.end(), [&](const Section<T>& s) { return s.header == k; });
        if (it == out.end())
            out.append({k, {t}});
        else
            it->rows.append(t);
    }
    return out;
}

} // namespace

Page page(int tab)
{
    if (tab == 0)
        return Page::claudeApp;
    if (tab == 1)
        return Page::codeCommands;
    return Page::codeKeys;
}

QString trimmed(const QString& search)
{
    // `from` and `to` bound a half-open range. The second loop stops at `from`, so a text of
    // nothing but blanks gives an empty string rather than a negative length.
    qsizetype from = 0, to = search.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(search.at(from)))
        ++from;
    while (to > from && blank(search.at(to - 1)))
        --to;
    return search.mid(from, to - from);
}

QString visible(const QString& text)
{
    // By name rather than by the Control Pictures, which the common fonts do not draw.
    static const char* const c0[]
        = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",  "VT",  "FF", "CR", "SO", "SI",
           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS", "RS", "US"};
    static const QHash<char16_t, QString> marks{
        {0x061C, QStringLiteral("ALM")},
        {0x200E, QStringLiteral("LRM")},
        {0x200F, QStringLiteral("RLM")},
        {0x202A, QStringLiteral("LRE")},
        {0x202B, QStringLiteral("RLE")},
        {0x202C, QStringLiteral("PDF")},
        {0x202D, QStringLiteral("LRO")},
        {0x202E, QStringLiteral("RLO")},
        {0x2066, QStringLiteral("LRI")},
        {0x2067, QStringLiteral("RLI")},
        {0x2068, QStringLiteral("FSI")},
        {0x2069, QStringLiteral("PDI")},
        // These two break a label's line like a line break.
        {0x2028, QStringLiteral("LS")},
        {0x2029, QStringLiteral("PS")},
        {0x007F, QStringLiteral("DEL")},
    };
    QString out;
    out.reserve(text.size());
    const auto named = [&out](const QString& name) { out += u'\u27E8' + name + u'\u27E9'; };
    // Goes by UTF-16 units, which is enough because the marks above each fit in one. The two
    // halves of a surrogate pair match no branch and are copied in order, so an emoji survives.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // This bound keeps the index inside the 32 names of `c0`. A tab (0x09) comes out as ⟨TAB⟩,
        // while 0x85 takes the next branch, is padded to four digits and becomes ⟨U+0085⟩.
        if (u < 0x20)
            named(QLatin1String(c0[u]));
        else if (u >= 0x80 && u < 0xA0) // no names for these here: their code
            named(QStringLiteral("U+%1").arg(QString::number(u, 16).toUpper().rightJustified(4, u'0')));
        else if (const auto it = marks.constFind(u); it != marks.constEnd())
            named(*it);
        else
            out += c;
    }
    return out;
}

QList<MenuCommand> filter(const QList<MenuCommand>& list, const QString& search)
{
    return keep(list, search, [](const MenuCommand& c) { return QStringList{c.title, c.menu, c.keys}; });
}

QList<CodeCommand> filter(const QList<CodeCommand>& list, const QString& search)
{
    return keep(list, search, [](const CodeCommand& c) { return QStringList{c.name, c.what}; });
}

QList<QuickKey> filter(const QList<QuickKey>& list, const QString& search)
{
    return keep(list, search, [](const QuickKey& q) { return QStringList{q.keys, q.what}; });
}

QList<CodeAction> filter(const QList<CodeAction>& list, const QString& search)
{
    return keep(list, search, [](const CodeAction& a) { return QStringList{a.keys, a.what, a.action}; });
}

QList<Section<MenuCommand>> sections(const QList<MenuCommand>& filtered)
{
    return group(filtered, [](const MenuCommand& c) { return c.menu; });
}

QList<Section<CodeAction>> sections(const QList<CodeAction>& filtered)
{
    return group(filtered, [](const CodeAction& a) { return a.group; });
}

std::optional<KindTag> kindTag(const QString& kind)
{
    if (kind == QLatin1String("built-in"))
        return std::nullopt;
    // The kind stays in the text after the prefix: "synced" becomes "yours · synced".
    if (kind.contains(QLatin1String("your")) || kind.contains(QLatin1String("synced")))
        return KindTag{QStringLiteral("yours \u00B7 ") + kind, true};
    return KindTag{kind, false};
}

QString refreshTitle(bool refreshing)
{
    return refreshing ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh from docs");
}

QString refreshTooltip()
{
    return QStringLiteral("Download the latest command and key lists from ") + QLatin1String(docsAddress);
}

} // namespace CommandsPage
