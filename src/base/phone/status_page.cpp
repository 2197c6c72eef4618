/*
 * Builds the fleet's status as a JSON object and as an HTML page drawn from that same object.
 * status gathers the store's figures, the relay's state and the last limits reading; storeRead
 * saves the costly part of this by reusing an earlier read while the store's revision and the
 * minute stay the same. page passes the object's values through escaped before they enter the
 * markup. OncePerSecond keeps built bytes so that repeated requests within a second share one
 * build.
 */
#include "base/phone/status_page.h"

#include "base/agents/agent_store.h"
#include "base/fleet/fleet_model.h"
#include "base/fleet/fleet_node.h"
#include "base/foundation/clock.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/stored_file.h"
#include "base/foundation/wired.h"
#include "base/look/clock_style.h"
#include "base/look/fuel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace StatusPage {

// What one pass over the store yields, before any label is worded. It is shared as const, so a
// caller may go on using it after the cache has moved to a newer one.
struct StoreRead {
    struct Mission {
        FleetNode node;
        AgentStore::Worth worth;
        std::optional<QString> latest; // the latest report's first characters
    };
    AgentStore::InFlight flight;
    QList<Mission> missions;
};

} // namespace StatusPage

namespace {

// Counted in graphemes, so the cut does not split an accented letter or an emoji.
constexpr qsizetype kLatestChars = 1200;
// The limits file grows by a line per reading; its last line is all that is wanted.
constexpr qint64 kLimitsTail = 64 << 10;

QJsonValue utcTime(const std::optional<QDateTime>& t)
{
    // A missing time becomes an explicit null, which keeps the key in the object.
    return t ? QJsonValue(t->toUTC().toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// Runs anew for every status, even over a cached read, so the labels that depend on now and the
// choice between tokens and dollars are current.
QJsonObject missionEntry(const StatusPage::StoreRead::Mission& m, const StatusPage::Deps& deps, const QDateTime& now)
{
    const FleetNode& node = m.node;
    const AgentStore::Worth& w = m.worth;
    // Without the setting the fuel is shown in tokens.
    const bool tokens = deps.inTokens ? deps.inTokens() : true;
    // The dollar figure is rounded to cents as a number: 1.237 * 100 is 123.7, rounds to 124 and
    // gives 1.24. The label words the unrounded cost itself, with two decimals.
    QJsonObject o{{"title", node.title},
                  {"kind", node.kind},
                  {"status", node.status},
                  {"sources", node.sources},
                  {"schedule", node.schedule},
                  {"last", utcTime(node.last)},
                  {"last_label", node.lastLabel(now)},
                  {"next_label", node.nextLabel(now)},
                  {"reports", w.reports},
                  {"read", w.read},
                  {"useful", w.useful},
                  {"not_useful", w.notUseful},
                  {"fuel_usd", std::round(w.cost * 100) / 100},
                  {"fuel_tokens", w.tokens},
                  {"fuel_label", tokens ? Fuel::count(w.tokens) + QStringLiteral(" tokens")
                                        : QString::asprintf("$%.2f at API prices", w.cost)}};
    QJsonArray team;
    // A node without children gives an empty array, so "satellites" is there for every mission.
    for (const FleetNode& child : node.children.value_or(QList<FleetNode>()))
        team.append(QJsonObject{{"name", child.title}, {"status", child.status}, {"last_label", child.lastLabel(now)}});
    o.insert("satellites", team);
    // Left out rather than set to null when there is no report; page shows the report section only
    // when this is a string.
    if (m.latest)
        o.insert("latest", *m.latest);
    return o;
}

std::shared_ptr<const StatusPage::StoreRead> storeRead(const StatusPage::Deps& deps, const QDateTime& now)
{
    // The nodes are computed from the time as well as the store, so a read also expires with the
    // minute: second 119 falls in minute 1, second 120 in minute 2.
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    // Both a cache and a revision source are needed; with either missing the store is read on
    // every call.
    const bool cached = deps.cache && deps.storeRevision;
    const quint64 revision = cached ? deps.storeRevision() : 0;
    if (cached && deps.cache->read && deps.cache->revision == revision && deps.cache->minute == minute)
        return deps.cache->read;
    auto read = std::make_shared<StatusPage::StoreRead>();
    read->flight = deps.store->inFlight();
    for (const FleetNode& node : FleetModel::nodes(*deps.store, now)) {
        StatusPage::StoreRead::Mission m{node, deps.store->worth(node.agent), std::nullopt};
        // A mission that has not run, or whose latest run has no result, keeps latest empty.
        if (const auto run = deps.store->latest(node.agent))
            if (const auto text = run->result())
                m.latest = foundation::graphemePrefix(*text, kLatestChars);
        read->missions.append(std::move(m));
    }
    // Revision and minute are the ones taken before the read, so a store that changes its revision
    // during it is read again next time.
    if (cached)
        *deps.cache = {revision, minute, read};
    return read;
}

} // namespace

namespace StatusPage {

Deps Deps::process() { return wired::make<Deps>("StatusPage::Deps"); }

// Only the last non-empty line counts. When it does not parse as a JSON object, for instance
// because it is half written, the result is none and no earlier line is tried.
std::optional<QJsonObject> latestLimits(const QString& file)
{
    const auto bytes = foundation::stored::tail(file, kLimitsTail);
    // The check covers the whole tail, so a bad byte in an earlier line also gives none.
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    // Empty parts are skipped because the line feed ending the file would otherwise make the last
    // line empty.
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(lines.last().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QJsonObject status(const Deps& deps)
{
    // One time is used for the whole object, so its labels and its "at" agree.
    const QDateTime now = deps.clock->now();
    const std::shared_ptr<const StoreRead> read = storeRead(deps, now);
    const AgentStore::InFlight& flight = read->flight;
    QJsonArray missions;
    for (const StoreRead::Mission& m : read->missions)
        missions.append(missionEntry(m, deps, now));
    // Stays "off" when Telegram is disabled or its switch is not wired; with a bot name known it
    // reads "Telegram @name".
    QString relay = QStringLiteral("off");
    if (deps.telegramEnabled && deps.telegramEnabled()) {
        relay = QStringLiteral("Telegram");
        if (const auto bot = deps.botName ? deps.botName() : std::nullopt)
            relay += QStringLiteral(" @") + *bot;
    }
    const auto limits = latestLimits(deps.limitsFile);
    // "limits" is null without a reading, which page turns into an empty object and the words "no
    // reading yet".
    return {{"at", now.toUTC().toString(Qt::ISODate)},
            {"up", flight.up},
            {"watching", flight.watching},
            {"missions", missions},
            {"relay", relay},
            {"limits", limits ? QJsonValue(*limits) : QJsonValue(QJsonValue::Null)}};
}

QByteArray statusJson(const Deps& deps) { return QJsonDocument(status(deps)).toJson(QJsonDocument::Indented); }

// Numbers and booleans become text; null, a missing value, an array or an object gives an empty
// string.
QString escaped(const QJsonValue& v)
{
    QString text;
    if (v.isString())
        text = v.toString();
    else if (v.isDouble())
        text = v.toVariant().toString();
    else if (v.isBool())
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // The ampersand goes first. Done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QString page(const Deps& deps)
{
    const QJsonObject doc = status(deps);
    const auto e = [](const QJsonObject& o, const char* key) { return escaped(o.value(QLatin1String(key))); };
    // Each entry is one line of CSS, though some are split over several adjacent literals; the
    // commas mark where an entry ends. The dark scheme replaces only the first five colours, so
    // accent, ok, warn and bad are common to both.
    static const char* const styles[] = {
        ":root{--bg:#f6f6f4;--card:#fff;--fg:#1b1b1b;--dim:#6b6b6b;--line:#e3e3df;--accent:#2f6fe4;--ok:#2e9d57;--warn:"
        "#"
        "d9822b;--bad:#d64545}",
        "@media (prefers-color-scheme:dark){:root{--bg:#1c1c1e;--card:#2a2a2d;--fg:#eee;--dim:#9a9a9f;--line:#3a3a3d}}",
        "body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.45 "
        "-apple-system,system-ui,sans-serif;padding:16px;max-width:760px;margin:auto}",
        "h1{font-size:20px;margin:4px 0}.sub{color:var(--dim);font-size:13px;margin-bottom:14px}",
        ".card{background:var(--card);border:1px solid var(--line);border-radius:12px;padding:12px 14px;margin:10px 0}",
        ".top{display:flex;gap:8px;align-items:center}.kind{color:var(--dim);font-size:12px;margin-left:auto}",
        ".dot{width:9px;height:9px;border-radius:50%;background:var(--dim)}",
        ".working .dot{background:var(--warn)}.waiting .dot{background:var(--accent)}.complete "
        ".dot{background:var(--ok)}.error .dot{background:var(--bad)}",
        ".meta{color:var(--dim);font-size:13px;margin-top:3px}.chip{background:var(--line);border-radius:9px;padding:"
        "1px 7px;margin-left:4px;font-size:12px}",
        "pre{white-space:pre-wrap;font:13px/1.4 -apple-system,system-ui,sans-serif;margin:6px 0 "
        "0}summary{cursor:pointer;color:var(--accent);font-size:13px;margin-top:6px}",
    };
    // The page has no script; the refresh tag makes the browser load it again every ten seconds.
    QString out = QStringLiteral("<!doctype html><html><head><meta charset=utf-8><meta name=viewport "
                                 "content=\"width=device-width,initial-scale=1\">\n"
                                 "<meta http-equiv=refresh content=10><title>Hobbet \u00B7 fleet</title>\n<style>\n");
    for (const char* line : styles)
        out += QLatin1String(line) + u'\n';
    out += QStringLiteral("</style></head><body>\n");

    const QJsonValue watching = doc.value("watching");
    // The count of watching agents appears only above zero; 0 or a value that is not a number adds
    // nothing to the heading.
    const QString watchText = watching.isDouble() && watching.toInteger() > 0
                                  ? QStringLiteral(" \u00B7 %1 watching").arg(watching.toInteger())
                                  : QString();
    out += QStringLiteral("<h1>Fleet \u00B7 ") + e(doc, "up") + QStringLiteral(" up") + watchText
           + QStringLiteral("</h1>\n");

    QStringList limitParts;
    const QJsonObject limits = doc.value("limits").toObject();
    QStringList keys = limits.keys();
    std::sort(keys.begin(), keys.end());
    // Each key but "at" is shown as a percentage, so a reading {"at": ..., "x": 40} comes out as x
    // 40%. A new field in the limits file would appear here by itself.
    for (const QString& k : std::as_const(keys))
        if (k != QLatin1String("at"))
            limitParts << escaped(k) + QStringLiteral(" <b>") + escaped(limits.value(k)) + QStringLiteral("%</b>");
    const QString limitsText
        = limitParts.isEmpty() ? QStringLiteral("no reading yet") : limitParts.join(QStringLiteral(" \u00B7 "));
    // Shown in the configured zone, unlike the "at" of the JSON, which is UTC.
    const QTime time = deps.clock->now().toTimeZone(deps.zone).time();
    const QString clock = time.toString(deps.uses24 ? QStringLiteral("HH:mm:ss") : QStringLiteral("h:mm:ss AP"));
    out += QStringLiteral("<div class=sub>Relay: ") + e(doc, "relay") + QStringLiteral(" \u00B7 fuel: ") + limitsText
           + QStringLiteral(" \u00B7 updated ") + escaped(clock) + QStringLiteral("</div>\n");

    QStringList cards;
    for (const QJsonValue& v : doc.value("missions").toArray()) {
        const QJsonObject m = v.toObject();
        QString chips;
        // Satellites show by name alone; their status and last label are in the JSON only.
        for (const QJsonValue& s : m.value("satellites").toArray())
            chips += QStringLiteral("<span class=chip>") + e(s.toObject(), "name") + QStringLiteral("</span>");
        const QString report = m.value("latest").isString()
                                   ? QStringLiteral("<details><summary>Latest report</summary><pre>") + e(m, "latest")
                                         + QStringLiteral("</pre></details>")
                                   : QString();
        // The status doubles as a CSS class: "working", "waiting", "complete" and "error" colour
        // the dot through the rules above, and any other status leaves it dim. Renaming a status
        // means changing its rule too.
        cards << QStringList{QStringLiteral("<section class=\"card ") + e(m, "status") + QStringLiteral("\">"),
                             QStringLiteral("  <div class=top><span class=dot></span><b>") + e(m, "title")
                                 + QStringLiteral("</b><span class=kind>") + e(m, "kind")
                                 + QStringLiteral("</span></div>"),
                             QStringLiteral("  <div class=meta>") + e(m, "schedule") + QStringLiteral(" \u00B7 last ")
                                 + e(m, "last_label") + QStringLiteral(" \u00B7 next ") + e(m, "next_label")
                                 + QStringLiteral("</div>"),
                             QStringLiteral("  <div class=meta>") + e(m, "sources") + chips + QStringLiteral("</div>"),
                             QStringLiteral("  <div class=meta>") + e(m, "reports") + QStringLiteral(" reports \u00B7 ")
                                 + e(m, "read") + QStringLiteral(" read \u00B7 ") + e(m, "useful")
                                 + QStringLiteral(" useful \u00B7 fuel ") + e(m, "fuel_label")
                                 + QStringLiteral("</div>"),
                             QStringLiteral("  ") + report,
                             QStringLiteral("</section>")}
                     .join(u'\n');
    }
    out += cards.isEmpty() ? QStringLiteral("<p class=sub>Nothing in flight.</p>") : cards.join(u'\n');
    out += QStringLiteral(
        "\n<p class=sub>Read-only, from Hobbet on this computer. <a href=\"/status.json\">status.json</a></p>\n"
        "</body></html>");
    return out;
}

// The build function runs in the first call of a new second: 1999 ms is second 1 and 2000 ms is
// second 2. Later calls in that second get the same bytes, even if the data has changed meanwhile.
QByteArray OncePerSecond::get()
{
    const qint64 second = clock_->nowMs() / 1000;
    // Testing for a difference, not for a later second, also rebuilds when the clock is set back.
    if (second != second_) {
        bytes_ = build_();
        second_ = second;
    }
    return bytes_;
}

} // namespace StatusPage
