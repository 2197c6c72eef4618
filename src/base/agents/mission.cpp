/*
 * Turns an agent's mission.json into a Mission value and back, puts its schedule into words and
 * hashes it. Bytes go through decode to Mission::fromJson, which hands each nested record to that
 * record's own fromJson; one bad member refuses the whole mission, and its message travels up with
 * the path to it. On the way out the toJson methods nest in the same way and encode makes the
 * text. An absent optional stays absent in both directions, except the few that take a default on
 * reading. Labels take the present moment, the locale and the clock style from a LabelContext,
 * which the plain label() fills from the running app.
 */
#include "base/agents/mission.h"

#include "base/foundation/decimal.h"
#include "base/foundation/epoch_seconds.h"
#include "base/foundation/strict_json.h"
#include "base/look/clock_style.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>

using foundation::JsonReader;

namespace {

// Keeps the first failure of a record, prefixed with where it sits ("schedule: ...").
bool failed(const JsonReader& r, QString* error, const QString& where = {})
{
    // A good record leaves `error` untouched, so callers must go by the returned value and not by
    // whether the text is empty.
    if (r.ok())
        return false;
    if (error)
        *error = where.isEmpty() ? r.error() : where + QStringLiteral(": ") + r.error();
    return true;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QJsonArray strings(const QStringList& list) { return QJsonArray::fromStringList(list); }

// The putOptional overloads leave the member out when there is no value instead of writing null,
// so a mission read without a member is written without it too.
void putOptional(QJsonObject& o, const QString& key, const std::optional<QString>& v)
{
    if (v)
        o.insert(key, *v);
}

// An empty list that is present is still written, as [], which keeps it apart from an absent one.
void putOptional(QJsonObject& o, const QString& key, const std::optional<QStringList>& v)
{
    if (v)
        o.insert(key, strings(*v));
}

void putOptional(QJsonObject& o, const QString& key, const std::optional<qint64>& v)
{
    if (v)
        o.insert(key, *v);
}

void putOptional(QJsonObject& o, const QString& key, const std::optional<double>& v)
{
    if (v)
        o.insert(key, *v);
}

// A nested record read through a member that may be absent or null.
template <typename T> std::optional<T> nested(JsonReader& r, const QString& key, QString* error, bool* bad)
{
    // None comes back both for an absent member and for a bad one; only `*bad` tells them apart.
    // It is set to true on failure and never cleared, so the caller starts it at false and tests
    // it after the call.
    const std::optional<QJsonObject> object = r.optionalObject(key);
    // This also catches a failure left in the reader by members read before this one, so a caller
    // may go straight from plain reads to a nested one.
    if (!r.ok()) {
        *bad = true;
        failed(r, error);
        return std::nullopt;
    }
    if (!object)
        return std::nullopt;
    // The inner record has a reader of its own, so its failure does not show in `r`. Its message
    // is collected separately to get the key in front: a bad member inside the schedule is
    // reported as "schedule: " and then the inner text.
    QString inner;
    std::optional<T> value = T::fromJson(*object, &inner);
    if (!value) {
        *bad = true;
        setError(error, key + QStringLiteral(": ") + inner);
    }
    return value;
}

// Prints the moment's time as it stands, without converting zones, so callers pass local time.
// 15:05 gives "15:05" or, on the 12-hour clock, "3:05" with the locale's afternoon sign.
QString timeText(const QDateTime& moment, const Mission::Schedule::LabelContext& c)
{
    return c.locale.toString(moment.time(), c.uses24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

// A "HH:mm" text in the user's clock style; any text that names no time of day comes back
// as it is.
QString hhmm(const QString& text, const Mission::Schedule::LabelContext& c)
{
    QList<qint64> numbers;
    // Pieces need no leading zeros: "9:05" gives 9 and 5 and is shown as "09:05" on the 24-hour
    // clock. "09:05:00" gives three numbers and so comes back unchanged.
    for (const QString& piece : text.split(u':', Qt::SkipEmptyParts))
        if (const auto n = foundation::decimalInteger(piece))
            numbers.append(*n);
    if (numbers.size() != 2 || numbers[0] < 0 || numbers[0] > 23 || numbers[1] < 0 || numbers[1] > 59)
        return text;
    // The date only serves to make a full moment for timeText and never shows. Without a valid
    // present moment in the context the result is invalid too, and the stored text is returned.
    const QDateTime at(c.now.toLocalTime().date(), QTime(int(numbers[0]), int(numbers[1])));
    if (!at.isValid())
        return text;
    return timeText(at, c);
}

// The full weekday name for 1 = Sunday ... 7 = Saturday. Values outside wrap around the week
// in both directions, so 0 and negative numbers name a day instead of indexing out of range.
QString weekdayName(qint64 w, const QLocale& locale)
{
    // 0 is Sunday; the remainder is taken first, so no stored number overflows the subtraction.
    const int position = int((w % 7 + 6) % 7);
    // QLocale counts Monday as 1 and Sunday as 7, so only Sunday's position 0 needs mapping. For
    // example 1 gives 0 and then 7, Sunday; 7 gives 6, Saturday; 0 also gives 6; -1 gives 5,
    // Friday.
    return locale.dayName(position == 0 ? 7 : position, QLocale::LongFormat);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sources, satellites, watch

std::optional<Mission::Sources> Mission::Sources::fromJson(const QJsonObject& object, QString* error)
{
    JsonReader r(object);
    Sources s;
    // For `reddit` and `web` absent and empty become the same empty list, and toJson then writes
    // both as []. `track` stays optional, so there the difference survives.
    s.reddit = r.optionalStringList(QStringLiteral("reddit")).value_or(QStringList());
    s.hn = r.optionalString(QStringLiteral("hn"));
    s.web = r.optionalStringList(QStringLiteral("web")).value_or(QStringList());
    s.mine = r.optionalBoolean(QStringLiteral("mine"));
    s.track = r.optionalStringList(QStringLiteral("track"));
    // One check after all the reads is enough because the reader holds on to a failure; whatever
    // was filled in before it is dropped with `s`.
    if (failed(r, error))
        return std::nullopt;
    return s;
}

QJsonObject Mission::Sources::toJson() const
{
    QJsonObject o{{QStringLiteral("reddit"), strings(reddit)}, {QStringLiteral("web"), strings(web)}};
    putOptional(o, QStringLiteral("hn"), hn);
    // putOptional has no form for a bool. The test is for presence, not for the value, so a stored
    // false is written as false.
    if (mine)
        o.insert(QStringLiteral("mine"), *mine);
    putOptional(o, QStringLiteral("track"), track);
    return o;
}

std::optional<Mission::Satellite> Mission::Satellite::fromJson(const QJsonObject& object, QString* error)
{
    JsonReader r(object);
    Satellite s;
    bool bad = false;
    s.name = r.optionalString(QStringLiteral("name")).value_or(QStringLiteral("agent"));
    if (auto sources = nested<Sources>(r, QStringLiteral("sources"), error, &bad))
        s.sources = *sources;
    // A failure inside the sources is known only through `bad`; the check of the reader below
    // would let it pass.
    if (bad)
        return std::nullopt;
    s.model = r.optionalString(QStringLiteral("model"));
    s.effort = r.optionalString(QStringLiteral("effort"));
    if (failed(r, error))
        return std::nullopt;
    return s;
}

QJsonObject Mission::Satellite::toJson() const
{
    QJsonObject o{{QStringLiteral("name"), name}, {QStringLiteral("sources"), sources.toJson()}};
    putOptional(o, QStringLiteral("model"), model);
    putOptional(o, QStringLiteral("effort"), effort);
    return o;
}

std::optional<Mission::Watch> Mission::Watch::fromJson(const QJsonObject& object, QString* error)
{
    JsonReader r(object);
    Watch w;
    w.until = r.optionalString(QStringLiteral("until")).value_or(QString());
    if (failed(r, error))
        return std::nullopt;
    return w;
}

QJsonObject Mission::Watch::toJson() const { return {{QStringLiteral("until"), until}}; }

// ---------------------------------------------------------------------------------------------
// Schedule

std::optional<Mission::Schedule> Mission::Schedule::fromJson(const QJsonObject& object, QString* error)
{
    // Only the types are checked here. Out-of-range numbers and several rhythms side by side are
    // accepted and written back as they are; label() decides which of them it names.
    JsonReader r(object);
    Schedule s;
    s.everyHours = r.optionalInteger(QStringLiteral("everyHours"));
    s.dailyAt = r.optionalString(QStringLiteral("dailyAt"));
    s.everyMinutes = r.optionalInteger(QStringLiteral("everyMinutes"));
    if (const auto days = r.optionalArray(QStringLiteral("weekdays"))) {
        QList<qint64> list;
        list.reserve(days->size());
        for (const QJsonValue& v : *days) {
            const auto n = foundation::integerValue(v);
            if (!n) {
                // Leaving the loop early still stores the part of the list read so far, but the
                // failure recorded here makes the check at the end refuse the whole schedule.
                r.fail(QStringLiteral("weekdays"), QStringLiteral("is not a list of integers"));
                break;
            }
            list.append(*n);
        }
        s.weekdays = list;
    }
    s.startAt = r.optionalNumber(QStringLiteral("startAt"));
    s.endAt = r.optionalNumber(QStringLiteral("endAt"));
    s.onceAt = r.optionalNumber(QStringLiteral("onceAt"));
    s.everyDays = r.optionalInteger(QStringLiteral("everyDays"));
    if (failed(r, error))
        return std::nullopt;
    return s;
}

QJsonObject Mission::Schedule::toJson() const
{
    QJsonObject o;
    putOptional(o, QStringLiteral("everyHours"), everyHours);
    putOptional(o, QStringLiteral("dailyAt"), dailyAt);
    putOptional(o, QStringLiteral("everyMinutes"), everyMinutes);
    // The days are written in the order they were read; label() sorts a copy of its own, so
    // showing a schedule never changes the file.
    if (weekdays) {
        QJsonArray days;
        for (qint64 d : *weekdays)
            days.append(d);
        o.insert(QStringLiteral("weekdays"), days);
    }
    putOptional(o, QStringLiteral("startAt"), startAt);
    putOptional(o, QStringLiteral("endAt"), endAt);
    putOptional(o, QStringLiteral("onceAt"), onceAt);
    putOptional(o, QStringLiteral("everyDays"), everyDays);
    return o;
}

Mission::Schedule::LabelContext Mission::Schedule::LabelContext::current()
{
    LabelContext c;
    c.now = QDateTime::currentDateTime();
    c.locale = QLocale();
    // The one clock-style rule of the app, so labels and every other time agree.
    c.uses24 = Clock::uses24();
    return c;
}

QString Mission::Schedule::label() const { return label(LabelContext::current()); }

QString Mission::Schedule::label(const LabelContext& c) const
{
    // The first rhythm that is set wins: once, then minutes, hours and the daily time. A single
    // run returns at once and so never gets the "from" and "until" endings.
    if (onceAt) {
        const QDateTime at = foundation::epochMoment(*onceAt);
        return QStringLiteral("Once, ") + day(*onceAt, c.locale) + u' ' + timeText(at.toLocalTime(), c);
    }
    QString text;
    if (everyMinutes) {
        text = *everyMinutes == 1 ? QStringLiteral("Every minute")
                                  : QStringLiteral("Every %1 minutes").arg(*everyMinutes);
    } else if (everyHours) {
        text = *everyHours == 1 ? QStringLiteral("Every hour") : QStringLiteral("Every %1 hours").arg(*everyHours);
    } else if (!dailyAt) {
        // With no rhythm at all the start and end are left out as well, since they would limit
        // nothing.
        return QStringLiteral("Off");
    } else {
        const QString t = hhmm(*dailyAt, c);
        QList<qint64> sorted = weekdays.value_or(QList<qint64>());
        // Sorting lets the comparison below ignore the stored order: {6, 2, 4, 3, 5} is still
        // Monday to Friday.
        std::sort(sorted.begin(), sorted.end());
        // An interval of two or more days goes before any weekday list. A value of 1 or less falls
        // through to the weekday cases.
        if (everyDays && *everyDays >= 2)
            text = QStringLiteral("Every %1 days at ").arg(*everyDays) + t;
        else if (weekdays && sorted == QList<qint64>{2, 3, 4, 5, 6})
            text = QStringLiteral("Weekdays at ") + t;
        else if (weekdays && weekdays->size() == 1)
            text = QStringLiteral("Every ") + weekdayName(weekdays->first(), c.locale) + QStringLiteral(" at ") + t;
        else
            text = QStringLiteral("Every day at ") + t;
    }
    // The present moment is brought from milliseconds to seconds to match `startAt`. A start that
    // has passed is no longer mentioned, while an end is shown whenever it is set.
    if (startAt && *startAt > c.now.toMSecsSinceEpoch() / 1000.0)
        text += QStringLiteral(", from ") + day(*startAt, c.locale);
    if (endAt)
        text += QStringLiteral(", until ") + day(*endAt, c.locale);
    return text;
}

QString Mission::Schedule::day(double secondsSince1970) { return day(secondsSince1970, QLocale()); }

QString Mission::Schedule::day(double secondsSince1970, const QLocale& locale)
{
    // The locale's long date cut down to its month and day, with what stands between them and
    // one literal right after the last of them ("日" in Japanese): "dddd, MMMM d, yyyy" gives
    // "MMM d" (Mar 5), "dddd, d. MMMM yyyy" gives "d. MMM" (5. Mär.).
    const QString full = locale.dateFormat(QLocale::LongFormat);
    // `first` is where the first month or day field begins and `last` the position just after the
    // latest one; -1 means none was found. In "dddd, MMMM d, yyyy" they end as 6 and 12, which
    // cuts out "MMMM d".
    qsizetype first = -1, last = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < full.size();) {
        const QChar ch = full[i];
        if (ch == u'\'') {
            // Text between quotes is literal, so the d in "d 'de' MMMM" must not count as a day
            // field. A doubled quote flips the flag twice and leaves it as it was.
            quoted = !quoted;
            ++i;
            continue;
        }
        // Outside quotes a whole run of the same letter is taken as one field, since its length
        // decides what it means; inside quotes the scan moves one character at a time.
        qsizetype j = i + 1;
        while (!quoted && j < full.size() && full[j] == ch)
            ++j;
        // ddd and dddd are weekday names, not the day of the month.
        if (!quoted && (ch == u'M' || (ch == u'd' && j - i <= 2))) {
            if (first < 0)
                first = i;
            last = j;
        }
        i = j;
    }
    // Used when the locale's format holds neither a month nor a day field.
    QString pattern = QStringLiteral("MMM d");
    if (first >= 0) {
        if (last < full.size()) {
            // Spaces and commas only lead on to the next field, a quote would open a literal that
            // never closes, and an ASCII letter would be a field of its own. Other signs belong to
            // the day: "yyyy年M月d日dddd" gives "M月d日", and "d.," keeps its full stop.
            const QChar after = full[last];
            const bool literal
                = !after.isSpace() && after != u',' && after != u'\'' && !(after.isLetter() && after.unicode() < 128);
            if (literal)
                ++last;
        }
        pattern = full.mid(first, last - first);
        // Full month names become short ones and the day loses its leading zero, so "dd MMMM"
        // turns into "d MMM". Numeric months such as "M" stay as they are.
        pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
        pattern.replace(QStringLiteral("dd"), QStringLiteral("d"));
    }
    const QDateTime at = foundation::epochMoment(secondsSince1970);
    return locale.toString(at.date(), pattern);
}

// ---------------------------------------------------------------------------------------------
// Mission

std::optional<Mission> Mission::fromJson(const QJsonObject& object, QString* error)
{
    JsonReader r(object);
    Mission m;
    bool bad = false;
    // The title is read as a required member, unlike the others of this record.
    m.title = r.string(QStringLiteral("title"));
    m.brief = r.optionalString(QStringLiteral("brief")).value_or(QString());
    m.icon = r.optionalString(QStringLiteral("icon"));
    m.kind = r.optionalString(QStringLiteral("kind"));
    // Checked before the nested read, so a wrong type in these members is reported first and no
    // nested record is read in vain.
    if (failed(r, error))
        return std::nullopt;
    if (auto sources = nested<Sources>(r, QStringLiteral("sources"), error, &bad))
        m.sources = *sources;
    if (bad)
        return std::nullopt;
    // A member of the wrong type gives no list here and leaves the reader failed; the nested read
    // of the schedule below then reports it.
    if (const auto list = r.optionalArray(QStringLiteral("satellites"))) {
        QList<Satellite> satellites;
        satellites.reserve(list->size());
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QJsonValue v = list->at(i);
            // Names the entry by its position from 0, so a fault in the second one starts with
            // "satellites[1]", followed by the satellite's own message.
            const QString where = QStringLiteral("satellites[%1]").arg(i);
            if (!v.isObject()) {
                setError(error, where + QStringLiteral(" is not an object"));
                return std::nullopt;
            }
            QString inner;
            const auto s = Satellite::fromJson(v.toObject(), &inner);
            if (!s) {
                setError(error, where + QStringLiteral(": ") + inner);
                return std::nullopt;
            }
            satellites.append(*s);
        }
        m.satellites = satellites;
    }
    m.schedule = nested<Schedule>(r, QStringLiteral("schedule"), error, &bad);
    // Without this test a broken schedule would look like a mission that has none.
    if (bad)
        return std::nullopt;
    m.watch = nested<Watch>(r, QStringLiteral("watch"), error, &bad);
    if (bad)
        return std::nullopt;
    m.role = r.optionalString(QStringLiteral("role"));
    m.circle = r.optionalString(QStringLiteral("circle"));
    m.objective = r.optionalString(QStringLiteral("objective"));
    m.plugins = r.optionalStringList(QStringLiteral("plugins"));
    m.model = r.optionalString(QStringLiteral("model"));
    m.effort = r.optionalString(QStringLiteral("effort"));
    m.tags = r.optionalStringList(QStringLiteral("tags"));
    if (failed(r, error))
        return std::nullopt;
    return m;
}

std::optional<Mission> Mission::decode(const QByteArray& bytes, QString* error)
{
    // Bytes that do not parse and members that do not fit report through the same `error`, so a
    // caller needs only one path for both.
    const std::optional<QJsonObject> object = foundation::parseObject(bytes, error);
    if (!object)
        return std::nullopt;
    return fromJson(*object, error);
}

QJsonObject Mission::toJson() const
{
    // These three are written even when empty, so a mission read without a brief or sources gains
    // them once it is saved.
    QJsonObject o{{QStringLiteral("title"), title},
                  {QStringLiteral("brief"), brief},
                  {QStringLiteral("sources"), sources.toJson()}};
    putOptional(o, QStringLiteral("icon"), icon);
    putOptional(o, QStringLiteral("kind"), kind);
    if (satellites) {
        QJsonArray list;
        for (const Satellite& s : *satellites)
            list.append(s.toJson());
        o.insert(QStringLiteral("satellites"), list);
    }
    if (schedule)
        o.insert(QStringLiteral("schedule"), schedule->toJson());
    if (watch)
        o.insert(QStringLiteral("watch"), watch->toJson());
    putOptional(o, QStringLiteral("model"), model);
    putOptional(o, QStringLiteral("effort"), effort);
    putOptional(o, QStringLiteral("tags"), tags);
    putOptional(o, QStringLiteral("role"), role);
    putOptional(o, QStringLiteral("circle"), circle);
    putOptional(o, QStringLiteral("objective"), objective);
    putOptional(o, QStringLiteral("plugins"), plugins);
    return o;
}

// Since the members are sorted, the order of the inserts in toJson has no effect on the bytes.
QByteArray Mission::encode() const { return foundation::toSortedPrettyJson(toJson()); }

QString Mission::kindLabel() const
{
    // The comparison is exact, and a kind not listed here shows as "Routine" just like an absent
    // one. Only the label falls back; `kind` itself is kept and written unchanged.
    const QString k = kind.value_or(QStringLiteral("orbit"));
    if (k == QLatin1String("watch"))
        return QStringLiteral("Watch");
    if (k == QLatin1String("heartbeat"))
        return QStringLiteral("Heartbeat");
    if (k == QLatin1String("task"))
        return QStringLiteral("Task");
    return QStringLiteral("Routine");
}

// ---------------------------------------------------------------------------------------------
// Hashing: every field in declaration order, lists by their length first.

namespace {

// Each result seeds the next step, so order counts. The length marks where a list ends: without
// it, moving the last item of one list to the front of the next could leave the hash the same.
template <typename T> size_t hashList(const QList<T>& list, size_t seed)
{
    seed = qHash(list.size(), seed);
    for (const T& item : list)
        seed = qHash(item, seed);
    return seed;
}

// The presence flag goes in first, so an absent list and an empty one, which compare as different,
// also take different steps here: the empty one adds its length 0.
template <typename T> size_t hashOptionalList(const std::optional<QList<T>>& list, size_t seed)
{
    seed = qHash(list.has_value(), seed);
    return list ? hashList(*list, seed) : seed;
}

} // namespace

using agents_detail::hashOptional;

size_t qHash(const Mission::Sources& s, size_t seed)
{
    seed = hashList(s.reddit, seed);
    seed = hashOptional(s.hn, seed);
    seed = hashList(s.web, seed);
    seed = hashOptional(s.mine, seed);
    return hashOptionalList(s.track, seed);
}

size_t qHash(const Mission::Satellite& s, size_t seed)
{
    seed = qHash(s.name, seed);
    seed = qHash(s.sources, seed);
    seed = hashOptional(s.model, seed);
    return hashOptional(s.effort, seed);
}

size_t qHash(const Mission::Schedule& s, size_t seed)
{
    seed = hashOptional(s.everyHours, seed);
    seed = hashOptional(s.dailyAt, seed);
    seed = hashOptional(s.everyMinutes, seed);
    seed = hashOptionalList(s.weekdays, seed);
    seed = hashOptional(s.startAt, seed);
    seed = hashOptional(s.endAt, seed);
    seed = hashOptional(s.onceAt, seed);
    return hashOptional(s.everyDays, seed);
}

size_t qHash(const Mission::Watch& w, size_t seed) { return qHash(w.until, seed); }

// Equality compares every field by default, so a new field takes part there by itself but must be
// added here by hand. Leaving it out keeps equal missions on equal hashes, yet missions that
// differ only in that field would then collide.
size_t qHash(const Mission& m, size_t seed)
{
    seed = qHash(m.title, seed);
    seed = qHash(m.brief, seed);
    seed = hashOptional(m.icon, seed);
    seed = hashOptional(m.kind, seed);
    seed = qHash(m.sources, seed);
    seed = hashOptionalList(m.satellites, seed);
    seed = hashOptional(m.schedule, seed);
    seed = hashOptional(m.watch, seed);
    seed = hashOptional(m.model, seed);
    seed = hashOptional(m.effort, seed);
    seed = hashOptionalList(m.tags, seed);
    seed = hashOptional(m.role, seed);
    seed = hashOptional(m.circle, seed);
    seed = hashOptional(m.objective, seed);
    return hashOptionalList(m.plugins, seed);
}
