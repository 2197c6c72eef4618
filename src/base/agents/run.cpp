/*
 * Reads one run's folder on demand and turns its small attribute files, its meta.json and its
 * event stream into plain values, giving none or an empty list where a file cannot be used. The
 * stream takes one path for both the steps and the log: it is split into lines, lines without tool
 * traffic are skipped cheaply, the rest are parsed as JSON, and the message's content items are
 * turned into text. The accessors keep nothing between calls, so each one opens its file again;
 * only LogReader carries state from line to line, because a result and its call may stand on
 * different lines. The static functions hold the actual rules, so a reader that follows a growing
 * file gets the same output as a one-off read.
 */
#include "base/agents/run.h"

#include "base/agents/mission.h"

#include "base/foundation/graphemes.h"
#include "base/foundation/stored_file.h"
#include "base/foundation/strict_json.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString endCallMark = QStringLiteral("[[END_CALL]]");

// The first `n` characters without building boundaries over a whole long text: a window of
// the text is enough whenever the prefix ends inside it, since a boundary depends only on
// what comes before it and the character right after.
QString prefixChars(const QString& text, qsizetype n)
{
    // A character takes at least one UTF-16 unit, so a text of at most n units cannot hold more
    // than n characters.
    if (text.size() <= n)
        return text;
    // For n = 1500 the window is 12016 units, enough unless the characters average more than about
    // eight units each.
    const QString window = text.left(n * 8 + 16);
    const QString prefix = foundation::graphemePrefix(window, n);
    // A prefix that fills the window may have been stopped by the window's edge rather than by the
    // count, so only a shorter one is trusted; otherwise the whole text is counted.
    if (prefix.size() < window.size())
        return prefix;
    return foundation::graphemePrefix(text, n);
}

QString suffixChars(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    // Counting from the end needs the context before each boundary; only a very long text
    // is cut down first, generously.
    constexpr qsizetype longText = 1 << 20;
    // For n = 600 a text of more than 1048576 units is first cut to its last 38400, which leaves
    // 64 units per character.
    if (text.size() > longText)
        return foundation::graphemeSuffix(text.right(n * 64), n);
    return foundation::graphemeSuffix(text, n);
}

// Parses the file again on each call. A caller that wants several figures can take meta() once and
// pass it to costIn and tokensIn.
std::optional<QJsonObject> metaOf(const QString& dir)
{
    const auto bytes = Run::readBytes(dir + QStringLiteral("/meta.json"));
    if (!bytes)
        return std::nullopt;
    return foundation::parseObject(*bytes);
}

// Calls `line` for each non-empty line of `bytes`, in order, without copying.
template <typename F> void eachLine(const QByteArray& bytes, F line)
{
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    // A last line without a newline is still passed on. Only the line feed separates lines, so a
    // carriage return before it stays part of the line.
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        if (stop > p)
            line(p, qsizetype(stop - p));
        p = stop + 1;
    }
}

// Most lines of a long event stream are text deltas; only lines that mention a tool (or use
// escapes, which could spell one) are parsed.
bool mayMentionTools(const char* p, qsizetype n)
{
    // The name is also the start of "tool_use_id", the key that result items carry, so this one
    // search lets both calls and results through. A false hit costs only a parse, while a miss
    // would lose a step.
    static constexpr char tool[] = "tool_use";
    return ::memmem(p, size_t(n), tool, sizeof tool - 1) || ::memmem(p, size_t(n), "\\u", 2);
}

