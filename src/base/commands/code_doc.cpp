/*
 * Decodes the engine's answer into a whole document or none. `fromJson` reads the top-level fields
 * first, then passes the three lists to `records` one after another; they share one error text,
 * and as soon as it is filled the remaining lists are skipped. `note` words where a decoded
 * document came from.
 */
#include "base/commands/code_doc.h"

#include "base/foundation/strict_json.h"

namespace {

// Each element of the list as a record; the first element that is not an object or does not
// decode fails the list, naming where.
template <typename T, typename Read>
QList<T> records(const QJsonArray& list, const QString& key, QString* why, Read read)
{
    QList<T> out;
    // `*why` must be empty on entry: a text left from an earlier fault would skip the loop and
    // give an empty list.
    for (qsizetype i = 0; i < list.size() && why->isEmpty(); ++i) {
        // The index counts from zero, so a fault in the third action is reported at "actions"[2].
        const QString where = QStringLiteral("\"%1\"[%2]").arg(key).arg(i);
        if (!list.at(i).isObject()) {
            *why = where + QStringLiteral(" is not an object");
            break;
        }
        foundation::JsonReader r(list.at(i).toObject());
        T t = read(r);
        // The reader is asked once, after all fields of the record are read, and a record with a
        // fault is not added.
        if (!r.ok())
            *why = where + u' ' + r.error();
        else
            out.append(std::move(t));
    }
    return out;
}

} // namespace

std::optional<CodeDoc> CodeDoc::fromJson(const QByteArray& bytes, QString* why)
{
    QString error;
    // `why` is written only on failure; after a success it still holds what the caller put there.
    auto fail = [&](const QString& reason) -> std::optional<CodeDoc> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const auto object = foundation::parseObject(bytes, &error);
    if (!object)
        return fail(error);
    foundation::JsonReader r(*object);
    // Entries in braces are evaluated left to right, so `fetched` is read before `keybindings`.
    // The empty ones are filled below.
    CodeDoc doc{r.string(QStringLiteral("fetched")), r.boolean(QStringLiteral("keybindings")), {}, {}, {}, {}};
    doc.notes = r.optionalStringList(QStringLiteral("notes")).value_or(QStringList());
    const QJsonArray commands = r.array(QStringLiteral("commands"));
    const QJsonArray actions = r.array(QStringLiteral("actions"));
    const QJsonArray quick = r.array(QStringLiteral("quick"));
    // Checked before the lists are decoded, so a missing list is not taken for an empty one.
    if (!r.ok())
        return fail(r.error());
    doc.commands = records<CodeCommand>(commands, QStringLiteral("commands"), &error, [](foundation::JsonReader& c) {
        return CodeCommand{c.string(QStringLiteral("name")), c.string(QStringLiteral("usage")),
                           c.string(QStringLiteral("kind")), c.string(QStringLiteral("what"))};
    });
    if (error.isEmpty())
        doc.actions = records<CodeAction>(actions, QStringLiteral("actions"), &error, [](foundation::JsonReader& a) {
            return CodeAction{a.string(QStringLiteral("group")), a.string(QStringLiteral("action")),
                              a.string(QStringLiteral("keys")), a.string(QStringLiteral("what")),
                              a.optionalBoolean(QStringLiteral("custom"))};
        });
    if (error.isEmpty())
        doc.quick = records<QuickKey>(quick, QStringLiteral("quick"), &error, [](foundation::JsonReader& q) {
            return QuickKey{q.string(QStringLiteral("keys")), q.string(QStringLiteral("what"))};
        });
    if (!error.isEmpty())
        return fail(error);
    return doc;
}

// Notes "a" and "b" end the text with " Left out: a; b."; without notes that part is dropped.
QString CodeDoc::note() const
{
    return QStringLiteral("Built-ins from the Claude Code docs, fetched ") + fetched
           + QStringLiteral(". Yours from ~/.claude/skills and commands.")
           + (keybindings ? QStringLiteral(" Keys include your ~/.claude/keybindings.json.")
                          : QStringLiteral(" You haven't changed any keys (no ~/.claude/keybindings.json)."))
           + (notes.isEmpty() ? QString() : QStringLiteral(" Left out: ") + notes.join(QStringLiteral("; ")) + u'.');
}
