// The call's own state on the service's clock: the keep-awake, the location the phone reports
// and the note the agent gets from it, the throttled place names, the trace, the greeting's
// line by the hour and the short texts of the pipeline.
#include "phone_talk_rig.h"
#include "platform/geo.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Cases for the state a call keeps between requests, run with no real clock, power call or map
// service. The geo fake answers a lookup at once with one fixed Berlin address and notes the
// coordinates it was asked for. The rig wires PhoneTalk to that fake, to a manual clock with its
// scheduler and to a recording power object. A case sends requests through ask, moves time forward
// by hand, then reads what is left: the log, the held assertions, the location note or the trace
// file. The later cases call PhoneTalk's static text helpers directly and need no rig.
class CountedGeo final : public platform::Geo {
public:
    int status() const override { return 4; }
    void requestWhenInUse() override {}
    void requestLocation(double, std::function<void(std::optional<platform::GeoFix>, QString)> done) override
    {
        done(std::nullopt, "none");
    }
    void reverseGeocode(double lat, double lon, std::function<void(std::optional<platform::Placemark>)> done) override
    {
        asked << QString::asprintf("%.4f,%.4f", lat, lon);
        platform::Placemark p;
        p.name = "Main St 1";
        p.subLocality = "Mitte";
        p.locality = "Berlin";
        p.administrativeArea = "Berlin";
        done(p);
    }
    QStringList asked;
};

// Member order matters here: talk holds pointers to the clock, scheduler, power, geo and whisper
// objects, so it is declared last and is destroyed first, while they still exist.
struct StateRig {
    QTemporaryDir dir;
    // Milliseconds, so nowSeconds() is 1,800,000,000 at the start of a case, and times such as
    // "at" can be worked out from it exactly.
    foundation::ManualClock clock{1'800'000'000'000};
    foundation::ManualScheduler scheduler{clock};
    calltest::HeldPower power;
    CountedGeo geo;
    LocalWhisperEngines engines;
    Whisper whisper{Whisper::Env{&engines, dir.filePath("whisper"), QStringList{"en"}, [](const QString&) {}, {}}};
    QStringList log;
    // Read through the locationDisabled callback, so a case can flip it on a running PhoneTalk
    // instead of building a second one.
    bool locationOff = false;
    std::unique_ptr<PhoneTalk> talk;

    StateRig()
    {
        PhoneTalk::Deps d;
        d.home = dir.path();
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.log = [this](const QString& line) { log << line; };
        d.power = &power;
        d.geo = &geo;
        d.appName = "Hobbet";
        d.marloName = [] { return QString("Wren"); };
        d.locationDisabled = [this] { return locationOff; };
        d.voice = [] { return static_cast<Voice*>(nullptr); };
        d.whisper = &whisper;
        talk = std::make_unique<PhoneTalk>(d);
    }
    // Passes the request straight to handle and parses the answer. The callback writes to a local,
    // so this suits only routes that answer before handle returns. With no answer, the expectation
    // fails and value_or supplies an empty one, so the case goes on with an empty object.
    QJsonObject ask(const QString& method, const QString& path, const QByteArray& body = {})
    {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.body = body;
        std::optional<HttpAnswer> got;
        talk->handle(r, true, [&](HttpAnswer a) { got = a; });
        EXPECT_TRUE(got) << "answered at once";
        return QJsonDocument::fromJson(got.value_or(HttpAnswer{}).body).object();
    }
    // The coordinates go in after the extra keys are copied, so a "lat" or "lon" in more would be
    // overwritten.
    QByteArray report(double lat, double lon, const QJsonObject& more = {})
    {
        QJsonObject o = more;
        o.insert("lat", lat);
        o.insert("lon", lon);
        return QJsonDocument(o).toJson();
    }
};

