/*
 * Works out which open steps the user has already carried out, from the page address and the text
 * in the boxes. Addresses from both the page and the step's wording pass through addressKey, so
 * they compare in one form. currentURL finds the page address in an app's focused window, first
 * from the window's document and then by a bounded search for an address field.
 */
#include "base/guide/outcome.h"

#include "base/guide/control_reader.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace Guide {

QString addressKey(const QString& text)
{
    QString s = text.toLower();
    for (const char* drop : {"https://", "http://", "www."})
        s.remove(QLatin1String(drop));
    const auto edge = [](QChar c) { return c == u'/' || c == u' ' || c == u'.' || c == u','; };
    qsizetype from = 0, to = s.size();
    while (from < to && edge(s[from]))
        ++from;
    while (to > from && edge(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

std::optional<QString> stepAddress(const QString& say)
{
    // The pattern knows lower case only, so the text is lowered before matching. At least one dot
    // is required, and a path ends at a blank, comma or quote: "Open example.com/inbox, then wait"
    // gives "example.com/inbox".
    static const QRegularExpression address(QStringLiteral(R"([a-z0-9-]+(\.[a-z0-9-]+)+(/[^\s,"]*)?)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = address.match(say.toLower());
    if (!m.hasMatch())
        return std::nullopt;
    return addressKey(m.captured(0));
}

QList<int> outcomeHits(const QList<GuideStep>& steps, const std::optional<QString>& url, const BoxText& boxText)
{
    const std::optional<QString> page = url ? std::optional(addressKey(*url)) : std::nullopt;
    QList<int> hits;
    for (const GuideStep& s : steps) {
        if (s.done || s.kind == GuideStep::Kind::see)
            continue;
        if (const std::optional<QString> key = stepAddress(s.say);
            key && key->contains(u'.') && page && page->contains(*key)) {
            hits << s.id;
            continue;
        }
        // Where Return must follow, text in the box does not yet prove the step finished.
        if (s.kind != GuideStep::Kind::type || s.thenEnter)
            continue;
        const std::optional<QString> value = s.value();
        if (!value)
            continue;
        const std::optional<QString> box = boxText ? boxText(s.id) : std::nullopt;
        if (box && box->toLower().contains(value->toLower()))
            hits << s.id;
    }
    if (hits.isEmpty())
        return hits;
    // A later step that is done implies the earlier ones: with 4, 5 and 6 open and only 6 matched,
    // 4 and 5 are added. This relies on ids growing in step order. "See" steps are left for the
    // user.
    const int latest = *std::max_element(hits.begin(), hits.end());
    for (const GuideStep& s : steps)
        if (!s.done && s.id < latest && s.kind != GuideStep::Kind::see && !hits.contains(s.id))
            hits << s.id;
    std::sort(hits.begin(), hits.end());
    return hits;
}

namespace {

struct AddressSearch {
    BoundedAx& ax;
    int visited = 0;

    QString text(const platform::AxElement& e, const char* name)
    {
        return ax.get(e, QLatin1String(name), AddressLimits::timeout).string();
    }

    std::optional<QString> find(const platform::AxElement& e, int depth)
    {
        // The visit count is shared by the whole depth-first search, so once it or the time budget
        // is used up, the remaining calls return at once. Elements that are too deep are not
        // counted.
        if (depth > AddressLimits::depth || ++visited > AddressLimits::visited || ax.budget().expired())
            return std::nullopt;
        if (text(e, "AXRole") == u"AXTextField") {
            QStringList names;
            for (const char* a : {"AXDescription", "AXTitle", "AXIdentifier"})
                if (const platform::AxResult r = ax.get(e, QLatin1String(a), AddressLimits::timeout); r.get<QString>())
                    names << *r.get<QString>();
            const QString joined = names.join(u' ').toLower();
            static const QStringList words{QStringLiteral("address"), QStringLiteral("smart search"),
                                           QStringLiteral("omnibox"), QStringLiteral("location")};
            // A matching field with no text does not end the search; its children and the elements
            // after it are still tried.
            if (std::any_of(words.begin(), words.end(), [&](const QString& w) { return joined.contains(w); }))
                if (const QString v = text(e, "AXValue"); !v.isEmpty())
                    return v;
        }
        for (const platform::AxElement& child : childrenOf(ax, e, AddressLimits::timeout))
            if (std::optional<QString> found = find(child, depth + 1))
                return found;
        return std::nullopt;
    }
};

} // namespace

std::optional<QString> currentURL(BoundedAx& ax, qint64 pid)
{
    const platform::AxElement app = ax.ax().application(pid);
    const platform::AxResult w = ax.get(app, QStringLiteral("AXFocusedWindow"), AddressLimits::timeout);
    const auto* window = w.get<platform::AxElement>();
    if (!window || window->isNull())
        return std::nullopt;
    // The prefix also covers https. Other documents, such as a file: address, fall through to the
    // search.
    if (const QString doc = ax.get(*window, QStringLiteral("AXDocument"), AddressLimits::timeout).string();
        doc.startsWith(u"http"))
        return doc;
    AddressSearch search{ax};
    return search.find(*window, 0);
}

} // namespace Guide
