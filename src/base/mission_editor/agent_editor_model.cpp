/*
 * Edits an agent's sources as a list of rows and folds them back into its text fields. The edits
 * change rows alone, so the source fields in sat go stale until result() makes an up-to-date copy.
 */
#include "base/mission_editor/agent_editor_model.h"
#include "base/foundation/plain_text.h"

namespace {

QString trimmed(const QString& s) { return foundation::trimBlanks(s); }

} // namespace

MissionDraft::Satellite AgentEditorModel::result() const
{
    MissionDraft::Satellite out = sat;
    // Joins the values of one kind in row order and drops blank ones: "a", " " and "b" give "a,
    // b".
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
    // Both start empty, since a removed row must also clear what sat still holds.
    out.hn.clear();
    out.mine = false;
    bool hnTaken = false;
    for (const SourceRow& r : rows) {
        // setKind() can make a second row of this kind; the first one counts, even when it is
        // blank.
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
        // These two kinds fill a single field each, so a second row would have nowhere to go.
        const bool once = k == SourceRow::Kind::hn || k == SourceRow::Kind::mine;
        const bool present = std::any_of(rows.begin(), rows.end(), [k](const SourceRow& r) { return r.kind == k; });
        if (!once || !present)
            out.append(k);
    }
    return out;
}

void AgentEditorModel::add(SourceRow::Kind k)
{
    SourceRow r;
    r.kind = k;
    rows.append(r);
}

void AgentEditorModel::remove(const QUuid& id)
{
    rows.removeIf([&id](const SourceRow& r) { return r.id == id; });
}

// The row keeps its id and value, so text already typed survives a change of kind.
void AgentEditorModel::setKind(const QUuid& id, SourceRow::Kind k)
{
    for (SourceRow& r : rows)
        if (r.id == id)
            r.kind = k;
}

void AgentEditorModel::setValue(const QUuid& id, const QString& value)
{
    for (SourceRow& r : rows)
        if (r.id == id)
            r.value = value;
}

bool AgentEditorModel::canConfirm(bool adding) const { return !adding || !trimmed(sat.name).isEmpty(); }