TEST(PhoneTalkState, TheMachineStaysAwakeFiveMinutesAfterTheLastRequest)
{
    StateRig rig;
    rig.ask("POST", "/talk/note", "hello");
    ASSERT_EQ(rig.power.held.size(), 1);
    EXPECT_EQ(rig.power.held.first(), "PreventUserIdleSystemSleep Hobbet: a call from your phone");
    // The two advances add up to twice awakeMs less two seconds. Had the count run on from the
    // first request, the hold would be gone by then; it stands because the poll in between started
    // the count afresh.
    rig.scheduler.advance(PhoneTalk::awakeMs - 1000);
    rig.ask("GET", "/talk/poll");
    rig.scheduler.advance(PhoneTalk::awakeMs - 1000);
    EXPECT_EQ(rig.power.held.size(), 1) << "each request starts the count again";
    // This last second completes awakeMs since the poll, which is when the hold must be let go.
    rig.scheduler.advance(1000);
    EXPECT_TRUE(rig.power.held.isEmpty());
    EXPECT_EQ(rig.log, (QStringList{"phone: keeping this computer awake for the call",
                                    "phone: call idle, this computer may sleep"}));
}

TEST(PhoneTalkState, TheKeepAwakeIsLoggedWhenItChangesNotForEachRequest)
{
    StateRig rig;
    rig.power.refuse = true;
    for (int i = 0; i < 50; ++i)
        rig.ask("GET", "/talk/poll");
    // The count shows that a refusal is not remembered: the power object is asked again by each
    // poll, although the log gets one line for all 50.
    EXPECT_EQ(rig.power.asked, 50) << "each request asks again";
    rig.power.refuse = false;
    for (int i = 0; i < 50; ++i)
        rig.ask("GET", "/talk/poll");
    // Going idle also resets what was last logged, so the next poll writes the "keeping" line a
    // second time.
    rig.scheduler.advance(PhoneTalk::awakeMs);
    rig.ask("GET", "/talk/poll");
    EXPECT_EQ(rig.log, (QStringList{"phone: this computer can't be kept awake for the call",
                                    "phone: keeping this computer awake for the call",
                                    "phone: call idle, this computer may sleep",
                                    "phone: keeping this computer awake for the call"}));
}

