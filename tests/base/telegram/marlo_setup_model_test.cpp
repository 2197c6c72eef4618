// The assistant set-up's model over the real bridge and its incoming side, against the tests'
// Bot API on 127.0.0.1: the token's form, the clipboard watch, connecting the bot, the pairing
// code until the owner writes, the engine's draft read into a first mission, starting it, the
// persona's name and look as they are stored, and the once-only offer.
#include "base/telegram/marlo_setup_model.h"
#include "base/telegram/inbox_bench.h"
#include "base/telegram/marlo_setup_content.h"
#include "base/telegram/marlo_setup_offer.h"

#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "platform/pasteboard.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// A key that was never stored comes back as an invalid QVariant, so comparing with QVariant()
// checks that nothing was written, as the offer's test does for the cases it refuses.
QVariant setupStored(const platform::Defaults& d, const QString& key) { return d.object(key).value_or(QVariant()); }

// Five digits, a colon and 38 signs, so it passes the form check. The part "fake_token" is what
// the log is searched for later.
constexpr auto setupGoodToken = "42424:AAHfake_token-for-the-tests-0123456789";
constexpr auto modelBotAnswer = R"({"ok":true,"result":{"id":4242,"is_bot":true,"username":"pim_home_bot"}})";

// The general clipboard as another application fills it.
class SetupClipboard final : public platform::MemoryPasteboard {
public:
    // Goes in from outside, as a copy made in another application would, so the model's watch has
    // a change to notice.
    void copy(const QString& text)
    {
        replaceFromOutside({platform::PasteboardItem{{platform::PasteboardType::string, text.toUtf8()}}});
    }
};

// The model with every seam either real (bridge, inbox, defaults) or recorded here. The bench
// starts from an empty bridge file, so there is no bot at first. Members go in reverse order: the
// model is last and is destroyed first, while the bench and clipboard it points into still exist.
struct SetupRig {
    support::InboxBench bench{R"({})"};
    SetupClipboard clipboard;
    QStringList shared;
    QList<Mission> saved;
    // False makes saveAndPull answer nullopt and record nothing, as a mission that could not be
    // written.
    bool saveWorks = true;
    QStringList awaited; // agents whose first report is owed
    int missionsOn = 0;
    // What the engine answers at once when no draft is held; nullopt stands for an engine that
    // gave nothing.
    std::optional<QJsonObject> draftAnswer;
    QStringList drafted;
    // The open answer of the latest held draft. A test calls it to end the drafting, and a further
    // makeDraft() overwrites it.
    std::function<void(std::optional<QJsonObject>)> heldDraft;
    bool holdDraft = false;
    std::unique_ptr<MarloSetupModel> model;

    // The lambdas keep `this`, so a rig has to stay where it was built for as long as its model
    // lives.
    MarloSetupModel::Deps deps()
    {
        MarloSetupModel::Deps d;
        d.defaults = &bench.defaults;
        d.pasteboard = &clipboard;
        d.scheduler = &bench.scheduler;
        // Seconds, while the bench's clock is set in milliseconds: 1'800'000'000'000 there is
        // stored as 1'800'000'000.0.
        d.now = [this] { return bench.clock.nowSeconds(); };
        d.avatarFile = bench.dir.filePath("home/marlo/avatar.png");
        d.telegram = bench.telegram.get();
        // Asked of the real inbox, so the code the model shows can be compared with the one that
        // pairs an owner.
        d.pairingCode = [this] { return bench.inbox->pairingCode().value; };
        d.draftMission = [this](const QString& goal, std::function<void(std::optional<QJsonObject>)> done) {
            drafted << goal;
            // Holding the callback keeps the model in its drafting state, which an immediate
            // answer would end before makeDraft() returns.
            if (holdDraft)
                heldDraft = std::move(done);
            else
                done(draftAnswer);
        };
        // The id is taken after the append, so the first saved mission is "mission-1". A refused
        // save returns before it and uses up no number.
        d.saveAndPull = [this](const Mission& m) -> std::optional<QString> {
            if (!saveWorks)
                return std::nullopt;
            saved << m;
            return "mission-" + QString::number(saved.size());
        };
        d.awaitFirstReport = [this](const QString& agent) { awaited << agent; };
        // Counted rather than flagged, so that a repeated switching on can be told from a single
        // one.
        d.switchMissionsOn = [this] { ++missionsOn; };
        d.share = [this](const QString& text) { shared << text; };
        return d;
    }
    // Kept apart from the rig's construction so that a test can first fill the clipboard or the
    // defaults the model is to find. A second call would replace the model and leave earlier
    // references dangling.
    MarloSetupModel& make()
    {
        model = std::make_unique<MarloSetupModel>(deps());
        return *model;
    }
    // Waits for the token check to end.
    bool checked()
    {
        // The answer comes over a real local connection, so this waits in real time; advancing the
        // bench's scheduler would not bring it. With no check running it returns true at once, so
        // it belongs after use() or a tick that started one.
        return QTest::qWaitFor([&] { return !model->checking(); }, 20'000);
    }
};

} // namespace

