/*
 * Pins down how a Mission is read from JSON, written back, compared and turned into display text.
 * Most tests are tables: each row holds an input with its expected outcome, and a loop runs the
 * rows so that one failure does not hide the rest. The write tests feed encoded text back through
 * decode, so reading and writing are held to the same format and equality has to cover what was
 * set. The label tests pass in their own clock, locale and 12 or 24 hour choice, and build
 * timestamps from local wall-clock times so the expected texts hold in the time zone of the
 * machine running them.
 */
#include "base/agents/mission.h"
#include "agent_test_support.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Lets the tests pass raw string literals. The error pointer is handed on as it is, so a caller
// that only wants the value may leave it null.
std::optional<Mission> decode(const char* json, QString* error = nullptr)
{
    return Mission::decode(QByteArray(json), error);
}

// The order in which top-level keys appear in a written file.
QStringList keyOrder(const QByteArray& text, int indent)
{
    QStringList keys;
    // The quote straight after the indent limits the match to one nesting level, since a deeper
    // line has another space there. With indent 2 the line starting "brief" has a prefix of 3
    // characters; the closing quote is found at index 8, so mid(3, 5) gives brief. String elements
    // of an array at the same indent match too, so callers must slice the text or cut the result.
    const QByteArray prefix = QByteArray(indent, ' ') + '"';
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(prefix))
            keys.append(QString::fromUtf8(line.mid(prefix.size(), line.indexOf('"', prefix.size()) - prefix.size())));
    return keys;
}

// Noon on 1 March 2026, local time, is the "now" that decides whether a start date still lies
// ahead.
Mission::Schedule::LabelContext english(const QDateTime& now = QDateTime(QDate(2026, 3, 1), QTime(12, 0)),
                                        bool uses24 = true)
{
    return {now, QLocale(QLocale::English, QLocale::UnitedStates), uses24};
}

double localSeconds(int y, int mo, int d, int h, int mi)
{
    // Reads the arguments as local time and returns seconds since the epoch. Dividing by 1000.0
    // rather than 1000 keeps the result a double, the form the schedule's timestamps take.
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch() / 1000.0;
}

} // namespace

