// The status page and "/status.json" over a data home of missions.
#include "base/phone/status_page.h"
#include "base/agents/agent_test_support.h"
#include "base/phone/status_server.h"
#include "support/pictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using agenttest::Rig;

namespace {

// Adds what the page needs to the agents' rig. The switches are plain fields read through lambdas,
// so a test can flip one after pageDeps() has returned and the same Deps will follow.
struct StatusPageRig : Rig {
    bool telegram = false;
    std::optional<QString> bot;
    bool tokens = true;
    std::unique_ptr<AgentStore> store;

    StatusPage::Deps pageDeps()
    {
        // Made on first use, so a test can set its clock and write its missions before that, then
        // shared by all Deps of this rig. They hold a raw pointer to it and must not outlive the
        // rig.
        if (!store)
            store = make();
        StatusPage::Deps d;
        d.store = store.get();
        d.clock = &clock;
        d.zone = QTimeZone::utc();
        d.telegramEnabled = [this] { return telegram; };
        d.botName = [this] { return bot; };
        d.inTokens = [this] { return tokens; };
        d.limitsFile = dir.path() + "/home/usage/limits.jsonl";
        return d;
    }
    void limits(const QByteArray& text) { agenttest::write(dir.path() + "/home/usage/limits.jsonl", text); }
    // A mission with one finished report whose result is `result` and whose meta holds `cost`.
    void mission(const QString& name, const QByteArray& json, const QByteArray& result, double cost = 0)
    {
        agent(name, "# A\n", {{"mission.json", json}});
        // The run's folder is named after a time two hours before the rig's clock, so a test that
        // sets the clock has to do it before calling this.
        run(name, clock.now().addSecs(-7200).toString("yyyyMMdd-HHmmss"),
            {{"input.md", "q"},
             {"status", "done"},
             {"kind", "report"},
             {"result.md", result},
             {"meta.json", QByteArray(R"({"total_cost_usd": )") + QByteArray::number(cost) + "}"}});
    }
};

} // namespace

using support::pixelsOf;

TEST(StatusPage, AnEmptyHomeIsNothingInFlight)
{
    StatusPageRig rig;
    const StatusPage::Deps d = rig.pageDeps();
    const QJsonObject o = StatusPage::status(d);
    // A QJsonObject lists its keys in sorted order, so this pins the exact set of top-level keys.
    EXPECT_EQ(o.keys(), (QStringList{"at", "limits", "missions", "relay", "up", "watching"}));
    EXPECT_EQ(o.value("missions"), QJsonArray());
    EXPECT_EQ(o.value("relay"), "off");
    // An absent key would be undefined, not null, so this needs "limits" to be present with an
    // explicit null.
    EXPECT_TRUE(o.value("limits").isNull());
    EXPECT_TRUE(o.value("at").toString().endsWith('Z'));
    const QString page = StatusPage::page(d);
    EXPECT_TRUE(page.contains("<p class=sub>Nothing in flight.</p>"));
    EXPECT_TRUE(page.contains("<div class=sub>Relay: off \u00B7 fuel: no reading yet \u00B7 updated "));
    EXPECT_TRUE(page.startsWith("<!doctype html><html><head><meta charset=utf-8>"));
    EXPECT_TRUE(page.endsWith("<a href=\"/status.json\">status.json</a></p>\n</body></html>"));
    // Pretty printed with sorted keys.
    const QByteArray json = StatusPage::statusJson(d);
    EXPECT_TRUE(json.startsWith("{\n    \"at\": ")) << json.constData();
    EXPECT_LT(json.indexOf("\"limits\""), json.indexOf("\"missions\""));
}