// The form is checked on the trimmed text and as a whole: blanks around it are forgiven, while a
// blank inside, a foreign sign or a letter before the digits spoils it.
TEST(MarloSetupModel, TheTokenFormWantsFiveDigitsAColonAndThirtyMore)
{
    // The first token has 26 letters and 4 digits after the colon, exactly the thirty needed. In
    // the row with underscore and hyphen those two signs count towards the thirty: 26 letters, 2
    // signs, 2 digits. The rows with a blank or an exclamation mark are long enough and fail for
    // the sign alone.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"12345:abcdefghijklmnopqrstuvwxyz0123", true},    {"  12345:abcdefghijklmnopqrstuvwxyz0123\n", true},
        {"1234:abcdefghijklmnopqrstuvwxyz0123", false},    // four digits
        {"12345:abcdefghijklmnopqrstuvwxyz012", false},    // twenty-nine after the colon
        {"12345:abcdefghij_klmnop-qrstuvwxyz01", true},    // underscores and hyphens
        {"12345:abcdefghij klmnopqrstuvwxyz0123", false},  // a blank inside
        {"12345:abcdefghijklmnopqrstuvwxyz0123x!", false}, // another sign
        {"x12345:abcdefghijklmnopqrstuvwxyz0123", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarloSetupModel::tokenForm(QString::fromUtf8(c.text)), c.ok) << c.text;
}