TEST(MissionDecode, AcceptsWhatTheRecordAllowsAndRejectsWrongTypes)
{
    struct Case {
        const char* json;
        bool ok;
        // Left empty in the rows that must be rejected, as they yield no mission to look at.
        std::function<void(const Mission&)> check;
    };
    const Case cases[] = {
        {R"({"title": "T"})", true,
         [](const Mission& m) {
             // A title alone is enough. Missing text and sources fall back to empty values, while
             // the other members stay unset, which is a different state from empty.
             EXPECT_EQ(m.title, "T");
             EXPECT_EQ(m.brief, "");
             EXPECT_EQ(m.sources, Mission::Sources{});
             EXPECT_FALSE(m.satellites || m.schedule || m.watch || m.kind || m.model || m.icon || m.tags);
         }},
        {R"({"brief": "b"})", false, {}},
        {R"({"title": null})", false, {}},
        {R"({"title": 5})", false, {}},
        {R"({"title": "T", "schedule": {"everyHours": "2"}})", false, {}},
        {R"({"title": "T", "schedule": {"everyHours": 1.5}})", false, {}},
        {R"({"title": "T", "schedule": {"everyHours": 2.0, "startAt": 17, "onceAt": 1.5}})", true,
         [](const Mission& m) {
             // Whole numbers are judged by value, not spelling: 2.0 is accepted as 2, whereas 1.5
             // and the string "2" are refused above. Timestamps may carry a fraction.
             EXPECT_EQ(m.schedule->everyHours, 2);
             EXPECT_EQ(m.schedule->startAt, 17.0);
             EXPECT_EQ(m.schedule->onceAt, 1.5);
         }},
        {R"({"title": "T", "schedule": {"weekdays": [2, "3"]}})", false, {}},
        {R"({"title": "T", "schedule": {"weekdays": [2, 3.5]}})", false, {}},
        {R"({"title": "T", "schedule": {"endAt": "soon"}})", false, {}},
        {R"({"title": "T", "brief": null, "sources": null, "satellites": []})", true,
         [](const Mission& m) {
             // Null counts as absent for brief and sources, though not for title. An empty
             // satellites array is kept as a present, empty list.
             EXPECT_EQ(m.brief, "");
             EXPECT_EQ(m.sources, Mission::Sources{});
             ASSERT_TRUE(m.satellites);
             EXPECT_TRUE(m.satellites->isEmpty());
         }},
        {R"({"title": "T", "satellites": [{"agent": "scout", "sources": {"reddit": ["x"]}}]})", true,
         [](const Mission& m) {
             ASSERT_EQ(m.satellites->size(), 1);
             // With no "name" key the name comes out as "agent"; the value "scout" under the
             // unrelated key "agent" is not taken for it.
             EXPECT_EQ(m.satellites->at(0).name, "agent");
             EXPECT_EQ(m.satellites->at(0).sources.reddit, QStringList{"x"});
         }},
        {R"({"title": "T", "satellites": [5]})", false, {}},
        {R"({"title": "T", "satellites": [{"name": "a", "sources": {"web": "x"}}]})", false, {}},
        {R"({"title": "T", "satellites": [{"name": "a", "model": 3}]})", false, {}},
        {R"({"title": "T", "satellites": {"name": "a"}})", false, {}},
        {R"({"title": "T", "sources": {"mine": "yes"}})", false, {}},
        {R"({"title": "T", "sources": {"track": ["9400"], "mine": true, "hn": "x", "web": ["a\/b"]}})", true,
         [](const Mission& m) {
             EXPECT_EQ(m.sources.track, QStringList{"9400"});
             EXPECT_EQ(m.sources.mine, true);
             EXPECT_EQ(m.sources.web, QStringList{"a/b"});
         }},
        {R"({"title": "T", "tags": "news"})", false, {}},
        {R"({"title": "T", "plugins": [1]})", false, {}},
        {R"({"title": "T", "watch": {"until": 1}})", false, {}},
        {R"({"title": "T", "watch": {}})", true, [](const Mission& m) { EXPECT_EQ(m.watch->until, ""); }},
        {R"({"title": "T", "kind": ["watch"]})", false, {}},
        {R"({"title": "T", "whatever": {"x": 1}})", true, [](const Mission& m) { EXPECT_EQ(m.title, "T"); }},
        {R"(["title"])", false, {}},
        {R"({"title": "T")", false, {}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // check below.
        QString error;
        const auto m = decode(c.json, &error);
        EXPECT_EQ(m.has_value(), c.ok) << c.json;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty()) << c.json;
        }
        // A row that should have decoded but did not has already been reported by a non-fatal
        // check, so the value must be tested before it is dereferenced.
        if (m && c.check)
            c.check(*m);
    }
}