TEST(StatusPage, MissionsCostsReportsAndLimits)
{
    StatusPageRig rig;
    // Noon today, so the runs two hours old are "2 hours ago" at any hour of a run.
    rig.clock.set(QDateTime(QDate::currentDate(), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    // The blank lines around the word check the trimming: "latest" is expected as "word" with a
    // single newline.
    rig.mission("a", R"({"title": "A <&> title", "kind": "watch", "schedule": {"everyHours": 1}})",
                "\n\n\n\nword\n\n\n\n", 0.125);
    // 1,500 characters and an end marker go in; 1,200 characters without the marker are expected
    // back.
    rig.mission("b", R"({"title": "B"})", QByteArray(1500, 'x') + "[[END_CALL]]", 0.124);
    // The last line that is not blank wins, so week is 12 and not 40, and the empty lines between
    // and after are skipped.
    rig.limits("{\"at\": \"x\", \"week\": 40}\n\n{\"at\": \"2026\", \"week\": 12, \"day\": 7}\n\n");
    rig.telegram = true;
    rig.bot = "wren_bot";
    const StatusPage::Deps d = rig.pageDeps();
    const QJsonObject o = StatusPage::status(d);
    EXPECT_EQ(o.value("up"), 2);
    // Only mission a has the kind "watch", while "up" counts both.
    EXPECT_EQ(o.value("watching"), 1);
    EXPECT_EQ(o.value("relay"), "Telegram @wren_bot");
    EXPECT_EQ(o.value("limits"), (QJsonObject{{"at", "2026"}, {"week", 12}, {"day", 7}}));
    const QJsonArray missions = o.value("missions").toArray();
    ASSERT_EQ(missions.size(), 2);
    const QJsonObject a = missions[0].toObject(), b = missions[1].toObject();
    EXPECT_EQ(a.value("title"), "A <&> title") << "unescaped in the JSON";
    // 0.125 is exact in binary, so this pins a half cent going up to 0.13, while 0.124 goes down
    // to 0.12.
    EXPECT_EQ(a.value("fuel_usd").toDouble(), 0.13);
    EXPECT_EQ(b.value("fuel_usd").toDouble(), 0.12);
    EXPECT_EQ(a.value("latest"), "word\n");
    EXPECT_EQ(b.value("latest").toString().size(), 1200);
    EXPECT_FALSE(b.value("latest").toString().contains("[[END"));
    EXPECT_EQ(a.value("reports"), 1);
    EXPECT_EQ(a.value("status"), "waiting");
    EXPECT_EQ(a.value("schedule"), "Every hour");
    EXPECT_EQ(a.value("fuel_label").toString().endsWith(" tokens"), true);
    EXPECT_EQ(a.value("satellites"), QJsonArray());
    EXPECT_TRUE(a.value("last").toString().endsWith('Z'));
    EXPECT_EQ(a.value("last_label"), "2 hours ago");
    // The unit is asked for on each call, so the same Deps now gives dollars.
    rig.tokens = false;
    EXPECT_EQ(StatusPage::status(d).value("missions")[0].toObject().value("fuel_label").toString(),
              "$0.13 at API prices");

    const QString page = StatusPage::page(d);
    EXPECT_TRUE(page.contains("<h1>Fleet \u00B7 2 up \u00B7 1 watching</h1>"));
    // The day comes before the week here, though the file has them the other way round.
    EXPECT_TRUE(page.contains("fuel: day <b>7%</b> \u00B7 week <b>12%</b> \u00B7 updated"));
    // The page escapes the title that the JSON gave raw.
    EXPECT_TRUE(
        page.contains("<section class=\"card waiting\">\n  <div class=top><span class=dot></span><b>A &lt;&amp;&gt; "
                      "title</b><span class=kind>Watch</span></div>\n"));
    EXPECT_TRUE(page.contains("  <details><summary>Latest report</summary><pre>word\n</pre></details>\n</section>"));
}

TEST(StatusPage, ALimitsLineWithOnlyItsTimeIsNoReading)
{
    StatusPageRig rig;
    // Valid JSON with a time, but no figure to show, so the page treats it like an absent reading.
    rig.limits("{\"at\": \"2026\"}\n");
    EXPECT_TRUE(StatusPage::page(rig.pageDeps()).contains("fuel: no reading yet"));
    // An array parses as JSON but is not an object, so no reading is taken from it.
    rig.limits("[1, 2]\n");
    EXPECT_TRUE(StatusPage::status(rig.pageDeps()).value("limits").isNull());
}

namespace {

// Chromium run headless against a URL; its standard output (the DOM when asked) and whether it
// ended within the bound.
struct Browsed {
    bool ran = false;
    QByteArray out;
};

// Gives back an empty Browsed when the browser cannot start or overruns its time, so callers check
// ran before they look at the output.
Browsed browse(const QStringList& args)
{
    // Declared before the process, so the profile folder is removed only after the process object
    // is gone.
    QTemporaryDir profile;
    QProcess p;
    p.start("chromium", QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--no-proxy-server",
                                    "--hide-scrollbars", "--user-data-dir=" + profile.path()}
                            + args);
    if (!p.waitForStarted(10000))
        return {};
    QElapsedTimer t;
    t.start();
    // The server answers on this thread, so the wait turns the event loop.
    while (p.state() != QProcess::NotRunning && t.elapsed() < 90'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Past 90 s the browser is killed and then waited for, so it is not still running when its
    // profile is deleted.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    // A non-zero exit code leaves ran false, though the output is still passed on.
    return {p.exitCode() == 0, p.readAllStandardOutput()};
}

} // namespace

TEST(StatusPage, ChromiumShowsThePageTheServerSends)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "no chromium (scripts/setup installs it)";
    StatusPageRig rig;
    rig.mission("a", R"({"title": "A <&> title", "kind": "watch", "schedule": {"everyHours": 1}})", "The report.\n",
                0.5);
    rig.mission("b", R"({"title": "Second", "satellites": [{"name": "reader"}]})", "Other.\n");
    rig.limits("{\"at\": \"2026\", \"week\": 12}\n");
    const StatusPage::Deps pd = rig.pageDeps();
    StatusServer::Deps sd;
    sd.featureOn = [](Feature f) { return f == Feature::webStatus; };
    // Both lambdas refer to pd, which is declared before the server and so outlives it.
    sd.page = [&pd] { return StatusPage::page(pd).toUtf8(); };
    sd.statusJson = [&pd] { return StatusPage::statusJson(pd); };
    // Port 0 lets the system choose a free port; boundPorts() then tells which one it was.
    sd.port = 0;
    StatusServer server(sd);
    server.start();
    const QString url = QStringLiteral("http://localhost:%1/").arg(server.boundPorts().value(0));

    // The browser parsed what was sent: its DOM holds the cards, the escaped title as text.
    const Browsed dom = browse({"--dump-dom", url});
    ASSERT_TRUE(dom.ran);
    EXPECT_TRUE(dom.out.contains("<title>Hobbet · fleet</title>")) << dom.out.constData();
    EXPECT_TRUE(dom.out.contains("<section class=\"card waiting\">"));
    EXPECT_TRUE(dom.out.contains("<b>A &lt;&amp;&gt; title</b>"));
    // The dump is Chromium's own writing of the DOM, with attribute values in quotes, so it need
    // not match the sent bytes letter by letter.
    EXPECT_TRUE(dom.out.contains("<span class=\"chip\">reader</span>"));
    EXPECT_TRUE(dom.out.contains("week <b>12%</b>"));

    // And drew it: the page's ground, white cards and the blue dot of a report not yet read.
    QTemporaryDir shots;
    const QString shot = shots.path() + "/page.png";
    ASSERT_TRUE(browse({"--window-size=800,700", "--screenshot=" + shot, url}).ran);
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 700));
    // The mask drops the alpha byte and leaves red, green and blue. The pixel lies close to the
    // corner, outside the cards.
    EXPECT_EQ(image.pixel(2, 2) & 0xffffff, 0xf6f6f4u) << "the ground";
    // 56,000 pixels, as two areas of 700 by 40 would give: a lower bound that leaves room for
    // different fonts.
    EXPECT_GT(pixelsOf(image, 0xffffff), 2 * 700 * 40) << "two cards";
    EXPECT_GT(pixelsOf(image, 0x2f6fe4), 20) << "the waiting dot and the summaries' links";
    int ink = 0;
    // Counts the dark pixels in the top 60 rows. A page that was laid out but drew no text would
    // have next to none.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 800; ++x)
            ink += qGray(image.pixel(x, y)) < 80;
    EXPECT_GT(ink, 100) << "the heading's text";
}