// missionFrom() is static and needs no rig: it turns the engine's JSON into either a mission or a
// problem to show. The blocks go through a watch, a routine, a task and the answers that are
// refused.
TEST(MarloSetupModel, TheEnginesAnswerBecomesTheFirstMission)
{
    const QString goal = QStringLiteral("tell me about new releases");
    // Broken JSON parses to an empty object, which has no title, so a slip in one of these texts
    // would show up as noGoal.
    const auto read
        = [&](const char* json) { return MarloSetupModel::missionFrom(QJsonDocument::fromJson(json).object(), goal); };
    // A watch without "until": every 4 hours, an empty condition; the one source is the mission's own.
    {
        // One agent makes no team: its sources move up into the mission itself and `satellites`
        // stays unset.
        const auto d = read(R"({"title":"Releases","brief":"Look.","kind":"watch",
                               "agents":[{"name":"web","reddit":["cpp"],"hn":"claude code","web":["a.com"]}]})");
        ASSERT_TRUE(d.mission);
        EXPECT_EQ(d.mission->kind, "watch");
        ASSERT_TRUE(d.mission->schedule);
        EXPECT_EQ(d.mission->schedule->everyHours, 4);
        EXPECT_EQ(d.mission->schedule->dailyAt, std::nullopt);
        ASSERT_TRUE(d.mission->watch);
        // The watch is present with an empty condition, not absent; the routine and the task below
        // have no watch at all.
        EXPECT_EQ(d.mission->watch->until, "");
        EXPECT_EQ(d.mission->sources.reddit, QStringList{"cpp"});
        EXPECT_EQ(d.mission->sources.hn, "claude code");
        EXPECT_EQ(d.mission->sources.web, QStringList{"a.com"});
        EXPECT_EQ(d.mission->satellites, std::nullopt);
        // Both texts take their timing from the schedule, so a changed default interval has to
        // change them together.
        EXPECT_EQ(MarloSetupModel::announcement(*d.mission),
                  "Your first goal is set: Releases, every 4 hours. I'll send what I find here.");
        EXPECT_EQ(MarloSetupContent::draftLine(*d.mission), "Watch · Every 4 hours");
    }
    // No kind: daily at 08:00; no brief: the goal as typed; two sources: a team of two.
    {
        const auto d
            = read(R"({"title":"News","kind":"orbit","agents":[{"name":"hn","hn":""},{"reddit":"x","web":[1]}]})");
        // The answer is untidy and still a mission: an unknown kind counts as none, and source
        // fields of the wrong type are dropped instead of refusing the whole.
        ASSERT_TRUE(d.mission);
        EXPECT_EQ(d.mission->kind, std::nullopt);
        ASSERT_TRUE(d.mission->schedule);
        EXPECT_EQ(d.mission->schedule->dailyAt, "08:00");
        EXPECT_EQ(d.mission->schedule->everyHours, std::nullopt);
        EXPECT_EQ(d.mission->watch, std::nullopt);
        EXPECT_EQ(d.mission->brief, goal);
        // With a team the sources belong to its members, so the mission's own stay empty.
        EXPECT_EQ(d.mission->sources, Mission::Sources{});
        ASSERT_TRUE(d.mission->satellites);
        ASSERT_EQ(d.mission->satellites->size(), 2);
        EXPECT_EQ(d.mission->satellites->at(0).name, "hn");
        EXPECT_EQ(d.mission->satellites->at(0).sources.hn, std::nullopt) << "an empty query is none";
        // The second agent came without a name and gets this one. It keeps its place in the team
        // although none of its sources could be read.
        EXPECT_EQ(d.mission->satellites->at(1).name, "source");
        EXPECT_TRUE(d.mission->satellites->at(1).sources.reddit.isEmpty()) << "not a list of texts";
        EXPECT_TRUE(d.mission->satellites->at(1).sources.web.isEmpty()) << "not a list of texts";
        // Just the beginning is compared, which leaves the way the hour is written open.
        EXPECT_TRUE(MarloSetupContent::draftLine(*d.mission).startsWith("Routine · Every day at "));
    }
    // A task: no schedule, announced as once, now.
    {
        const auto d = read(R"({"title":"Find a flat","brief":"Once.","kind":"task"})");
        // There are no agents in this answer either: a title is enough, and sources are not
        // required.
        ASSERT_TRUE(d.mission);
        EXPECT_EQ(d.mission->schedule, std::nullopt);
        EXPECT_EQ(d.mission->watch, std::nullopt);
        EXPECT_EQ(MarloSetupModel::announcement(*d.mission),
                  "Your first goal is set: Find a flat, once, now. I'll send what I find here.");
        EXPECT_EQ(MarloSetupContent::draftLine(*d.mission), "Task · once, now");
    }
    // What cannot be a mission says why.
    const struct {
        // A title that is missing, empty or not a text gives noGoal. A run of underscores is a gap
        // the engine left for the user, and gives needsDetail wherever it stands: in the title,
        // the brief, a source list, or nested as in the last row, under keys that no other answer
        // here uses.
        const char* json;
        QString problem;
    } refused[] = {
        {R"({"brief":"no title"})", MarloSetupModel::noGoal},
        {R"({"title":""})", MarloSetupModel::noGoal},
        {R"({"title":7})", MarloSetupModel::noGoal},
        {R"({"title":"Bike under ____","brief":"Complete.","agents":[{"web":["shop"]}]})",
         MarloSetupModel::needsDetail},
        {R"({"title":"Weather","brief":"In ____ each morning."})", MarloSetupModel::needsDetail},
        {R"({"title":"Weather","agents":[{"web":["forecast ____"]}]})", MarloSetupModel::needsDetail},
        {R"({"title":"Weather","agents":[{"notes":{"deep":["____"]}}]})", MarloSetupModel::needsDetail},
    };
    for (const auto& r : refused) {
        const auto d = read(r.json);
        EXPECT_FALSE(d.mission) << r.json;
        EXPECT_EQ(d.problem, r.problem) << r.json;
    }
    // An engine that answered nothing reads the same to the user as an answer without a title.
    EXPECT_EQ(MarloSetupModel::missionFrom(std::nullopt, goal).problem, MarloSetupModel::noGoal);
}