TEST(MissionEncode, WritesSortedPrettyMembersAndOnlyWhatIsSet)
{
    const auto minimal = decode(R"({"title": "T", "other": 1})");
    ASSERT_TRUE(minimal);
    // The comparison is exact, down to the space before each colon and the lack of a final
    // newline. Brief and sources, with its reddit and web lists, are written even when the input
    // had none, and the unknown key "other" is dropped.
    EXPECT_EQ(minimal->encode(), "{\n"
                                 "  \"brief\" : \"\",\n"
                                 "  \"sources\" : {\n"
                                 "    \"reddit\" : [],\n"
                                 "    \"web\" : []\n"
                                 "  },\n"
                                 "  \"title\" : \"T\"\n"
                                 "}");

    Mission m;
    m.title = "News / AI";
    m.brief = "Read";
    m.icon = "checkmark.circle";
    m.kind = "watch";
    // Filled by position, so this line depends on the order in which Sources declares its members.
    // The false is deliberate input: being set is what gets "mine" written, not being true.
    m.sources = {{"ClaudeAI"}, "claude", {"https://example.com"}, false, QStringList{"9400"}};
    Mission::Satellite s;
    s.name = "scout";
    s.model = "haiku";
    s.effort = "low";
    m.satellites = QList<Mission::Satellite>{s};
    Mission::Schedule sch;
    sch.everyHours = 2;
    sch.dailyAt = "07:30";
    sch.everyMinutes = 5;
    sch.weekdays = QList<qint64>{2, 3};
    sch.startAt = 1767225600;
    // The half second has to survive the round trip below, so timestamps cannot be cut to whole
    // seconds on writing.
    sch.endAt = 1767225600.5;
    sch.onceAt = 1767225601;
    sch.everyDays = 3;
    m.schedule = sch;
    m.watch = Mission::Watch{"it shows delivered"};
    m.model = "sonnet";
    m.effort = "high";
    m.tags = QStringList{"b", "a"};
    m.role = "CTO";
    m.circle = "Research";
    m.objective = "Ship";
    m.plugins = QStringList{"gh"};

    const QByteArray text = m.encode();
    EXPECT_EQ(keyOrder(text, 2),
              (QStringList{"brief", "circle", "effort", "icon", "kind", "model", "objective", "plugins", "role",
                           "satellites", "schedule", "sources", "tags", "title", "watch"}));
    // The slice runs on to the end of the text, where the keys inside sources and the tag strings
    // also sit at indent 4. Only the first eight matches belong to the schedule.
    EXPECT_EQ(
        keyOrder(text.mid(text.indexOf("\"schedule\"")), 4).mid(0, 8),
        (QStringList{"dailyAt", "endAt", "everyDays", "everyHours", "everyMinutes", "onceAt", "startAt", "weekdays"}));
    // Cut off at the schedule because the entries of the top-level reddit and web lists also sit
    // at indent 6 and would be taken for keys.
    EXPECT_EQ(
        keyOrder(
            text.mid(text.indexOf("\"satellites\""), text.indexOf("\"schedule\"") - text.indexOf("\"satellites\"")), 6),
        (QStringList{"effort", "model", "name", "sources"}));
    // The newline and exactly two spaces pick the top-level sources; the satellite has a sources
    // key of its own, further in. Taking five leaves out the tag strings that follow at the same
    // indent.
    EXPECT_EQ(keyOrder(text.mid(text.indexOf("\n  \"sources\"")), 4).mid(0, 5),
              (QStringList{"hn", "mine", "reddit", "track", "web"}));
    EXPECT_TRUE(text.contains(R"("title" : "News \/ AI")")) << text.constData();
    EXPECT_TRUE(text.contains(R"("https:\/\/example.com")"));
    // Needs both directions to handle each member set above; one that is written but not read
    // back, or the reverse, breaks the equality.
    EXPECT_EQ(Mission::decode(text), m);

    // Optional members are left out, never written as null.
    Mission bare;
    bare.title = "x";
    bare.satellites = QList<Mission::Satellite>{Mission::Satellite{}};
    bare.schedule = Mission::Schedule{};
    const QByteArray b = bare.encode();
    EXPECT_FALSE(b.contains("null"));
    // A schedule that is present but has nothing set is written as an empty object, so that
    // reading it back does not turn it into no schedule.
    EXPECT_TRUE(b.contains("\"schedule\" : {}")) << b.constData();
    // Effort and model sort before name, so either one would show up in the first two keys if it
    // were written while unset.
    EXPECT_EQ(keyOrder(b.mid(b.indexOf("\"satellites\"")), 6).mid(0, 2), (QStringList{"name", "sources"}));
    EXPECT_EQ(Mission::decode(b), bare);

    const auto empty = decode(R"({"title": "T", "satellites": []})");
    EXPECT_TRUE(empty->encode().contains("\"satellites\" : []"));
}

