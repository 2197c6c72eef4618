/*
 * Turns the bytes of a mission.json into a Mission, or into a text naming the first member that is
 * wrong. A Reader wraps one JSON object and remembers its first fault; a decoder asks it for
 * members in turn and tests ok() before handing anything back. Nested objects get a Reader of
 * their own, and their fault travels up with its place put in front. Because only the first fault
 * is kept, the order of the reads decides which one is reported. Reading from a path adds the
 * difference between a missing file and a bad one.
 */
#include "mission.h"

#include "files.h"

#include <QCborValue>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace engine {

namespace {

// The members of one record, read the way the app reads them: null counts as absent, a
// present value of the wrong type fails the record, and the first failure is kept, naming
// its key in the app's words.
class Reader {
public:
    explicit Reader(const QJsonObject& o) : object_(o) {}

    // None stands for both an absent member and one of the wrong type; only ok() tells them apart.
    // Defaults filled in with value_or therefore count only once ok() has been tested. The other
    // getters work the same way.
    std::optional<QString> string(const char* key, bool required = false)
    {
        const QJsonValue v = value(key, required);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isString())
            return fail(key, "is not a string"), std::nullopt;
        return v.toString();
    }
    std::optional<bool> boolean(const char* key)
    {
        const QJsonValue v = value(key, false);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isBool())
            return fail(key, "is not a boolean"), std::nullopt;
        return v.toBool();
    }
    std::optional<QStringList> strings(const char* key)
    {
        const QJsonValue v = value(key, false);
        if (v.isUndefined())
            return std::nullopt;
        QStringList out;
        // toArray() of a non-array is empty, so the loop adds nothing and ok stays false. One
        // element of another type, null included, fails the whole list.
        bool ok = v.isArray();
        for (const QJsonValue& e : v.toArray()) {
            ok = ok && e.isString();
            out << e.toString();
        }
        if (!ok)
            return fail(key, "is not a list of strings"), std::nullopt;
        return out;
    }
    std::optional<QJsonObject> object(const char* key)
    {
        const QJsonValue v = value(key, false);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isObject())
            return fail(key, "is not an object"), std::nullopt;
        return v.toObject();
    }
    std::optional<QJsonArray> array(const char* key)
    {
        const QJsonValue v = value(key, false);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isArray())
            return fail(key, "is not an array"), std::nullopt;
        return v.toArray();
    }
    // Checks the type and returns nothing, for members whose value is not used here; integer()
    // does the same.
    void number(const char* key)
    {
        const QJsonValue v = value(key, false);
        if (!v.isUndefined() && !v.isDouble())
            fail(key, "is not a number");
    }
    void integer(const char* key)
    {
        const QJsonValue v = value(key, false);
        if (!v.isUndefined() && !isInteger(v))
            fail(key, "is not an integer");
    }

    // A whole number inside qint64's range: 3 and 3.0 pass; 3.5, "3" and 2^63 do not.
    static bool isInteger(const QJsonValue& v)
    {
        if (!v.isDouble())
            return false;
        // Catches values held as integers before a double can round them: 9223372036854775807
        // would become 2^63 as a double and fail the range test below.
        if (QCborValue::fromJsonValue(v).isInteger())
            return true;
        const double d = v.toDouble();
        // This is 2^63. The lower bound is included, as -2^63 fits a qint64; the upper one is not,
        // as the largest qint64 is one less.
        constexpr double limit = 9223372036854775808.0;
        return std::isfinite(d) && d == std::trunc(d) && d >= -limit && d < limit;
    }

    void fail(const char* key, const char* problem)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(problem));
    }
    // A nested record's failure, prefixed with where it sits.
    void failInside(const QString& where, const QString& inner)
    {
        if (error_.isEmpty())
            error_ = where + QStringLiteral(": ") + inner;
    }
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

private:
    // Undefined for a missing or null member.
    QJsonValue value(const char* key, bool required)
    {
        const auto it = object_.constFind(QLatin1String(key));
        if (it == object_.constEnd() || it->isNull()) {
            if (required)
                fail(key, it == object_.constEnd() ? "is missing" : "is null");
            // Undefined, not Null, so the getters need a single test for "not there". A null
            // member ends up here too.
            return QJsonValue(QJsonValue::Undefined);
        }
        return *it;
    }

    QJsonObject object_;
    QString error_;
};

// Blank entries name nothing to read.
QStringList nonBlank(const std::optional<QStringList>& list)
{
    // Only the test trims; an entry that is kept keeps its spaces. {"cpp", "  ", " qt "} becomes
    // {"cpp", " qt "}.
    QStringList out;
    for (const QString& s : list.value_or(QStringList()))
        if (!s.trimmed().isEmpty())
            out << s;
    return out;
}

// An empty text means "not chosen".
std::optional<QString> chosen(const std::optional<QString>& s)
{
    // A text that is kept is returned as written, not trimmed.
    if (s && s->trimmed().isEmpty())
        return std::nullopt;
    return s;
}

std::optional<Sources> decodeSources(const QJsonObject& o, QString* error)
{
    Reader r(o);
    Sources s;
    // A failed read yields an empty list and the reads go on, which is harmless since the fault is
    // kept and tested after the last one. With both "hn" and "web" wrong, "hn" is named.
    s.reddit = nonBlank(r.strings("reddit"));
    s.hn = chosen(r.string("hn"));
    s.web = nonBlank(r.strings("web"));
    s.mine = r.boolean("mine").value_or(false);
    s.track = nonBlank(r.strings("track"));
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    return s;
}