// One pass from the clipboard to the connected bot. Each scheduler advance by watchMs brings the
// watch's next look at the clipboard, so nothing is taken between those calls.
TEST(MarloSetupModel, ACopiedTokenConnectsTheBotAndLeavesNeitherClipboardNorLog)
{
    SetupRig rig;
    rig.clipboard.copy(setupGoodToken); // on the clipboard before the window opened: not taken
    MarloSetupModel& m = rig.make();
    // What lies on the clipboard when the watch begins counts as already seen; a later copy is
    // what gets taken.
    m.watchClipboard();
    EXPECT_TRUE(m.watching());
    EXPECT_TRUE(QImage(rig.bench.dir.filePath("home/marlo/avatar.png")).size() == QSize(512, 512))
        << "the saved look's picture is drawn for the bot step";
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    EXPECT_EQ(m.token(), "");
    // An empty field alone would not show that the old token was left unused, so the service is
    // asked too.
    EXPECT_TRUE(rig.bench.service.callsOf("getMe").isEmpty());

    // Other text copied meanwhile is passed over without a word.
    rig.clipboard.copy("lunch at noon");
    // Text that is no token is silent here, whereas the same text typed and sent with use() gives
    // badToken: the user did not offer it.
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    EXPECT_EQ(m.problem(), std::nullopt);
    EXPECT_EQ(m.token(), "");

    // Copied again, with blanks around it: taken, trimmed, checked.
    rig.bench.service.script("getMe", modelBotAnswer);
    // It is the very token passed over at the start. The new copying makes the difference, not the
    // text. The bot's answer is scripted beforehand because the tick itself sends the request.
    rig.clipboard.copy(QStringLiteral("  %1\n").arg(setupGoodToken));
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    // The check is still open at this point: its answer can arrive only once the event loop runs,
    // in checked().
    EXPECT_TRUE(m.checking());
    EXPECT_EQ(m.token(), setupGoodToken);
    ASSERT_TRUE(rig.checked());
    EXPECT_EQ(m.bot(), "pim_home_bot");
    EXPECT_EQ(m.problem(), std::nullopt);
    const auto gets = rig.bench.service.callsOf("getMe");
    ASSERT_EQ(gets.size(), 1);
    EXPECT_EQ(gets[0].token, setupGoodToken);
    // The bot is named for the persona.
    ASSERT_TRUE(rig.bench.waitForCalls("setMyName", 1));
    // No name was stored in this rig, so the bot gets the default one.
    EXPECT_EQ(rig.bench.service.callsOf("setMyName")[0].params(), (QJsonObject{{"name", "Marlo"}}));
    // The token stays only in the bridge's private file.
    EXPECT_EQ(rig.clipboard.string(), std::nullopt) << "the clipboard let the token go";
    EXPECT_EQ(m.token(), "");
    // Read back from the file instead of asking the bridge, which shows that the token was really
    // written.
    EXPECT_EQ(TelegramFile::load(rig.bench.filePath())->token, setupGoodToken);
    // Looks for a middle part of the token, so a line holding just a piece of it would be caught
    // as well.
    for (const QString& line : rig.bench.logged)
        EXPECT_FALSE(line.contains("fake_token")) << line.toStdString();

    // While connected, a copied token is left alone.
    rig.clipboard.copy(setupGoodToken);
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    EXPECT_EQ(rig.bench.service.callsOf("getMe").size(), 1);
    m.stopWatch();
    EXPECT_FALSE(m.watching());
}