TEST(MissionEquality, ComparesEveryFieldAndHashesAlike)
{
    // The same content with its keys in another order must compare equal, while the order inside
    // the tags list counts.
    const auto a = decode(R"({"title": "T", "tags": ["a", "b"], "schedule": {"everyHours": 1}})");
    const auto b = decode(R"({"schedule": {"everyHours": 1}, "tags": ["a", "b"], "title": "T"})");
    const auto reordered = decode(R"({"title": "T", "tags": ["b", "a"], "schedule": {"everyHours": 1}})");
    const auto noSchedule = decode(R"({"title": "T", "tags": ["a", "b"]})");
    ASSERT_TRUE(a && b && reordered && noSchedule);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_NE(*a, *reordered);
    EXPECT_NE(*a, *noSchedule);
    // An absent list and an empty one are different values and hash apart.
    Mission absent, emptyTags;
    // Assigning an empty list makes the optional hold a value, unlike the untouched one in the
    // other mission.
    emptyTags.tags = QStringList();
    EXPECT_NE(absent, emptyTags);
    EXPECT_NE(qHash(absent), qHash(emptyTags));
}

TEST(MissionLabels, KindLabel)
{
    // Matching is exact and case-sensitive: "Watch" with a capital falls to "Routine", as do
    // unknown kinds and a missing one.
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {QString("watch"), "Watch"},   {QString("heartbeat"), "Heartbeat"}, {QString("task"), "Task"},
        {QString("orbit"), "Routine"}, {std::nullopt, "Routine"},           {QString("Watch"), "Routine"},
        {QString("other"), "Routine"},
    };
    for (const auto& [kind, want] : cases) {
        Mission m;
        m.kind = kind;
        EXPECT_EQ(m.kindLabel(), want) << kind.value_or("(none)").toStdString();
    }
}