TEST(PhoneTalkState, TheLocationNoteFollowsTheFix)
{
    StateRig rig;
    // The default locale belongs to the whole process and chooses km/h or mph in the note. It is
    // put back to the C locale below, so that later tests don't inherit it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Taken once for the whole table. That holds because time stands still until the last case,
    // the one with a laterMs, which therefore has to stay last.
    const double now = rig.clock.nowSeconds();
    // Each case replaces the fix before it. Ages are cut down to whole minutes: 899 s is 14 min,
    // while 900 s gives no note at all. A missing accuracy reads as 0 m, a missing "at" as
    // measured now, and a time in the future as just now. A speed of 10 m/s times 3.6 gives the 36
    // km/h.
    const struct {
        const char* what;
        QJsonObject more;
        qint64 laterMs;
        std::optional<QString> note;
    } cases[] = {
        {"a fix just taken",
         {{"accuracy", 12.4}, {"at", now - 119}},
         0,
         "measured just now): Main St 1, Mitte, Berlin, 52.52000, 13.40500 (within about 12 m)."},
        {"a fix three minutes old",
         {{"at", now - 180}},
         0,
         "measured 3 min ago, and they haven't moved 200 m since): Main St 1, Mitte, Berlin, 52.52000, 13.40500 "
         "(within about 0 m)."},
        {"a fix still in time", {{"at", now - 899}}, 0, "measured 14 min ago"},
        {"a fix too old", {{"at", now - 900}}, 0, std::nullopt},
        {"standing still", {{"speed", 0.4}, {"heading", 90}}, 0, "(within about 0 m), not moving."},
        {"driving", {{"speed", 10}, {"heading", 90}}, 0, ", moving at 36 km/h, heading 90°."},
        {"a fix from the future", {{"at", now + 600}}, 0, "measured just now"},
        {"forgotten half an hour later", {}, PhoneTalk::touchMs, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rig.ask("POST", "/talk/where", rig.report(52.52, 13.405, c.more)).value("ok"), true) << c.what;
        rig.scheduler.advance(c.laterMs);
        const std::optional<QString> note = rig.talk->whereNote();
        // Stops the case on a mismatch, since the check below dereferences c.note whenever there
        // is a note.
        ASSERT_EQ(note.has_value(), c.note.has_value()) << c.what;
        if (note) {
            EXPECT_TRUE(note->contains(*c.note)) << c.what << ": " << note->toStdString();
            EXPECT_TRUE(note->endsWith(" For nearby and travel_time, pass near / from_ as \"52.52000,13.40500\" (not "
                                       "\"here\", which is the computer's location)."));
        }
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The last case let the fix lapse, so a new report is needed. 10 m/s is 22.4 mph, shown as 22,
    // and without a heading the sentence ends after the speed.
    rig.ask("POST", "/talk/where", rig.report(52.52, 13.405, {{"speed", 10}}));
    EXPECT_TRUE(rig.talk->whereNote()->contains(", moving at 22 mph."));
    QLocale::setDefault(QLocale::c());

    // These lines come from the cases above: 12.4 m is rounded to 12, a missing speed is
    // "unknown", 0.4 m/s counts as still and 10 m/s as moving.
    EXPECT_TRUE(rig.log.contains("phone: location update (±12 m, speed unknown, measured 119s ago)"));
    EXPECT_TRUE(rig.log.contains("phone: location update (±0 m, still, measured 0s ago)"));
    EXPECT_TRUE(rig.log.contains("phone: location update (±0 m, moving, measured 0s ago)"));
    EXPECT_EQ(rig.ask("POST", "/talk/where", R"({"lat":1})").value("error"), "bad");
    EXPECT_EQ(rig.ask("POST", "/talk/where", "[1, 2]").value("error"), "bad");

    rig.locationOff = true;
    const auto held = rig.talk->phoneAt()->lat;
    // The phone is told ok as usual, but the fix at 52.52 stays and latitude 10 is dropped.
    EXPECT_EQ(rig.ask("POST", "/talk/where", rig.report(10, 20)).value("ok"), true);
    EXPECT_EQ(rig.talk->phoneAt()->lat, held) << "a policy without location keeps nothing new";
}

TEST(PhoneTalkState, PlaceNamesAreLookedUpAtMostOnceAMinuteNearby)
{
    const struct {
        const char* what;
        qint64 apartMs;
        // One degree of latitude is about 111,195 m, so 150 m is roughly 0.00135 degrees. Moving
        // north only keeps longitude out of the sum.
        double north; // degrees between the two reports
        int lookups;
    } cases[] = {
        {"30 s and 150 m apart", 30'000, 150 / 111'195.0, 1},
        {"30 s and 250 m apart", 30'000, 250 / 111'195.0, 2},
        {"70 s apart, in one place", 70'000, 0, 2},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so the lookups are counted from zero and no earlier lookup
        // holds back the first one.
        StateRig rig;
        rig.ask("POST", "/talk/where", rig.report(48.0, 11.0));
        rig.scheduler.advance(c.apartMs);
        rig.ask("POST", "/talk/where", rig.report(48.0 + c.north, 11.0));
        EXPECT_EQ(rig.geo.asked.size(), c.lookups) << c.what;
        // The place must be there even when the second lookup was skipped: the name found for the
        // first report is carried over to the new fix.
        EXPECT_EQ(rig.talk->phoneAt()->place, "Main St 1, Mitte, Berlin") << c.what;
    }
}

TEST(PhoneTalkState, TheTraceIsOneLineAnEventPrivateAndBounded)
{
    StateRig rig;
    rig.talk->trace("mac   two\nlines");
    QFile f(rig.talk->traceFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    // The line break inside the text becomes a space, which keeps one event on one line, while the
    // run of three spaces after "mac" is left as it was.
    EXPECT_TRUE(text.endsWith("  mac   two lines\n")) << text.toStdString();
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    const QString long_(1000, 'x');
    // About 2.28 million bytes in all, at some 1,037 a line. The running number tells which lines
    // are still there afterwards.
    for (int i = 0; i < 2200; ++i)
        rig.talk->trace(QString("mac   %1 ").arg(i) + long_);
    const qint64 size = QFileInfo(rig.talk->traceFile()).size();
    EXPECT_LE(size, PhoneTalk::traceLimit);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.last().contains("mac   2199 ")) << "the newest lines stay";
    // Anchored at both ends, so a line cut in the middle by trimming would fail. The "two lines"
    // entry from above doesn't match either, which means that trimming must have dropped it.
    const QRegularExpression whole(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  mac   \d+ x{1000}$)");
    for (const QString& l : lines)
        EXPECT_TRUE(whole.match(l).hasMatch()) << "only whole lines: " << l.left(40).toStdString();
}

TEST(PhoneTalkState, TheGreetingLineGoesByTheHour)
{
    const struct {
        int hour;
        const char* line;
    } cases[] = {{4, "you're up late. What's going on?"},
                 {5, "good morning. What's up?"},
                 {11, "good morning. What's up?"},
                 {12, "how's your afternoon?"},
                 {17, "how's your afternoon?"},
                 {18, "how was your day?"},
                 {23, "how was your day?"}};
    // The table pins both sides of each change of wording: 4 and 5, 11 and 12, 17 and 18.
    for (const auto& c : cases)
        EXPECT_EQ(PhoneTalk::greetingLine(c.hour, 5), c.line) << c.hour;
    // With 0 or 4 as the second argument the hour leaves no mark: at 3 neither line speaks of
    // being up late, as the line for 5 does at hour 4.
    EXPECT_EQ(PhoneTalk::greetingLine(3, 0), "what's up?");
    EXPECT_EQ(PhoneTalk::greetingLine(3, 4), "good to hear from you. What's up?");
}

TEST(PhoneTalkState, AFailedRunsShortErrorText)
{
    const QString longer(200, 'e');
    // The text is trimmed, then ends at the first " · " or line break, and at 160 characters at
    // the latest. Only a boolean true in is_error counts as a failure, so the string "true" gives
    // nothing, and neither does an empty result.
    const struct {
        QByteArray meta;
        std::optional<QString> text;
    } cases[] = {
        {R"({"is_error": true, "result": "  API overloaded · retry later"})", "API overloaded"},
        {R"({"is_error": true, "result": "first line\nsecond"})", "first line"},
        {R"({"is_error": true, "result": ")" + longer.toUtf8() + R"("})", longer.left(160)},
        {R"({"is_error": false, "result": "fine"})", std::nullopt},
        {R"({"is_error": true, "result": ""})", std::nullopt},
        {R"({"is_error": "true", "result": "x"})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneTalk::failure(c.meta), c.text) << c.meta.constData();
}

TEST(PhoneTalkState, TheTurnsRecognizerAndTimingTexts)
{
    EXPECT_EQ(PhoneTalk::recognizerText("whisper:" + WhisperModel::local(), false),
              "Phone · " + WhisperModel::all().last().label);
    // An unknown model name falls back to the plain word instead of an empty label. In the next
    // check the second argument outweighs the model name altogether.
    EXPECT_EQ(PhoneTalk::recognizerText("whisper:no-such-model", false), "Phone · Whisper");
    EXPECT_EQ(PhoneTalk::recognizerText("whisper:" + WhisperModel::local(), true), "Phone · Apple Speech (iPhone)");
    PhoneTurn t;
    // Each figure is the gap between neighbouring marks in milliseconds: 2500 - 1000 is 1.50 s,
    // 3000 - 2500 is 0.50 s and 3250 - 3000 is 0.25 s. Marks that were never set show as "?".
    t.t = {{"received", 1000}, {"heard", 2500}, {"text", 3000}, {"voiced", 3250}};
    EXPECT_EQ(
        PhoneTalk::timingLine(t),
        "phone timing: Whisper 1.50 s · Claude's first sentence 0.50 s · voice 0.25 s · page fetched ? · total ?");
    t.heardBy = "PocketSphinx (English)";
    EXPECT_TRUE(PhoneTalk::timingLine(t).startsWith("phone timing: PocketSphinx (English) 1.50 s · "));
    const QString prompt = PhoneTalk::sessionPrompt();
    EXPECT_EQ(prompt.count('\n'), 1);
    // QString::count also counts overlapping matches, so a run of ten spaces would count twice.
    // Changing the indentation of the prompt breaks this check.
    EXPECT_EQ(prompt.count(QString(9, ' ')), 3);
    EXPECT_TRUE(prompt.contains("end your reply with [[END_CALL]]"));
}

TEST(PhoneTalkState, ALinkTokenSurvivesARestartUntilItExpires)
{
    StateRig rig;
    const QString token = rig.talk->newToken();
    EXPECT_EQ(rig.talk->expiresMs(), rig.clock.nowMs() + PhoneTalk::linkMs);
    EXPECT_FALSE(rig.talk->opened());
    // The first object has to go before the next one is built on the same home folder, so the
    // token can only come from what was saved there.
    rig.talk.reset();
    PhoneTalk::Deps d;
    d.home = rig.dir.path();
    d.clock = &rig.clock;
    d.scheduler = &rig.scheduler;
    d.power = &rig.power;
    d.geo = &rig.geo;
    d.appName = "Hobbet";
    d.voice = [] { return static_cast<Voice*>(nullptr); };
    d.whisper = &rig.whisper;
    d.log = [](const QString&) {};
    PhoneTalk again(d);
    EXPECT_EQ(again.token(), token);
    // One millisecond past the link's life, counted from newToken, because the clock has not moved
    // since.
    rig.clock.advance(PhoneTalk::linkMs + 1);
    PhoneTalk late(d);
    EXPECT_FALSE(late.token()) << "an expired token is not taken";
}

} // namespace

namespace {

TEST(PhoneTalkState, ThePersonasNameIsEscapedForWhereItStands)
{
    // The name stands in four kinds of place: text, a double-quoted script string, an attribute,
    // and a single-quoted string in a script whose tag is in capitals and has an attribute of its
    // own.
    const QString page = "<h1>Marlo</h1><script>const who = \"Marlo\";</script><p title=\"Marlo\">x</p>"
                         "<SCRIPT type=\"module\">say('Marlo')</SCRIPT>";
    // Text and attributes get HTML entities. A browser doesn't decode entities inside a script, so
    // there the name is escaped as a JavaScript string: quotes and backslashes are escaped, &
    // stays as it is, and "</" becomes "<\/" because "</script>" would end the element even within
    // a string.
    const struct {
        QString name, out;
    } cases[] = {
        {"Wren", "<h1>Wren</h1><script>const who = \"Wren\";</script><p title=\"Wren\">x</p>"
                 "<SCRIPT type=\"module\">say('Wren')</SCRIPT>"},
        {"A&B", "<h1>A&amp;B</h1><script>const who = \"A&B\";</script><p title=\"A&amp;B\">x</p>"
                "<SCRIPT type=\"module\">say('A&B')</SCRIPT>"},
        {"Mo \"Q\" \\",
         "<h1>Mo &quot;Q&quot; \\</h1><script>const who = \"Mo \\\"Q\\\" \\\\\";</script>"
         "<p title=\"Mo &quot;Q&quot; \\\">x</p><SCRIPT type=\"module\">say('Mo \\\"Q\\\" \\\\')</SCRIPT>"},
        {"Ada's", "<h1>Ada&#39;s</h1><script>const who = \"Ada\\u0027s\";</script><p title=\"Ada&#39;s\">x</p>"
                  "<SCRIPT type=\"module\">say('Ada\\u0027s')</SCRIPT>"},
        {"</script><b>",
         "<h1>&lt;/script&gt;&lt;b&gt;</h1><script>const who = \"<\\/script><b>\";</script>"
         "<p title=\"&lt;/script&gt;&lt;b&gt;\">x</p><SCRIPT type=\"module\">say('<\\/script><b>')</SCRIPT>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneTalk::named(page, c.name), c.out) << c.name.toStdString();
}

} // namespace