// A tick during a running check must neither start a second request nor mark the new copy as seen;
// otherwise the token copied meanwhile would be lost.
TEST(MarloSetupModel, ATokenCopiedDuringACheckIsTakenRightAfterIt)
{
    SetupRig rig;
    MarloSetupModel& m = rig.make();
    m.watchClipboard();
    // The scripted answers are used in order: the typed token meets the 401, the copied one the
    // good answer.
    rig.bench.service.script("getMe", support::BotApiReply{401, R"({"ok":false,"error_code":401})"});
    rig.bench.service.script("getMe", modelBotAnswer);
    m.setToken(QStringLiteral(" %1 ").arg("55555:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    m.use();
    EXPECT_TRUE(m.checking());
    EXPECT_EQ(m.token(), " 55555:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb ") << "the field keeps what was typed";
    rig.clipboard.copy(setupGoodToken);
    // This tick falls into the open check. The single getMe counted below shows that it asked
    // nothing.
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    ASSERT_TRUE(rig.checked());
    EXPECT_EQ(m.problem(), MarloSetupModel::refusedToken);
    EXPECT_EQ(m.bot(), std::nullopt);
    EXPECT_EQ(rig.bench.service.callsOf("getMe").size(), 1);
    // The request carries the trimmed token although the field still shows the blanks around it.
    EXPECT_EQ(rig.bench.service.callsOf("getMe")[0].token, "55555:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // The next tick takes the token copied meanwhile.
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    // By now the refused token's problem no longer stands in the way: a failed check leaves the
    // watch running.
    ASSERT_TRUE(rig.checked());
    EXPECT_EQ(m.bot(), "pim_home_bot");
    EXPECT_EQ(rig.bench.service.callsOf("getMe").size(), 2);
}

// use() decides on the form before any request, so the problem is there as soon as it returns and
// nothing has to be waited for.
TEST(MarloSetupModel, ATokenOfTheWrongFormIsRefusedWithoutAsking)
{
    SetupRig rig;
    MarloSetupModel& m = rig.make();
    for (const char* text : {"1234:abcdefghijklmnopqrstuvwxyz0123", "   ", "hello"}) {
        m.setToken(QString::fromUtf8(text));
        m.use();
        EXPECT_EQ(m.problem(), MarloSetupModel::badToken) << text;
        EXPECT_FALSE(m.checking());
    }
    // Looks at calls of every kind, not just getMe, so a stray request to any method would fail
    // this.
    EXPECT_TRUE(rig.bench.service.calls.isEmpty());
}

// Connected means a bot and an owner. The test goes through the states in order: no bot, a bot
// with its code in view, a stranger's message, then the owner's message with the code.
TEST(MarloSetupModel, TheCodeShowsUntilTheOwnerSendsItThenTheBotIsConnected)
{
    SetupRig rig;
    MarloSetupModel& m = rig.make();
    m.watchClipboard();
    EXPECT_EQ(m.pairingCode(), std::nullopt) << "no bot, no code";
    rig.bench.service.script("getMe", modelBotAnswer);
    m.setToken(setupGoodToken);
    m.use();
    ASSERT_TRUE(rig.checked());
    ASSERT_TRUE(m.pairingCode());
    EXPECT_EQ(m.pairingCode()->size(), TelegramPairing::length);
    // The code in the window has to be the one the inbox holds, or the owner would send one that
    // pairs nothing.
    EXPECT_EQ(m.pairingCode(), rig.bench.inbox->currentPairingCode()->value);
    EXPECT_FALSE(m.connected());
    // deliver() waits for the bridge to ask past its update, so polling with the new token has to
    // be under way first.
    ASSERT_TRUE(rig.bench.waitForHeldPoll());

    // A stranger's first message is no owner.
    rig.bench.deliver(support::TelegramBench::message("hi", 9));
    EXPECT_FALSE(m.connected());
    // The owner's hi with the code, as the bot's link sends it.
    int moves = 0;
    // Listening starts here so that earlier changes are not counted. No scheduler tick is advanced
    // afterwards, so the signal must come from the owner's message itself and not from the
    // clipboard watch.
    QObject::connect(&m, &MarloSetupModel::changed, [&] { ++moves; });
    rig.bench.deliver(support::TelegramBench::message("/start " + *m.pairingCode(), 5));
    EXPECT_TRUE(m.connected());
    EXPECT_GT(moves, 0) << "the window hears of it";
    EXPECT_EQ(m.pairingCode(), std::nullopt) << "used up";
    // The owner goes by the sender's number here, written as text.
    EXPECT_EQ(rig.bench.telegram->ownerName(), "5");
}

// The same tick that looks at the clipboard also renews the pairing code, so a window left open
// does not go on showing one that has run out.
TEST(MarloSetupModel, AnExpiredCodeIsReplacedInView)
{
    SetupRig rig;
    MarloSetupModel& m = rig.make();
    m.watchClipboard();
    rig.bench.service.script("getMe", modelBotAnswer);
    m.setToken(setupGoodToken);
    m.use();
    ASSERT_TRUE(rig.checked());
    const QString first = m.pairingCode().value_or(QString());
    ASSERT_FALSE(first.isEmpty());
    // One millisecond past the lifetime, so the code is surely over. The clock only ages it; the
    // tick that follows lets the model replace it.
    rig.bench.clock.advance(TelegramPairing::lifetimeMs + 1);
    rig.bench.scheduler.advance(MarloSetupModel::watchMs);
    ASSERT_TRUE(m.pairingCode());
    EXPECT_NE(*m.pairingCode(), first);
    EXPECT_EQ(m.pairingCode(), rig.bench.inbox->currentPairingCode()->value);
}

// Covers the two guards of makeDraft(), a blank goal and a draft already open, and then what
// happens to an earlier draft when a new one is asked for.
TEST(MarloSetupModel, DraftingIgnoresBlankGoalsAndASecondAsk)
{
    SetupRig rig;
    MarloSetupModel& m = rig.make();
    m.setGoal(" \t ");
    m.makeDraft();
    EXPECT_TRUE(rig.drafted.isEmpty());
    EXPECT_FALSE(m.drafting());

    rig.holdDraft = true;
    m.setGoal("  weather before my commute\t");
    m.makeDraft();
    EXPECT_TRUE(m.drafting());
    // The first answer is still held, so this call must return without asking the engine again.
    m.makeDraft();
    EXPECT_EQ(rig.drafted, QStringList{"weather before my commute"}) << "trimmed, asked once";
    // The answer has no brief, so the trimmed goal takes its place, as checked below.
    rig.heldDraft(QJsonDocument::fromJson(R"({"title":"Commute weather","kind":"watch","until":"rain"})").object());
    EXPECT_FALSE(m.drafting());
    ASSERT_TRUE(m.draft());
    EXPECT_EQ(m.draft()->watch->until, "rain");
    EXPECT_EQ(m.draft()->brief, "weather before my commute");

    // A new draft replaces the old; a failed one leaves none and says so.
    m.makeDraft();
    // The old draft is gone as soon as the new one is asked for, before any answer, so it cannot
    // be started by mistake meanwhile.
    EXPECT_EQ(m.draft(), std::nullopt);
    rig.heldDraft(std::nullopt);
    EXPECT_EQ(m.goalProblem(), MarloSetupModel::noGoal);
    EXPECT_EQ(m.draft(), std::nullopt);
}

// The order within startGoal() matters: the mission is saved first, and only a successful save
// leads to the message to the owner and the promise of a first report.
TEST(MarloSetupModel, StartingSavesPullsAndTellsTheOwnerOnlyWhatWasSaved)
{
    SetupRig rig;
    MarloSetupModel& m = rig.make();
    m.startGoal();
    EXPECT_EQ(rig.missionsOn, 0) << "no draft, nothing";
    // This answer is not held, so makeDraft() has finished when it returns and the draft can be
    // checked directly.
    rig.draftAnswer = QJsonDocument::fromJson(R"({"title":"Find a flat","brief":"Once.","kind":"task"})").object();
    m.setGoal("a flat");
    m.makeDraft();
    ASSERT_TRUE(m.draft());

    rig.saveWorks = false;
    m.startGoal();
    EXPECT_EQ(m.started(), std::nullopt);
    EXPECT_EQ(m.goalProblem(), MarloSetupModel::notSaved);
    EXPECT_TRUE(rig.shared.isEmpty()) << "a goal that is not on disk is not announced";
    EXPECT_TRUE(rig.awaited.isEmpty());

    rig.saveWorks = true;
    m.startGoal();
    // One for each start that had a draft: the failed save counts 1, the successful one 2.
    // Switching on therefore happens even if the save then fails.
    EXPECT_EQ(rig.missionsOn, 2) << "the missions feature is switched on as the settings do";
    ASSERT_EQ(rig.saved.size(), 1);
    EXPECT_EQ(rig.saved[0].title, "Find a flat");
    EXPECT_EQ(m.started(), "Find a flat");
    // The successful start also clears the notSaved left by the attempt before.
    EXPECT_EQ(m.goalProblem(), std::nullopt);
    EXPECT_TRUE(m.draft()) << "the draft stays";
    EXPECT_EQ(rig.shared, QStringList{"Your first goal is set: Find a flat, once, now. I'll send what I find here."});
    // What the window promises is owed: the first report goes out with digests off too.
    EXPECT_EQ(rig.awaited, QStringList{"mission-1"});
    // A task is no watch, and startedLine() words its promise accordingly, as a report at the end
    // of this first run.
    EXPECT_FALSE(m.startedWatch());
    EXPECT_EQ(MarloSetupContent::startedLine(*m.started(), m.startedWatch()),
              "Started: Find a flat. Its first report goes to Telegram when this first run ends.");
}

// Each setter writes through to the defaults at once; there is no separate step of saving.
TEST(MarloSetupModel, NameAndLookAreStoredAsTheyChange)
{
    SetupRig rig;
    // 9 lies beyond the last look and is brought down to 3, the highest index. Both values are set
    // before make(), because the model reads them when it is built.
    rig.bench.defaults.set("marlo.look", qint64(9));
    rig.bench.defaults.set("marlo.name", QStringLiteral("  Pim "));
    MarloSetupModel& m = rig.make();
    EXPECT_EQ(m.look(), 3) << "clamped";
    EXPECT_EQ(m.name(), "Pim");
    m.setName(" Ada");
    // The blank is kept in storage so that the field does not change under the user's fingers;
    // Marlo::name() trims when it reads.
    EXPECT_EQ(setupStored(rig.bench.defaults, "marlo.name"), QVariant(" Ada")) << "as typed";
    EXPECT_EQ(Marlo::name(rig.bench.defaults), "Ada");
    m.setName("");
    // An emptied field falls back to the default name, so the persona is never nameless.
    EXPECT_EQ(Marlo::name(rig.bench.defaults), "Marlo");
    // No more is stored than a name keeps: 32 characters, emoji counted whole.
    const QString long42 = QStringLiteral("Alexandrina Wilhelmina Ottoline Bartholom");
    ASSERT_EQ(long42.size(), 41);
    m.setName(long42 + QStringLiteral("\U0001F600"));
    // The cut falls right after "Ottoline" and its blank: 11 + 1 + 10 + 1 + 8 + 1 = 32. The model
    // gives that last blank back too, since what was typed is not trimmed here.
    EXPECT_EQ(setupStored(rig.bench.defaults, "marlo.name"), QVariant(long42.left(32)));
    EXPECT_EQ(m.name(), long42.left(32));
    // 31 letters and one emoji make 32 characters but 33 UTF-16 units, so a cut by units would
    // split the emoji in half. The second emoji is over the limit and goes.
    m.setName(QString(31, u'a') + QStringLiteral("\U0001F600\U0001F600"));
    EXPECT_EQ(m.name(), QString(31, u'a') + QStringLiteral("\U0001F600"));

    rig.bench.clock.set(1'800'000'000'000);
    const QString avatar = rig.bench.dir.filePath("home/marlo/avatar.png");
    m.setLook(1);
    EXPECT_EQ(setupStored(rig.bench.defaults, "marlo.look"), QVariant(qint64(1)));
    EXPECT_EQ(setupStored(rig.bench.defaults, "marlo.updated"), QVariant(1'800'000'000.0));
    // Loaded right after setLook(), which therefore has to write the picture before it returns.
    const QImage picture(avatar);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(3, 3), Marlo::looks()[1].color) << "drawn in the new look's colour";
    // The same look again is stored again.
    rig.bench.clock.advance(5000);
    m.setLook(1);
    // Choosing the look already in use moves the time on by the clock's 5 seconds, so the setter
    // must not return early for an unchanged value.
    EXPECT_EQ(setupStored(rig.bench.defaults, "marlo.updated"), QVariant(1'800'000'005.0));
}

// offer() answers whether the window will come and shows it only after delayMs. The stored mark is
// what keeps a later launch from offering again.
TEST(MarloSetupOffer, OfferedOnceOnlyWhereTelegramIsAllowedAndNoBotIsThere)
{
    // Each row departs from "fresh" in a single fact, so a failure names the condition that broke.
    const struct {
        const char* name;
        bool allowed, configured, offered;
        bool shows;
        bool agent = true; // claude is installed
    } cases[] = {
        {"fresh", true, false, false, true},
        {"not allowed", false, false, false, false},
        {"a bot is there", true, true, false, false},
        {"offered before", true, false, true, false},
        // A bot could not answer: the offer waits, unmarked, for a launch with claude.
        {"no claude", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        // A bench for each row, so that neither the mark nor a waiting timer carries over to the
        // next.
        support::TelegramBench bench;
        if (c.offered)
            bench.defaults.set("marlo.offered", true);
        int shown = 0;
        MarloSetupOffer::Deps d;
        d.allowed = [&] { return c.allowed; };
        d.configured = [&] { return c.configured; };
        d.agentThere = [&] { return c.agent; };
        d.defaults = &bench.defaults;
        d.scheduler = &bench.scheduler;
        d.show = [&] { ++shown; };
        EXPECT_EQ(MarloSetupOffer::offer(d), c.shows) << c.name;
        // The mark is written with the offer, before the window shows. Where the offer was refused
        // and no mark stood before, nothing may be stored, so that it can still be made later.
        EXPECT_EQ(setupStored(bench.defaults, "marlo.offered"), c.offered || c.shows ? QVariant(true) : QVariant())
            << c.name;
        // One millisecond short of the delay and then the last one pin the moment from both sides.
        bench.scheduler.advance(MarloSetupOffer::delayMs - 1);
        EXPECT_EQ(shown, 0) << c.name;
        bench.scheduler.advance(1);
        EXPECT_EQ(shown, c.shows ? 1 : 0) << c.name;
        // A second offer shows nothing more.
        EXPECT_FALSE(MarloSetupOffer::offer(d)) << c.name;
        // A whole further delay has to pass before it is certain that the second call left no
        // timer behind.
        bench.scheduler.advance(MarloSetupOffer::delayMs);
        EXPECT_EQ(shown, c.shows ? 1 : 0) << c.name;
    }
}

// The content is worked out from the facts alone, without a model or a bridge, so changing one
// fact and calling of() again is enough to see what depends on it.
TEST(MarloSetupContent, TheStepsAndTheFinishFollowTheFacts)
{
    MarloSetupContent::Facts f;
    f.persona = "Marlo";
    f.appName = "Zephle";
    MarloSetupContent c = MarloSetupContent::of(f);
    EXPECT_EQ(c.title, "Set up Marlo on your phone") << "an empty field reads Marlo";
    EXPECT_EQ(c.instructions[2].chip, "Marlo");
    EXPECT_EQ(c.instructions[4].text, "Tap the token it sends to copy it: Zephle catches it");
    EXPECT_FALSE(c.named);
    EXPECT_FALSE(c.connected);
    EXPECT_EQ(c.openBot, "Open your bot");
    EXPECT_EQ(c.botLink, std::nullopt);
    // Waiting needs a bot without an owner. With neither of them there is nothing to wait for yet.
    EXPECT_FALSE(c.waiting);
    EXPECT_EQ(c.finish, "Later");

    f.typedName = "Pim";
    f.persona = "Pim";
    f.bot = "pim_bot";
    f.code = "K7QM2XRP";
    f.owner = "@ada"; // an owner the bridge kept from before counts once the bot is connected
    c = MarloSetupContent::of(f);
    EXPECT_EQ(c.title, "Set up Pim on your phone");
    EXPECT_EQ(c.connectedLine, "Connected: @pim_bot");
    EXPECT_TRUE(c.connected);
    EXPECT_EQ(c.hello, "Pim said hello to you (@ada), and answers only you.");
    EXPECT_EQ(c.finish, "Done");
    EXPECT_FALSE(c.waiting);
    // The link carries the code as its start parameter, which Telegram sends to the bot as "/start
    // K7QM2XRP" when the user begins the chat.
    EXPECT_EQ(c.botLink, QUrl("https://t.me/pim_bot?start=K7QM2XRP"));
    EXPECT_TRUE(c.notes[0].text.startsWith("Pim needs this computer on. While it's on, Zephle keeps"));
    EXPECT_TRUE(c.notes[2].text.contains("Calls with Pim, then send /talk"));

    // Taking away just the owner turns the finished state back into waiting, though the bot and
    // its code stay.
    f.owner.reset();
    c = MarloSetupContent::of(f);
    EXPECT_FALSE(c.connected);
    EXPECT_TRUE(c.waiting);
    EXPECT_EQ(c.openBot, "Open @pim_bot");
    EXPECT_EQ(c.finish, "Later");
    EXPECT_EQ(MarloSetupContent::link("BotFather"), QUrl("https://t.me/BotFather"));
}
