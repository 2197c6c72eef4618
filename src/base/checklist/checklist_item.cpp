/*
 * Turns JSON into checklist rows and hashes them for use in hashed containers. Reading is all or
 * nothing: listFromJson relies on fromJson for each row and that on Note::fromJson for each note,
 * so one malformed note makes the whole list none. The hashes chain a running seed through the
 * fields, so field order and note order both count.
 */
#include "base/checklist/checklist_item.h"

#include "base/foundation/strict_json.h"

#include <QHashFunctions>

std::optional<ChecklistItem::Note> ChecklistItem::Note::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    foundation::JsonReader r(value.toObject());
    Note n;
    n.at = r.string(QStringLiteral("at"));
    n.by = r.string(QStringLiteral("by"));
    n.text = r.string(QStringLiteral("text"));
    // The reader is asked once after all fields have been read, and the values count only if it
    // reports no failure.
    if (!r.ok())
        return std::nullopt;
    return n;
}

std::optional<ChecklistItem> ChecklistItem::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    foundation::JsonReader r(value.toObject());
    ChecklistItem i;
    i.id = r.integer(QStringLiteral("id"));
    i.text = r.string(QStringLiteral("text"));
    i.about = r.optionalString(QStringLiteral("about"));
    i.repo = r.optionalString(QStringLiteral("repo"));
    i.list = r.string(QStringLiteral("list"));
    i.added = r.string(QStringLiteral("added"));
    i.by = r.string(QStringLiteral("by"));
    // Kept as raw values for now; the notes are parsed only once the row's own fields have proved
    // readable.
    const QJsonArray notes = r.array(QStringLiteral("notes"));
    i.estimate = r.optionalInteger(QStringLiteral("estimate"));
    i.proof = r.optionalString(QStringLiteral("proof"));
    i.why = r.optionalString(QStringLiteral("why"));
    i.quote = r.optionalString(QStringLiteral("quote"));
    i.accepted = r.optionalString(QStringLiteral("accepted"));
    i.started = r.optionalString(QStringLiteral("started"));
    i.finished = r.optionalString(QStringLiteral("finished"));
    i.words = r.stringList(QStringLiteral("words"));
    if (!r.ok())
        return std::nullopt;
    for (const QJsonValue& v : notes) {
        const auto note = Note::fromJson(v);
        if (!note)
            return std::nullopt;
        i.notes.append(*note);
    }
    return i;
}

// An empty array gives an empty list, which is a valid result and differs from none.
std::optional<QList<ChecklistItem>> ChecklistItem::listFromJson(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<ChecklistItem> rows;
    const QJsonArray array = value.toArray();
    rows.reserve(array.size());
    for (const QJsonValue& v : array) {
        auto row = fromJson(v);
        if (!row)
            return std::nullopt;
        rows.append(std::move(*row));
    }
    return rows;
}

size_t qHash(const ChecklistItem::Note& note, size_t seed) { return qHashMulti(seed, note.at, note.by, note.text); }

namespace {
// The flag keeps a missing value apart from an empty or zero one: no estimate hashes false, an
// estimate of 0 hashes true and 0.
template <typename T> size_t checklistHashOptional(size_t seed, const std::optional<T>& value)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
} // namespace

// Equal items must hash alike, so a field may be added here only if equality compares it too.
size_t qHash(const ChecklistItem& item, size_t seed)
{
    seed = qHashMulti(seed, item.id, item.text, item.list, item.added, item.by, item.words);
    // Each result seeds the next step, so the same text in "why" and in "quote" normally gives
    // different hashes.
    for (const auto& v :
         {item.about, item.repo, item.proof, item.why, item.quote, item.accepted, item.started, item.finished})
        seed = checklistHashOptional(seed, v);
    seed = checklistHashOptional(seed, item.estimate);
    for (const ChecklistItem::Note& n : item.notes)
        seed = qHash(n, seed);
    return seed;
}