std::optional<QJsonObject> lineObject(const char* p, qsizetype n)
{
    // The array borrows the caller's bytes instead of copying them, so it must not outlive this
    // call; the returned object does not depend on them.
    const QByteArray raw = QByteArray::fromRawData(p, n);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The "content" array of the line's "message" when every element is an object.
std::optional<QJsonArray> contentOf(const QJsonObject& line)
{
    const QJsonValue message = line.value(QStringLiteral("message"));
    if (!message.isObject())
        return std::nullopt;
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (!content.isArray())
        return std::nullopt;
    const QJsonArray items = content.toArray();
    // One element that is not an object discards the whole line, its valid tool items included. An
    // empty array passes and simply yields nothing.
    for (const QJsonValue& item : items)
        if (!item.isObject())
            return std::nullopt;
    return items;
}

// "mcp__files__read" gives "read", and a name without "__" comes back whole. The split yields at
// least one piece, so taking the last is valid even for an empty name.
QString lastPiece(const QString& name) { return name.split(QStringLiteral("__")).constLast(); }

QString stepText(const QJsonObject& item)
{
    const QJsonValue nameValue = item.value(QStringLiteral("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : QStringLiteral("tool");
    const QJsonValue inputValue = item.value(QStringLiteral("input"));
    const QJsonObject input = inputValue.isObject() ? inputValue.toObject() : QJsonObject();
    // Tools without the prefix show their query, or failing that their url, and otherwise only
    // their name; other arguments are left out.
    if (!name.startsWith(QLatin1String("mcp__"))) {
        if (const QJsonValue q = input.value(QStringLiteral("query")); q.isString())
            return QStringLiteral("Searched: ") + q.toString();
        if (const QJsonValue u = input.value(QStringLiteral("url")); u.isString())
            return QStringLiteral("Read: ") + u.toString();
        return name;
    }
    const QString shortName = lastPiece(name);
    QStringList texts;
    // QJsonObject iterates in key order, not in the order of the file: "mcp__files__read" with
    // path "a.txt" and mode "fast" gives "read: fast, a.txt".
    for (auto it = input.constBegin(); it != input.constEnd(); ++it)
        if (it->isString() && !it->toString().isEmpty())
            texts.append(it->toString());
    return texts.isEmpty() ? shortName : shortName + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
}

std::optional<QByteArray> utf8File(const QString& path)
{
    auto bytes = Run::readBytes(path);
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    return bytes;
}

// The whole event stream for a one-off read; views that follow a run use RunEvents, which
// reads only what the stream gained.
std::optional<QByteArray> eventStream(const QString& dir)
{
    // The limit is 64 MiB, set apart from a record's usual size because event streams grow far
    // larger. One invalid byte sequence anywhere makes the whole stream count as absent.
    auto bytes = foundation::stored::whole(dir + QStringLiteral("/events.jsonl"), 64 << 20);
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    return bytes;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files

std::optional<QByteArray> Run::readBytes(const QString& path, qint64 limit)
{
    return limit < 0 ? foundation::stored::whole(path) : foundation::stored::head(path, limit);
}

std::optional<QString> Run::readText(const QString& path)
{
    const auto bytes = utf8File(path);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<QString> Run::attribute(const QString& dir, const QString& name)
{
    // The word limit keeps a large file standing under an attribute's name from being loaded.
    const auto bytes = foundation::stored::whole(dir + u'/' + name, foundation::stored::wordLimit);
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(*bytes).trimmed();
}

std::optional<QString> Run::shownText(const QString& path)
{
    const auto bytes = foundation::stored::head(path, foundation::stored::shownLimit);
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

// ---------------------------------------------------------------------------------------------
// Accessors

std::optional<QDateTime> Run::date() const
{
    // The usual stamp read by hand: the format parser costs more than the rest of a sidebar row.
    // Anything else, and a moment the clocks skip, goes through the parser as before.
    const auto digits = [this](qsizetype from, qsizetype n) {
        // Gives -1 for any non-digit, which sends the id to the format parser below. At most four
        // digits are read at a time, so the value cannot overflow.
        int v = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            const char16_t c = id.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    // The length test makes every index up to 14 valid. "20240131-093005-02" gives 2024, 1, 31, 9,
    // 30 and 5, and the suffix is ignored.
    if (id.size() >= 15 && id.at(8) == u'-') {
        const int y = digits(0, 4), mo = digits(4, 2), dd = digits(6, 2), h = digits(9, 2), mi = digits(11, 2),
                  sec = digits(13, 2);
        if (y >= 0 && mo >= 0 && dd >= 0 && h >= 0 && mi >= 0 && sec >= 0) {
            const QDate day(y, mo, dd);
            const QTime time(h, mi, sec);
            // All digits but no real date or time, such as month 13, is refused at once; the
            // parser would not accept it either.
            if (!day.isValid() || !time.isValid())
                return std::nullopt;
            const QDateTime at(day, time);
            if (at.isValid() && at.time() == time)
                return at;
        }
    }
    const QDateTime d = QDateTime::fromString(id.left(15), QStringLiteral("yyyyMMdd-HHmmss"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString Run::cleanResult(QString text)
{
    // The mark goes first, so that the white space it leaves at the end falls to the final trim.
    text.remove(endCallMark);
    text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return text.trimmed() + u'\n';
}

std::optional<QString> Run::result() const
{
    const auto text = shownText(dir + QStringLiteral("/result.md"));
    if (!text)
        return std::nullopt;
    return cleanResult(*text);
}

std::optional<QString> Run::errorText() const
{
    // Only the end names the cause; a long log is read from near its end.
    const auto bytes = foundation::stored::tail(dir + QStringLiteral("/stderr.txt"), 64 << 10);
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    // The count is in characters, not bytes, and trimming comes after the cut, so the text may be
    // shorter than 600. A log that ends in nothing but white space counts as no error text.
    const QString tail = suffixChars(QString::fromUtf8(*bytes), 600).trimmed();
    if (tail.isEmpty())
        return std::nullopt;
    return tail;
}

std::optional<double> Run::cost() const
{
    const auto meta = metaOf(dir);
    if (!meta)
        return std::nullopt;
    return costIn(*meta);
}

std::optional<QJsonObject> Run::meta() const { return metaOf(dir); }

std::optional<double> Run::costIn(const QJsonObject& meta)
{
    const QJsonValue v = meta.value(QStringLiteral("total_cost_usd"));
    // JSON numbers written without a fraction count as doubles here too, so 2 is accepted, while
    // the string "2" is not.
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

std::optional<double> Run::seconds() const
{
    const auto meta = metaOf(dir);
    if (!meta)
        return std::nullopt;
    const QJsonValue v = meta->value(QStringLiteral("duration_ms"));
    // Milliseconds become seconds: 4500 gives 4.5.
    return v.isDouble() ? std::optional(v.toDouble() / 1000.0) : std::nullopt;
}

std::optional<qint64> Run::tokens() const
{
    const auto meta = metaOf(dir);
    if (!meta)
        return std::nullopt;
    return tokensIn(*meta);
}

std::optional<qint64> Run::tokensIn(const QJsonObject& meta)
{
    const QJsonValue usage = meta.value(QStringLiteral("usage"));
    if (!usage.isObject())
        return std::nullopt;
    const QJsonObject u = usage.toObject();
    qint64 sum = 0;
    // A count that is missing or not an integer is skipped rather than failing the sum: 12 input,
    // 3000 cache read and 250 output tokens give 3262. A usage object with none of the keys gives
    // 0, not none.
    for (const char* key : {"input_tokens", "cache_creation_input_tokens", "cache_read_input_tokens", "output_tokens"})
        if (const auto n = foundation::integerValue(u.value(QLatin1String(key))))
            if (__builtin_add_overflow(sum, *n, &sum))
                return std::nullopt; // counts no run can have: the file is damaged
    return sum;
}

std::optional<QString> Run::model() const
{
    // Any model file that can be read wins, even an empty one; the event stream is asked only when
    // attribute() gives none.
    if (const auto named = attribute(dir, QStringLiteral("model")))
        return named;
    const auto head = readBytes(dir + QStringLiteral("/events.jsonl"), 4000);
    if (!head || !QByteArrayView(*head).isValidUtf8())
        return std::nullopt;
    std::optional<QString> found;
    bool first = true;
    eachLine(*head, [&](const char* p, qsizetype n) {
        if (!first)
            return;
        // Set before parsing, so that only the first non-empty line is ever considered. If it is
        // cut off by the byte limit or is not an object, no later line takes its place. The flag
        // stands in for an early exit, which eachLine does not offer.
        first = false;
        if (const auto object = lineObject(p, n)) {
            const QJsonValue m = object->value(QStringLiteral("model"));
            if (m.isString())
                found = m.toString();
        }
    });
    return found;
}

std::optional<QString> Run::stepOf(QByteArrayView raw)
{
    const char* p = raw.data();
    const qsizetype n = raw.size();
    // The cheap search runs before any JSON work and decides the cost of a long stream, which is
    // mostly text deltas.
    if (n == 0 || !mayMentionTools(p, n))
        return std::nullopt;
    const auto line = lineObject(p, n);
    if (!line)
        return std::nullopt;
    const QJsonValue type = line->value(QStringLiteral("type"));
    // Steps come only from assistant events. LogReader::add has no such test, since it must also
    // accept the events that carry results.
    if (!type.isString() || type.toString() != QLatin1String("assistant"))
        return std::nullopt;
    const auto content = contentOf(*line);
    if (!content)
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue& v : *content) {
        const QJsonObject item = v.toObject();
        const QJsonValue itemType = item.value(QStringLiteral("type"));
        if (itemType.isString() && itemType.toString() == QLatin1String("tool_use"))
            texts.append(stepText(item));
    }
    if (texts.isEmpty())
        return std::nullopt;
    // Two tool uses in one event make one list entry of two lines, so the number of entries is not
    // the number of calls.
    return texts.join(u'\n');
}

QStringList Run::stepsFrom(const QByteArray& events)
{
    QStringList steps;
    eachLine(events, [&](const char* p, qsizetype n) {
        if (auto step = stepOf(QByteArrayView(p, n)))
            steps.append(std::move(*step));
    });
    return steps;
}

// Pairs calls and results in either order. A call looks up a result already stored, and a result
// fills in the calls already listed, so entries_, calls_ and results_ have to be updated together.
// A line without usable tool items changes nothing.
bool Run::LogReader::add(QByteArrayView raw)
{
    const char* p = raw.data();
    const qsizetype n = raw.size();
    if (n == 0 || !mayMentionTools(p, n))
        return false;
    const auto line = lineObject(p, n);
    if (!line)
        return false;
    const auto content = contentOf(*line);
    if (!content)
        return false;
    bool added = false;
    for (const QJsonValue& v : *content) {
        const QJsonObject item = v.toObject();
        const QJsonValue type = item.value(QStringLiteral("type"));
        if (!type.isString())
            continue;
        if (type.toString() == QLatin1String("tool_use")) {
            const QJsonValue id = item.value(QStringLiteral("id"));
            // Without an id no result could be matched to the call, so it is left out of the log,
            // although stepOf still reports it as a step.
            if (!id.isString())
                continue;
            const QJsonValue name = item.value(QStringLiteral("name"));
            // The label keeps the tool's short name for every tool: a WebSearch call with the
            // query "cats" reads "WebSearch: cats" here and "Searched: cats" among the steps.
            QString label = name.isString() ? lastPiece(name.toString()) : QStringLiteral("tool");
            QStringList texts;
            const QJsonValue input = item.value(QStringLiteral("input"));
            if (input.isObject()) {
                const QJsonObject in = input.toObject();
                for (auto it = in.constBegin(); it != in.constEnd(); ++it)
                    if (it->isString())
                        texts.append(it->toString());
            }
            const QString joined = texts.join(QStringLiteral(", "));
            if (!joined.isEmpty())
                label += QStringLiteral(": ") + joined;
            // The iterator stays valid because only calls_ and entries_ change before it is used;
            // inserting into results_ in between could invalidate it.
            const auto r = results_.constFind(id.toString());
            // The position is noted before the entry is appended, so the current size is exactly
            // the index the new entry will get. An id seen again gets a further position: a call
            // repeated as the first and fourth entries holds 0 and 3.
            calls_[id.toString()].append(entries_.size());
            if (r == results_.constEnd())
                entries_.append({label, QStringLiteral("(no answer)"), false});
            else
                entries_.append({label, r->text, r->error});
            added = true;
        } else if (type.toString() == QLatin1String("tool_result")) {
            const QJsonValue useId = item.value(QStringLiteral("tool_use_id"));
            if (!useId.isString())
                continue;
            const QJsonValue c = item.value(QStringLiteral("content"));
            QString text;
            if (c.isString()) {
                text = c.toString();
            } else if (c.isArray()) {
                const QJsonArray parts = c.toArray();
                bool allObjects = true;
                for (const QJsonValue& part : parts)
                    allObjects = allObjects && part.isObject();
                // Content of any other shape leaves the text empty. The entry then shows an empty
                // result instead of "(no answer)", because an answer did come.
                if (allObjects) {
                    QStringList pieces;
                    for (const QJsonValue& part : parts)
                        if (const QJsonValue t = part.toObject().value(QStringLiteral("text")); t.isString())
                            pieces.append(t.toString());
                    text = pieces.join(u'\n');
                }
            }
            const QJsonValue isError = item.value(QStringLiteral("is_error"));
            // Cutting the text before it is stored bounds the memory kept per result. Only a JSON
            // true marks an error; a missing flag or the string "true" does not.
            const Result r{prefixChars(text, 1500), isError.isBool() && isError.toBool()};
            // A later result for the same call replaces an earlier one.
            for (const qsizetype at : calls_.value(useId.toString())) {
                entries_[at].result = r.text;
                entries_[at].error = r.error;
            }
            // Kept even when no call with this id has been seen, so that a call arriving later
            // starts out with its answer. In that case add returns true although the entries are
            // unchanged.
            results_.insert(useId.toString(), r);
            added = true;
        }
    }
    return added;
}

QList<Run::LogEntry> Run::logFrom(const QByteArray& events)
{
    LogReader reader;
    eachLine(events, [&](const char* p, qsizetype n) { reader.add(QByteArrayView(p, n)); });
    return reader.entries();
}

QStringList Run::steps() const
{
    const auto events = eventStream(dir);
    return events ? stepsFrom(*events) : QStringList();
}

QList<Run::LogEntry> Run::log() const
{
    const auto events = eventStream(dir);
    return events ? logFrom(*events) : QList<LogEntry>();
}

std::optional<QString> Run::image() const
{
    const QString path = dir + QStringLiteral("/input.png");
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return path;
}

std::optional<QString> Run::satellite() const
{
    // The outer optional tells whether the store has looked, the inner one what it found. A record
    // read without a satellite therefore returns none here and does not open the file again.
    return satelliteRead ? *satelliteRead : attribute(dir, QStringLiteral("satellite"));
}

std::optional<QString> Run::rating() const { return attribute(dir, QStringLiteral("rating")); }

std::optional<QString> Run::watchStatus() const { return attribute(dir, QStringLiteral("watch")); }

std::optional<QString> Run::heard() const { return attribute(dir, QStringLiteral("heard")); }

std::optional<QString> Run::mode() const { return attribute(dir, QStringLiteral("mode")); }

bool Run::isPullKind(const std::optional<QString>& kind)
{
    // A run without a kind is not a pull.
    return kind
           && (*kind == QLatin1String("pull") || *kind == QLatin1String("report") || *kind == QLatin1String("check"));
}

bool Run::isReport() const { return isPullKind(kind); }

// ---------------------------------------------------------------------------------------------
// Hashing

size_t qHash(const Run::LogEntry& e, size_t seed) { return qHashMulti(seed, e.call, e.result, e.error); }

size_t qHash(const Run& r, size_t seed)
{
    // Equality compares every field of Run, so the hash may only use fields that take part in it,
    // or equal runs could hash differently. A field added to Run joins the comparison by itself
    // but has to be added here by hand to count in the hash.
    seed = qHashMulti(seed, r.id, r.dir, r.status, r.question, r.seen);
    seed = agents_detail::hashOptional(r.resume, seed);
    seed = agents_detail::hashOptional(r.sessionID, seed);
    seed = agents_detail::hashOptional(r.kind, seed);
    // Hashing whether the satellite was read keeps "not read yet" apart from "read, and there is
    // none", which also compare as different.
    seed = qHash(r.satelliteRead.has_value(), seed);
    return r.satelliteRead ? agents_detail::hashOptional(*r.satelliteRead, seed) : seed;
}