TEST(StatusPage, TheBytesAreBuiltAtMostOncePerSecond)
{
    // Starts 500 ms into a second. 499 ms more is still the same second, and the next millisecond
    // begins a new one, so the second build comes only 500 ms after the first: whole seconds are
    // compared, not the age of the bytes.
    foundation::ManualClock clock(1'000'000'000'500);
    int builds = 0;
    StatusPage::OncePerSecond bytes(clock, [&] { return QByteArray::number(++builds); });
    EXPECT_EQ(bytes.get(), "1");
    clock.advance(499);
    EXPECT_EQ(bytes.get(), "1");
    clock.advance(1);
    EXPECT_EQ(bytes.get(), "2") << "a new second";
    // The test for a new second must be "different", not "later"; otherwise the old bytes would be
    // served until the clock caught up 5 s on.
    clock.advance(-5000);
    EXPECT_EQ(bytes.get(), "3") << "a clock set back builds anew";
}

TEST(StatusPage, TheStoreIsReadAgainOnlyOnceItPublishedOrTheMinuteTurned)
{
    // Reading the store opens every run's files; the moment's own parts are always new.
    StatusPageRig rig;
    // Ten seconds past the minute, so the 1 s step further down stays within it.
    rig.clock.set(QDateTime(QDate::currentDate(), QTime(12, 0, 10), Qt::UTC).toMSecsSinceEpoch());
    rig.mission("a", R"({"title": "A"})", "first\n");
    // Repeats the folder name that mission() derived from the clock, so the clock must not move
    // between the two.
    const QString result = rig.dir.path() + "/home/agents/a/runs/"
                           + rig.clock.now().addSecs(-7200).toString("yyyyMMdd-HHmmss") + "/result.md";
    ASSERT_TRUE(QFile::exists(result));
    quint64 published = 0;
    StatusPage::Deps d = rig.pageDeps();
    d.storeRevision = [&] { return published; };
    // Held by the Deps, so what was read lasts from one status() call to the next.
    d.cache = std::make_shared<StatusPage::StoreCache>();
    const auto latest = [&] {
        const QJsonArray missions = StatusPage::status(d).value("missions").toArray();
        return missions.isEmpty() ? QString("none") : missions.first().toObject().value("latest").toString();
    };
    EXPECT_EQ(latest(), "first\n");

    // Changes the file without raising the count, so a cached answer and a fresh one can be told
    // apart.
    agenttest::write(result, "second\n");
    rig.clock.advance(1000);
    EXPECT_EQ(latest(), "first\n") << "the store has not published";
    // The time is taken anew even while the missions come from the cache.
    EXPECT_EQ(StatusPage::status(d).value("at"), rig.clock.now().toUTC().toString(Qt::ISODate)) << "the moment's time";
    ++published;
    EXPECT_EQ(latest(), "second\n") << "the store published";
    agenttest::write(result, "third\n");
    // Goes from 12:00:11 to 12:01:11 with the count unchanged, so the new minute alone causes the
    // reading.
    rig.clock.advance(60'000);
    EXPECT_EQ(latest(), "third\n") << "a new minute";

    // Without a count of the store's publications, every document reads it.
    StatusPage::Deps plain = rig.pageDeps();
    agenttest::write(result, "fourth\n");
    EXPECT_EQ(StatusPage::status(plain).value("missions").toArray().first().toObject().value("latest").toString(),
              "fourth\n");
}