TEST(MissionLabels, ScheduleLabel)
{
    const auto ctx = english();
    // Four days after the context's now, and the next one before it, so the two fall on either
    // side of the check for a start still to come.
    const double future = localSeconds(2026, 3, 5, 7, 30);
    const double past = localSeconds(2026, 2, 10, 7, 30);
    struct Case {
        Mission::Schedule s;
        QString want;
    };
    // Takes the time as raw text because the label must cope with what it cannot parse: "7:05" is
    // tidied to 07:05, while "abc", "25:00" and "07:30:15" appear unchanged.
    auto daily = [](const char* at) {
        Mission::Schedule s;
        s.dailyAt = QString(at);
        return s;
    };
    // Takes the schedule by value, so the edit touches a copy and the result can be used directly
    // in a table row.
    auto with = [](Mission::Schedule s, std::function<void(Mission::Schedule&)> f) {
        f(s);
        return s;
    };
    const Case cases[] = {
        {{}, "Off"},
        {with({}, [](auto& s) { s.everyMinutes = 15; }), "Every 15 minutes"},
        {with({}, [](auto& s) { s.everyMinutes = 1; }), "Every minute"},
        {with({}, [](auto& s) { s.everyMinutes = 0; }), "Every 0 minutes"},
        {with({}, [](auto& s) { s.everyMinutes = -2; }), "Every -2 minutes"},
        {with({}, [](auto& s) { s.everyHours = 1; }), "Every hour"},
        {with({}, [](auto& s) { s.everyHours = 6; }), "Every 6 hours"},
        {with({},
              [](auto& s) {
                  // Minutes win over hours when both are set.
                  s.everyHours = 2;
                  s.everyMinutes = 5;
              }),
         "Every 5 minutes"},
        {daily("07:30"), "Every day at 07:30"},
        {daily("7:05"), "Every day at 07:05"},
        {daily("abc"), "Every day at abc"},
        {daily("25:00"), "Every day at 25:00"},
        {daily("07:30:15"), "Every day at 07:30:15"},
        {with(daily("07:30"),
              [](auto& s) {
                  // Days count from 1 for Sunday, so 2 to 6 is Monday to Friday, recognised in
                  // whatever order it is listed. Single days wrap by sevens: 8 is Sunday again, 0
                  // is Saturday and -6 is Sunday.
                  s.weekdays = QList<qint64>{6, 2, 4, 3, 5};
              }),
         "Weekdays at 07:30"},
        {with(daily("07:30"),
              [](auto& s) {
                  s.weekdays = QList<qint64>{2, 4};
              }),
         "Every day at 07:30"},
        {with(daily("07:30"), [](auto& s) { s.weekdays = QList<qint64>{}; }), "Every day at 07:30"},
        {with(daily("07:30"), [](auto& s) { s.weekdays = QList<qint64>{1}; }), "Every Sunday at 07:30"},
        {with(daily("07:30"), [](auto& s) { s.weekdays = QList<qint64>{2}; }), "Every Monday at 07:30"},
        {with(daily("07:30"), [](auto& s) { s.weekdays = QList<qint64>{8}; }), "Every Sunday at 07:30"},
        // Below 1 the week wraps the other way instead of indexing before its start.
        {with(daily("07:30"), [](auto& s) { s.weekdays = QList<qint64>{0}; }), "Every Saturday at 07:30"},
        {with(daily("07:30"), [](auto& s) { s.weekdays = QList<qint64>{-6}; }), "Every Sunday at 07:30"},
        {with(daily("07:30"), [](auto& s) { s.everyDays = 1; }), "Every day at 07:30"},
        {with(daily("07:30"),
              [](auto& s) {
                  // An interval of more than one day takes precedence over the weekday list, which
                  // would otherwise read "Weekdays".
                  s.everyDays = 3;
                  s.weekdays = QList<qint64>{2, 3, 4, 5, 6};
              }),
         "Every 3 days at 07:30"},
        {with(daily("07:30"), [&](auto& s) { s.startAt = future; }), "Every day at 07:30, from Mar 5"},
        {with(daily("07:30"), [&](auto& s) { s.startAt = past; }), "Every day at 07:30"},
        {with(daily("07:30"), [&](auto& s) { s.endAt = past; }), "Every day at 07:30, until Feb 10"},
        {with({},
              [&](auto& s) {
                  // Both bounds are added after the rhythm, start first. A start already past is
                  // left out, but an end is shown even when past. A bound with no rhythm still
                  // reads "Off".
                  s.everyHours = 2;
                  s.startAt = future;
                  s.endAt = future;
              }),
         "Every 2 hours, from Mar 5, until Mar 5"},
        {with({}, [&](auto& s) { s.startAt = future; }), "Off"},
        {with({},
              [&](auto& s) {
                  // A single run overrides the repeating rhythm and drops the "until" part as
                  // well.
                  s.onceAt = future;
                  s.endAt = future;
                  s.everyHours = 1;
              }),
         "Once, Mar 5 07:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s.label(ctx), c.want) << c.want.toStdString();

    Mission::Schedule twelve = daily("19:05");
    EXPECT_EQ(twelve.label(english(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), false)), "Every day at 7:05 PM");
    // The daily time set earlier is still there, so this also shows the single run winning over
    // it, now with the 12-hour clock.
    twelve.onceAt = localSeconds(2026, 3, 5, 7, 30);
    EXPECT_EQ(twelve.label(english(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), false)), "Once, Mar 5 7:30 AM");
}

TEST(MissionLabels, DayTextFollowsTheLocale)
{
    const double at = localSeconds(2026, 3, 5, 12, 0);
    EXPECT_EQ(Mission::Schedule::day(at, QLocale(QLocale::English, QLocale::UnitedStates)), "Mar 5");
    EXPECT_EQ(Mission::Schedule::day(at, QLocale(QLocale::English, QLocale::UnitedKingdom)), "5 Mar");
    const QString german = Mission::Schedule::day(at, QLocale(QLocale::German, QLocale::Germany));
    // Only the start is compared, leaving open how the locale data abbreviates the rest of the
    // month.
    EXPECT_TRUE(german.startsWith("5. M")) << german.toStdString();
}