// A nested record through a member that may be absent or null; false when it fails.
template <typename T, typename Decode> bool nested(Reader& r, const char* key, std::optional<T>* out, Decode decode)
{
    const auto o = r.object(key);
    // Also false when an earlier read on the same Reader failed, so callers need no test of their
    // own before calling this.
    if (!r.ok())
        return false;
    // An absent record is a success that leaves the output unset; the caller supplies the default.
    if (!o)
        return true;
    QString inner;
    *out = decode(*o, &inner);
    // Each level adds its own place, giving for example: satellites[2]: sources: "reddit" is not a
    // list of strings.
    if (!*out)
        r.failInside(QLatin1String(key), inner);
    return r.ok();
}

std::optional<Satellite> decodeSatellite(const QJsonObject& o, QString* error)
{
    Reader r(o);
    Satellite s;
    // The default stands in for an absent or null name only; an empty name is kept as it is.
    s.name = r.string("name").value_or(QStringLiteral("agent"));
    std::optional<Sources> sources;
    if (!nested(r, "sources", &sources, decodeSources))
        return *error = r.error(), std::nullopt;
    s.sources = sources.value_or(Sources());
    s.model = chosen(r.string("model"));
    s.effort = chosen(r.string("effort"));
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    return s;
}

// The schedule is the app's business; the engine only checks that it decodes.
std::optional<bool> checkSchedule(const QJsonObject& o, QString* error)
{
    // The values read here are dropped; the calls are made for the faults they record.
    Reader r(o);
    r.integer("everyHours");
    r.string("dailyAt");
    r.integer("everyMinutes");
    // An empty list passes. The loop can stop at the first bad day because a later fault would not
    // replace it.
    if (const auto days = r.array("weekdays")) {
        for (const QJsonValue& d : *days) {
            if (!Reader::isInteger(d)) {
                r.fail("weekdays", "is not a list of integers");
                break;
            }
        }
    }
    r.number("startAt");
    r.number("endAt");
    r.number("onceAt");
    r.integer("everyDays");
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    // The value carries nothing: nested() only looks at whether the optional is filled.
    return true;
}

// A watch record without "until" is no fault and gives an empty condition.
std::optional<QString> decodeWatch(const QJsonObject& o, QString* error)
{
    Reader r(o);
    const QString until = r.string("until").value_or(QString());
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    return until;
}

} // namespace

// On failure the text is written through `error` without a null test, so callers must pass a real
// pointer.
std::optional<Mission> Mission::decode(const QByteArray& bytes, QString* error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return *error = parse.errorString() + QStringLiteral(" at offset ") + QString::number(parse.offset),
               std::nullopt;
    if (!doc.isObject())
        return *error = QStringLiteral("top level is not an object"), std::nullopt;

    // The members in the order the app reads them, so both name the same first fault.
    Reader r(doc.object());
    Mission m;
    // The one required member: absent or null fails the mission, while an empty title passes.
    m.title = r.string("title", true).value_or(QString());
    m.brief = r.string("brief").value_or(QString());
    // Read for its type alone, like "tags" further down: a wrong type fails the mission though the
    // value is not kept.
    r.string("icon");
    m.kind = r.string("kind").value_or(QStringLiteral("orbit"));
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    std::optional<Sources> sources;
    if (!nested(r, "sources", &sources, decodeSources))
        return *error = r.error(), std::nullopt;
    m.sources = sources.value_or(Sources());
    if (const auto list = r.array("satellites")) {
        // One bad satellite fails the whole mission, and its index, counted from 0, is named in
        // the error.
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QString where = QStringLiteral("satellites[%1]").arg(i);
            if (!list->at(i).isObject())
                return *error = where + QStringLiteral(" is not an object"), std::nullopt;
            QString inner;
            const auto s = decodeSatellite(list->at(i).toObject(), &inner);
            if (!s)
                return *error = where + QStringLiteral(": ") + inner, std::nullopt;
            m.satellites << *s;
        }
    }
    // Catches "satellites" being something other than an array: array() then returned none, and
    // the block above was passed over.
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    std::optional<bool> schedule;
    std::optional<QString> until;
    // The || stops at the first failure, so a bad schedule is named before a bad watch.
    if (!nested(r, "schedule", &schedule, checkSchedule) || !nested(r, "watch", &until, decodeWatch))
        return *error = r.error(), std::nullopt;
    m.until = until.value_or(QString());
    m.role = chosen(r.string("role"));
    m.circle = chosen(r.string("circle"));
    m.objective = chosen(r.string("objective"));
    m.plugins = nonBlank(r.strings("plugins"));
    m.model = chosen(r.string("model"));
    m.effort = chosen(r.string("effort"));
    r.strings("tags");
    if (!r.ok())
        return *error = r.error(), std::nullopt;
    return m;
}

std::optional<Mission> Mission::read(const QString& path, bool* unreadable, QString* error)
{
    *unreadable = false;
    // A missing file returns none with `unreadable` false and `error` untouched; that is how
    // callers tell it from a broken one.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString why;
    const auto bytes = readBytes(path);
    // Decodes into a local text, since decode() needs a real pointer while `error` may be null
    // here.
    auto m = bytes ? decode(*bytes, &why) : std::nullopt;
    if (!bytes)
        why = QStringLiteral("it cannot be opened");
    if (!m) {
        *unreadable = true;
        if (error)
            *error = why;
    }
    return m;
}

} // namespace engine
