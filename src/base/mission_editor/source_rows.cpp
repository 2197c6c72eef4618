/*
 * Converts an agent's source fields into typed rows for editing and back. The editor's model
 * starts from rows(), its methods then change single rows by id, and result() rebuilds the fields
 * from whatever rows remain. During editing the rows therefore hold the current sources, while the
 * source fields in sat keep their starting values. The order between kinds is not stored, so
 * rows() lists them in its own fixed order.
 */
#include "base/mission_editor/source_rows.h"
#include "base/foundation/plain_text.h"

namespace {

QString trimmed(const QString& s)
{
    return foundation::trimBlanks(s);
}

} // namespace

const QList<SourceRow::Kind>& SourceRow::allKinds()
{
    static const QList<Kind> kinds{Kind::web, Kind::reddit, Kind::hn, Kind::track, Kind::mine};
    return kinds;
}

QString SourceRow::rawValue(Kind k)
{
    switch (k) {
    case Kind::web: return QStringLiteral("web");
    case Kind::reddit: return QStringLiteral("reddit");
    case Kind::hn: return QStringLiteral("hn");
    case Kind::track: return QStringLiteral("track");
    case Kind::mine: return QStringLiteral("mine");
    }
    return {};
}

std::optional<SourceRow::Kind> SourceRow::fromRaw(const QString& raw)
{
    for (Kind k : allKinds())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString SourceRow::label(Kind k)
{
    switch (k) {
    case Kind::web: return QStringLiteral("Web search or page");
    case Kind::reddit: return QStringLiteral("Subreddit");
    case Kind::hn: return QStringLiteral("Hacker News search");
    case Kind::track: return QStringLiteral("USPS tracking number");
    case Kind::mine: return QStringLiteral("My calendar and inbox");
    }
    return {};
}

QString SourceRow::symbol(Kind k)
{
    switch (k) {
    case Kind::web: return QStringLiteral("globe");
    case Kind::reddit: return QStringLiteral("text.bubble");
    case Kind::hn: return QStringLiteral("flame");
    case Kind::track: return QStringLiteral("shippingbox");
    case Kind::mine: return QStringLiteral("calendar");
    }
    return {};
}

QString SourceRow::example(Kind k)
{
    switch (k) {
    case Kind::web: return QStringLiteral("M5 MacBook Air price, or https://\u2026");
    case Kind::reddit: return QStringLiteral("ClaudeAI");
    case Kind::hn: return QStringLiteral("AI agents");
    case Kind::track: return QStringLiteral("EB123456789CN");
    case Kind::mine: return {};
    }
    return {};
}

QString SourceRow::kindHelp(Kind k)
{
    return label(k) + QStringLiteral(". Click to change the kind");
}

QStringList SourceRow::items(const QString& text)
{
    QStringList out;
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
    // The loop variable is a copy, since remove() changes the string it is called on.
    for (QString p : items(sat.reddit))
        add(Kind::reddit, p.remove(QStringLiteral("r/")));
    if (!trimmed(sat.hn).isEmpty())
        add(Kind::hn, sat.hn);
    for (const QString& p : items(sat.track))
        add(Kind::track, p);
    if (sat.mine)
        add(Kind::mine, QString());
    return out;
}

MissionDraft::Satellite AgentEditorModel::result() const
{
    // Starting from a copy carries over the name and whatever else is not a source; the five
    // source fields are all overwritten below.
    MissionDraft::Satellite out = sat;
    // Gathers one kind's values in row order and skips blank ones: "a", "" and " b " become "a,
    // b", which items() splits into the same two values.
    auto joined = [this](SourceRow::Kind k) {
        QStringList values;
        for (const SourceRow& r : rows)
            if (r.kind == k)
                if (const QString t = trimmed(r.value); !t.isEmpty())
                    values.append(t);
        return values.join(QStringLiteral(", "));
    };
    out.web = joined(SourceRow::Kind::web);
    out.reddit = joined(SourceRow::Kind::reddit);
    out.track = joined(SourceRow::Kind::track);
    // Reset first, so that removing the last search or calendar row clears the field instead of
    // leaving the old value from sat.
    out.hn.clear();
    out.mine = false;
    bool hnTaken = false;
    for (const SourceRow& r : rows) {
        // The agent holds a single search text, so the first such row supplies it and later ones
        // are ignored.
        if (r.kind == SourceRow::Kind::hn && !hnTaken) {
            out.hn = trimmed(r.value);
            hnTaken = true;
        }
        if (r.kind == SourceRow::Kind::mine)
            out.mine = true;
    }
    return out;
}

QList<SourceRow::Kind> AgentEditorModel::offered() const
{
    QList<SourceRow::Kind> out;
    for (SourceRow::Kind k : SourceRow::allKinds()) {
        // These two kinds fill one text and one flag, so a second row would have no place of its
        // own. With a search row present and no calendar row, the result is web, reddit, track and
        // mine.
        const bool once = k == SourceRow::Kind::hn || k == SourceRow::Kind::mine;
        const bool present = std::any_of(rows.begin(), rows.end(), [k](const SourceRow& r) { return r.kind == k; });
        if (!once || !present)
            out.append(k);
    }
    return out;
}

void AgentEditorModel::add(SourceRow::Kind k)
{
    // The kind is not checked here; the limit on repeats lives in offered(). The new row gets its
    // id from the member initializer.
    SourceRow r;
    r.kind = k;
    rows.append(r);
}

void AgentEditorModel::remove(const QUuid& id)
{
    // Rows are found by id because positions shift as rows go. An id that matches nothing changes
    // nothing.
    rows.removeIf([&id](const SourceRow& r) { return r.id == id; });
}

void AgentEditorModel::setKind(const QUuid& id, SourceRow::Kind k)
{
    // The value stays when the kind changes, so text already typed carries over. On a calendar row
    // result() ignores it.
    for (SourceRow& r : rows)
        if (r.id == id)
            r.kind = k;
}

void AgentEditorModel::setValue(const QUuid& id, const QString& value)
{
    // Stored exactly as given; trimming waits for result(), so blanks typed midway through an edit
    // are kept.
    for (SourceRow& r : rows)
        if (r.id == id)
            r.value = value;
}

bool AgentEditorModel::canConfirm(bool adding) const
{
    // A name made only of blanks counts as missing when adding.
    return !adding || !trimmed(sat.name).isEmpty();
}
