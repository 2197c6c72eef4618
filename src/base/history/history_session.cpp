/*
 * Decodes session records from JSON and derives the folder name and end time from their raw texts.
 * listFromJson passes the bytes to JsonList::decode, which calls fromJson for one element after
 * another and stops at the first failure. Equality and hashing both go through HistoryText, so a
 * session whose id is merely encoded differently still matches in a hash container.
 */
#include "base/history/history_session.h"

#include "base/foundation/internet_time.h"
#include "base/foundation/strict_json.h"
#include "base/history/history_text.h"
#include "base/history/json_list.h"

#include <QHash>

namespace {

// The slashes at both ends make this match whole folder names only.
const QString worktrees = QStringLiteral("/.claude/worktrees/");

} // namespace

QString HistorySession::folder() const
{
    QString p = project;
    // Everything from the first match on is dropped: "/work/shop/.claude/worktrees/fix/src"
    // becomes "/work/shop", which yields "shop".
    if (const qsizetype cut = p.indexOf(worktrees); cut >= 0)
        p.truncate(cut);
    // A trailing slash would leave an empty name after the last slash. The size check keeps a lone
    // "/" from being emptied.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    // The root "/" and a path without a slash come back as they are; an empty project gives an
    // empty name.
    return slash >= 0 && p.size() > 1 ? p.mid(slash + 1) : p;
}

std::optional<QDateTime> HistorySession::date() const
{
    if (!end)
        return std::nullopt;
    return InternetTime::readAny(*end);
}

bool HistorySession::operator==(const HistorySession& o) const
{
    using HistoryText::same;
    // Optional flags compare with their presence, so an absent `fork` differs from one that is
    // false. A new member must be added here by hand, as this comparison is not defaulted.
    return same(id, o.id) && same(path, o.path) && same(project, o.project) && same(title, o.title)
           && same(first, o.first) && prompts == o.prompts && images == o.images && requests == o.requests
           && tokens == o.tokens && same(start, o.start) && same(end, o.end) && headless == o.headless
           && archived == o.archived && inApp == o.inApp && same(appTitle, o.appTitle) && same(parts, o.parts)
           && same(account, o.account) && here == o.here && fork == o.fork && byClaude == o.byClaude;
}

size_t qHash(const HistorySession& s, size_t seed)
{
    // The identity alone: equal records share it, so the hash agrees with equality.
    return qHash(HistoryText::composed(s.id), seed);
}

std::optional<HistorySession> HistorySession::fromJson(const QJsonObject& object, QString* why)
{
    foundation::JsonReader r(object);
    HistorySession s;
    s.id = r.string(QStringLiteral("id"));
    s.path = r.string(QStringLiteral("path"));
    s.project = r.string(QStringLiteral("project"));
    s.title = r.string(QStringLiteral("title"));
    s.first = r.string(QStringLiteral("first"));
    s.prompts = r.integer(QStringLiteral("prompts"));
    s.images = r.integer(QStringLiteral("images"));
    s.requests = r.integer(QStringLiteral("requests"));
    const QJsonObject tokens = r.object(QStringLiteral("tokens"));
    // The nested reader runs only while the outer one has no error, so a bad earlier member is not
    // followed by a second complaint about the tokens.
    if (r.ok()) {
        foundation::JsonReader t(tokens);
        s.tokens.in = t.integer(QStringLiteral("in"));
        s.tokens.out = t.integer(QStringLiteral("out"));
        s.tokens.cache_write = t.integer(QStringLiteral("cache_write"));
        s.tokens.cache_read = t.integer(QStringLiteral("cache_read"));
        // Handing the inner error to the outer reader lets the one check at the end cover both.
        if (!t.ok())
            r.fail(QStringLiteral("tokens"), t.error());
    }
    s.start = r.optionalString(QStringLiteral("start"));
    s.end = r.optionalString(QStringLiteral("end"));
    s.headless = r.optionalBoolean(QStringLiteral("headless"));
    s.archived = r.optionalBoolean(QStringLiteral("archived"));
    s.inApp = r.optionalBoolean(QStringLiteral("inApp"));
    s.appTitle = r.optionalString(QStringLiteral("appTitle"));
    s.parts = r.optionalStringList(QStringLiteral("parts"));
    s.account = r.optionalString(QStringLiteral("account"));
    s.here = r.optionalBoolean(QStringLiteral("here"));
    s.fork = r.optionalBoolean(QStringLiteral("fork"));
    s.byClaude = r.optionalBoolean(QStringLiteral("byClaude"));
    // The reads above are checked together here, so a partly filled record never reaches the
    // caller.
    if (!r.ok()) {
        if (why)
            *why = r.error();
        return std::nullopt;
    }
    return s;
}

std::optional<QList<HistorySession>> HistorySession::listFromJson(const QByteArray& bytes, QString* why)
{
    return JsonList::decode<HistorySession>(bytes, why);
}
