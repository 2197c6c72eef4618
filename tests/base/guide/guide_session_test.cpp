// Guide sessions on the simulated desktop through the real stand-in engine and the scripted
// fake claude: a goal goes in and steps stream into the state while the agent still writes,
// the run's end reconciles with what streamed, a later look continues the session, a question
// edits the steps in place, a model this Claude Code lacks falls back once, an engine that
// cannot start says so, and a closed guide never comes back from late work.
#include "guide_session_rig.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <csignal>

using namespace guidesession;

namespace {

// Compares steps as text, one string a step: "2 Click Open @2 click" is step id 2, its words, the
// number of the control it points at and the action. A crossed-off step gains " done", and any
// further detail stands in brackets after that.
QStringList rows(const GuideState& state) { return stepRows(state.steps); }

// What the stream alone can show: the reply line of step 2 has no line feed, so that step is
// missing here and comes only when the run ends.
const QStringList streamedSteps{"1 Type: weekly report, then press Enter @1 type+enter"};
const QStringList allSteps{"1 Type: weekly report, then press Enter @1 type+enter", "2 Click Open @2 click"};

} // namespace

TEST(GuideSession, AGoalStreamsStepsIntoTheStateWhileTheAgentStillWrites)
{
    SessionRig rig;
    Guide::GuideDriver& driver = rig.make();
    driver.start();
    EXPECT_EQ(rig.state().phase, GuideState::Phase::asking);
    EXPECT_EQ(rig.state().appName, "Reports");
    EXPECT_TRUE(rig.logged("guide: open for Reports"));
    // Both halves must be ready before begin(). The log checks further down expect the look to use
    // the screen read ahead and to run on the warm process, and a goal sent earlier could take the
    // slower way.
    ASSERT_TRUE(rig.waitFor([&] { return rig.warm->ready() && driver.pre(); })) << qPrintable(rig.log.join('\n'));

    // A goal of blanks does nothing.
    rig.state().goal = " \n ";
    driver.begin();
    EXPECT_EQ(rig.state().phase, GuideState::Phase::asking);

    rig.state().goal = "Get to the weekly report";
    driver.begin();
    EXPECT_EQ(rig.state().phase, GuideState::Phase::looking);
    ASSERT_TRUE(rig.waitFor([&] { return rows(rig.state()) == streamedSteps; })) << qPrintable(rig.log.join('\n'));
    // The agent waits at its gate: the steps came from its stream, not from its answer.
    ASSERT_TRUE(rig.state().runID);
    // Copied out of the state because the second look puts its own run id there, while this folder
    // is still read for the comparison at the end.
    const QString first = *rig.state().runID;
    EXPECT_TRUE(Guide::GuideDriver::runIdOk(first)) << qPrintable(first);
    EXPECT_EQ(readFile(rig.runDir(first) + "/status").trimmed(), "working");
    EXPECT_EQ(rig.state().phase, GuideState::Phase::showing);
    EXPECT_TRUE(rig.state().streaming);
    EXPECT_EQ(rows(rig.state()), streamedSteps);
    EXPECT_TRUE(rig.logged("guide: using the screen read ahead "));
    EXPECT_TRUE(rig.logged("warm guide: run started on the ready claude")) << "the warm process took the look";
    // The row above is a single type+enter step on control 1, although the agent also gave a click
    // on that box. The click is folded into the typing, so the user isn't asked to do both.
    EXPECT_TRUE(rig.logged("guide: a click on the box merged into the typing on it"));
    EXPECT_TRUE(rig.logged("guide: first step in "));

    // Lets the waiting agent write the rest of its answer and finish.
    rig.open();
    ASSERT_TRUE(rig.waitFor([&] { return !rig.state().streaming; })) << qPrintable(rig.log.join('\n'));
    // The end added the last step, which had no line break, and nothing written after the result.
    EXPECT_EQ(rows(rig.state()), allSteps);
    EXPECT_EQ(rig.state().phase, GuideState::Phase::showing);
    EXPECT_EQ(rig.state().after, "The report opens.");
    EXPECT_FALSE(rig.state().last);
    EXPECT_TRUE(rig.logged("guide: 2 step(s), 2 on screen"));
    // The agent names a control by number, and the step carries its rectangle. Control 2 is "Open"
    // at 120,160 in screen coordinates, which is 20,60 inside the window at 100,100; the context
    // file below gives the agent the same numbers.
    EXPECT_EQ(rig.state().steps.at(1).target, (platform::AxRect{120, 160, 80, 30}));

    // What the agent was given: the goal, the screen and its controls, the picture; no tools.
    EXPECT_EQ(readFile(rig.runDir(first) + "/input.md"), "Goal: Get to the weekly report");
    const QByteArray context = readFile(rig.runDir(first) + "/context.md");
    EXPECT_TRUE(context.contains("App in front: Reports. Its window at 100,100 size 600x400.\n"))
        << context.constData();
    EXPECT_TRUE(context.contains("\"Open\" at 120,160 size 80x30")) << context.constData();
    EXPECT_TRUE(QFileInfo::exists(rig.runDir(first) + "/input.png"));
    const QStringList args = rig.claudeArgs();
    const qsizetype model = args.indexOf("--model");
    // indexOf() gives -1 when the flag is absent, and model + 1 would then read argument 0, so the
    // test stops here instead of comparing the wrong argument.
    ASSERT_GE(model, 0);
    EXPECT_EQ(args.value(model + 1), "claude-haiku-5-5");
    const qsizetype tools = args.indexOf("--tools");
    ASSERT_GE(tools, 0) << "the guide agent runs without tools";
    EXPECT_EQ(args.value(tools + 1), "");

    // The user did the steps: the next look continues the same claude session.
    for (GuideStep& s : rig.state().steps)
        s.done = true;
    driver.look(!rig.state().runID, std::nullopt, false);
    ASSERT_TRUE(rig.waitFor([&] {
        // The change of run id has to be part of the condition: the first run has already ended in
        // the showing phase, so the other two parts could be true at once with nothing new
        // started.
        return rig.state().runID != first && !rig.state().streaming && rig.state().phase == GuideState::Phase::showing;
    })) << qPrintable(rig.log.join('\n'));
    const QString second = *rig.state().runID;
    EXPECT_EQ(readFile(rig.runDir(second) + "/input.md"),
              "I did those steps. Goal: Get to the weekly report. What are the steps on the screen now?");
    EXPECT_EQ(readFile(rig.runDir(second) + "/resume").trimmed(),
              readFile(rig.runDir(first) + "/session_id").trimmed());
    // Only the ids move on, from 1 and 2 to 3 and 4. The control numbers @1 and @2 come from the
    // new look's own list and start over.
    EXPECT_EQ(rows(rig.state()),
              QStringList({"3 Type: weekly report, then press Enter @1 type+enter", "4 Click Open @2 click"}))
        << "ids run on across looks";
}

TEST(GuideSession, AQuestionAboutTheStepsEditsThemInPlace)
{
    SessionRig rig;
    Guide::GuideDriver& driver = rig.make();
    driver.start();
    ASSERT_TRUE(rig.waitFor([&] { return rig.warm->ready() && driver.pre(); }));
    rig.state().goal = "Get to the weekly report";
    driver.begin();
    ASSERT_TRUE(rig.waitFor([&] { return !rig.state().steps.isEmpty(); })) << qPrintable(rig.log.join('\n'));
    // The agent's next process, made ready when this run ends, answers questions.
    rig.script = "guide_answer";
    rig.open();
    ASSERT_TRUE(rig.waitFor([&] { return !rig.state().streaming; }));
    const QString look = *rig.state().runID;
    // Crossed off before the question, so that the prompt lists the step as "(done)" and the edit
    // can be seen to keep that mark.
    rig.state().steps[0].done = true;

    // Blanks leave the box as it is.
    rig.state().moreOpen = true;
    rig.state().more = "   ";
    driver.tell();
    EXPECT_TRUE(rig.state().moreOpen);
    EXPECT_EQ(rig.state().more, "   ");

    rig.state().more = "Which one is the weekly report?";
    driver.tell();
    // tell() empties and shuts the box and sets answering before it returns, so these checks need
    // no wait; the reply itself comes later.
    EXPECT_FALSE(rig.state().moreOpen);
    EXPECT_TRUE(rig.state().more.isEmpty());
    EXPECT_TRUE(rig.state().answering);
    ASSERT_TRUE(rig.waitFor([&] { return !rig.state().answering; })) << qPrintable(rig.log.join('\n'));
    // An edit keeps each step's id, target and done mark. Step 1 only gains the text in brackets,
    // and step 2 goes from "Click Open" to "Click Open report" without becoming step 3.
    EXPECT_EQ(rows(rig.state()), QStringList({"1 Type: weekly report, then press Enter @1 type+enter done (The box is "
                                              "at the top.)",
                                              "2 Click Open report @2 click"}));
    // The agent's reply may be a question of its own, which is shown as the answer beside the
    // edited steps.
    EXPECT_EQ(rig.state().answer, "Which report do you mean?");
    EXPECT_EQ(rig.state().phase, GuideState::Phase::showing);
    EXPECT_TRUE(rig.logged("guide: question answered, 3 change(s)"));
    const QString question = *rig.state().runID;
    EXPECT_NE(question, look) << "the question's run is the current one";
    EXPECT_EQ(readFile(rig.runDir(question) + "/input.md"),
              "Question: Which one is the weekly report?\nGoal: Get to the weekly report\nThe steps so far:\n"
              "1. (done) Type: weekly report, then press Enter\n2. Click Open\n"
              "Answer by changing these steps, not starting over.");
    // The question resumes the session of the look, so the agent still knows the screen and steps
    // it is asked about.
    EXPECT_EQ(readFile(rig.runDir(question) + "/resume").trimmed(),
              readFile(rig.runDir(look) + "/session_id").trimmed());
}

TEST(GuideSession, AModelThisClaudeCodeLacksFallsBackOnce)
{
    SessionRig rig;
    rig.script = "guide_models";
    Guide::GuideDriver& driver = rig.make();
    driver.start();
    ASSERT_TRUE(rig.waitFor([&] { return rig.warm->ready() && driver.pre(); }));
    rig.state().goal = "Get to the weekly report";
    driver.begin();
    // Waits for the line logged at a look's end, which the run with the missing model doesn't
    // give. Its closing "done" goes with state.last below; the first test's line lacks that word
    // and leaves last false.
    ASSERT_TRUE(rig.waitFor([&] { return rig.logged("guide: 1 step(s), 1 on screen, done"); }))
        << qPrintable(rig.log.join('\n'));
    EXPECT_EQ(rig.state().phase, GuideState::Phase::showing);
    EXPECT_TRUE(rig.state().last);
    EXPECT_TRUE(rig.logged("guide: Haiku 5.5 not in this Claude Code; Claude Code's Sonnet instead"));
    // The missing models are remembered outside the rig and the driver, so a later look can skip
    // them until something clears the set.
    EXPECT_TRUE(Enhance::missing().contains("claude-haiku-5-5"));
    EXPECT_EQ(rows(rig.state()), QStringList{"1 Click Open @2 click"});
    // The steps are those of the fallback model, and the answer line is used to tell the user
    // which model gave them and what to do about it.
    EXPECT_EQ(rig.state().answer, "Claude Code's Sonnet answered. Your Claude Code doesn't have Haiku 5.5 yet. Update "
                                  "Claude Code, or pick another model in Settings \u203A Magic.");
    const QStringList args = rig.claudeArgs();
    EXPECT_EQ(args.value(args.indexOf("--model") + 1), "sonnet");

    // A new pick tries every model again.
    Guide::pick("opus", rig.defaults, *rig.warm, [&rig](const QString& line) { rig.log << line; });
    // pick() does two things: it stores the choice, read back below with pickedModel(), and it
    // empties the missing set. Without the second, a model installed since then would stay ruled
    // out.
    EXPECT_TRUE(Enhance::missing().isEmpty());
    EXPECT_EQ(Guide::pickedModel(rig.defaults), "opus");
    EXPECT_TRUE(rig.logged("guide: model opus"));
}

TEST(GuideSession, AnEngineThatCannotStartSaysSo)
{
    SessionRig rig;
    // A folder that this test doesn't create, so there is no engine to launch.
    rig.root = rig.dir.path() + "/no-engine";
    Guide::GuideDriver& driver = rig.make();
    driver.start();
    // Reading the screen ahead needs no engine, so it still succeeds. The wait leaves out the warm
    // process, which can't become ready here.
    ASSERT_TRUE(rig.waitFor([&] { return driver.pre().has_value(); }));
    rig.state().goal = "Get to the weekly report";
    driver.begin();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state().phase == GuideState::Phase::failed; }))
        << qPrintable(rig.log.join('\n'));
    EXPECT_EQ(rig.state().say, "Zephle couldn't start the guide.");
    // The launch had put its input in the temporary folder; a launch that fails must take those
    // files away again, as no run is left to use them.
    EXPECT_TRUE(QDir(rig.temp()).entryList(QDir::Files).isEmpty()) << "the launch's files went";
}

// With accessibility switched off the guide says so, as the paste route does, and reads nothing:
// no reading ahead, no reading of the screen, no ring.
TEST(GuideSession, WithAccessibilityOffTheGuideSaysSoAndReadsNothing)
{
    SessionRig rig;
    Guide::GuideDriver& driver = rig.make();
    // Switched off before start(), because start() already looks at the permission: the log line
    // is expected before any goal is given.
    rig.scene.sim->grant(platform::sim::Permission::accessibility, false);
    driver.start();
    EXPECT_TRUE(rig.logged("guide: Accessibility is off")) << qPrintable(rig.log.join('\n'));
    rig.state().goal = "Get to the weekly report";
    driver.begin();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state().phase == GuideState::Phase::failed; }))
        << qPrintable(rig.log.join('\n'));
    EXPECT_EQ(rig.state().say, "Accessibility is off, so no app's controls can be read.");
    // The read ahead stays unset for the whole session, also after begin() has asked for a look.
    EXPECT_FALSE(driver.pre().has_value());
    EXPECT_FALSE(rig.logged("guide: read ")) << qPrintable(rig.log.join('\n'));
    EXPECT_TRUE(rig.state().steps.isEmpty());
}

TEST(GuideSession, AClosedGuideNeverComesBackFromLateWork)
{
    SessionRig rig;
    Guide::GuideDriver& driver = rig.make();
    // In a dry run the views aren't called. With it on, the list below would stay empty whatever
    // the driver did and the test would prove nothing.
    driver.setDryRun(false);
    QStringList shown;
    QObject::connect(&driver, &Guide::GuideDriver::bubbleRequested, [&] { shown << "bubble"; });
    QObject::connect(&driver, &Guide::GuideDriver::ringsRequested, [&] { shown << "rings"; });
    QObject::connect(&driver, &Guide::GuideDriver::askPanelRequested, [&](GuideState*) { shown << "ask"; });
    driver.start();
    rig.state().goal = "Get to the weekly report";
    // Before the read ahead: the look reads afresh on a worker, and the guide is closed meanwhile.
    driver.begin();
    // Called straight after begin(), with no event loop run by the test in between, so the
    // worker's results can arrive only during the wait below, when the guide is closed.
    driver.close();
    // Opening and closing may ask for views themselves; only what is asked for after close()
    // counts as coming back.
    shown.clear();
    // Long enough for the reading, the picture and a run start to come back.
    rig.waitFor([] { return false; }, 1500);
    EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join(' '));
    EXPECT_FALSE(rig.logged("guide: looking,"));
    // Checked on disk as well as in the log: a run leaves its folder here even when its result is
    // ignored.
    EXPECT_FALSE(QFileInfo::exists(rig.dataHome() + "/agents/guide/runs")) << "no run was started";
    EXPECT_FALSE(rig.state().runID);
}

namespace {

// The stream file and answer of one real run of the guide agent through the engine.
struct RealRun {
    // The raw bytes of the file, one JSON object a line, kept whole so that the replay can cut
    // them at any byte, even inside a line.
    QByteArray events;
    QByteArray result;
    QByteArray session;
};

// Launches the agent through the engine without a driver session. The gate is opened first so the
// agent doesn't stop half way. Gives nothing when the launch isn't answered, names no run or the
// run doesn't reach "done"; the caller then prints the log.
std::optional<RealRun> realRun(SessionRig& rig)
{
    rig.make(false);
    rig.open();
    std::optional<QString> id;
    // Kept apart from id, because an empty id can mean either that the callback hasn't come yet or
    // that it came without a run.
    bool heard = false;
    rig.launcher->launch({"run", "guide", "Goal: Get to the weekly report"}, {}, [&](std::optional<QString> run) {
        id = run;
        heard = true;
    });
    if (!rig.waitFor([&] { return heard; }) || !id)
        return std::nullopt;
    const QString dir = rig.runDir(*id);
    // The files are read only after the status says "done", as a running agent may still be adding
    // to them. A run that ends in "error" lets this wait run out.
    if (!rig.waitFor([&] { return readFile(dir + "/status").trimmed() == "done"; }))
        return std::nullopt;
    return RealRun{readFile(dir + "/events.jsonl"), readFile(dir + "/result.md"), readFile(dir + "/session_id")};
}

// Where the reply's first line is complete: the end of the stream line whose text piece
// brings its line feed.
qsizetype firstLineEnd(const QByteArray& events)
{
    // Gathers the reply over all pieces, since its first line can be spread over several. The line
    // feed looked for is the one inside the JSON text, not the one that ends each stream line.
    QString text;
    qsizetype at = 0;
    for (const QByteArray& line : events.split('\n')) {
        // The 1 is for the line feed that split() took away, so the offset points just past the
        // stream line: with lines of 2 and 3 bytes it is 3 and then 7.
        at += line.size() + 1;
        // Missing keys and lines that don't parse give empty objects, so events without a text
        // piece add nothing to the reply.
        const QJsonObject delta
            = QJsonDocument::fromJson(line).object().value("event").toObject().value("delta").toObject();
        text += delta.value("text").toString();
        if (text.contains(u'\n'))
            return at;
    }
    return -1;
}

} // namespace

TEST(GuideSession, AStreamReplayedInPiecesGivesEachStepOnceAndTheEndAddsTheRest)
{
    SessionRig source;
    const std::optional<RealRun> run = realRun(source);
    ASSERT_TRUE(run) << qPrintable(source.log.join('\n'));
    const qsizetype resultAt = run->events.indexOf("{\"type\":\"result\"");
    ASSERT_GT(resultAt, 0);
    // Makes sure the recording still holds the case: without a step after the result, the replay
    // couldn't show that such a step is ignored.
    ASSERT_GT(run->events.indexOf("Never shown"), resultAt) << "a step line follows the result in the file";
    const qsizetype firstEnd = firstLineEnd(run->events);
    ASSERT_GT(firstEnd, 0);

    // One byte at a time tests every cut, 7 and 64 cut inside lines, and the full size hands over
    // the file in one read, which takes another path.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(64), run->events.size()}) {
        ReplayRig r;
        ASSERT_TRUE(r.ask("Get to the weekly report")) << qPrintable(r.rig.log.join('\n'));
        GuideState& state = r.state();
        EXPECT_EQ(r.launched.mid(0, 3), QStringList({"run", "guide", "Goal: Get to the weekly report"}));
        EXPECT_FALSE(r.launched.contains("--image")) << "a missing picture goes without its flag";
        for (qsizetype at = 0; at < run->events.size(); at += piece) {
            r.stream(run->events.mid(at, piece));
            // mid() gives fewer bytes at the end. For 100 bytes in pieces of 64, the second call
            // brings 36, and fed is min(128, 100) = 100.
            const qsizetype fed = std::min(at + piece, run->events.size());
            // Only pieces of one byte are certain to stop exactly at firstEnd; larger ones may
            // jump over it, so the exact moment is checked for this size alone.
            if (piece == 1 && fed < firstEnd) {
                ASSERT_TRUE(state.steps.isEmpty()) << "a line waits for its line feed, at byte " << fed;
            }
            if (piece == 1 && fed == firstEnd) {
                EXPECT_EQ(state.steps.size(), 1) << "the first step shows once its line is complete";
            }
        }
        if (piece < run->events.size()) {
            EXPECT_EQ(rows(state), streamedSteps) << "pieces of " << piece;
            // The result line has been fed too, but streaming stays true until the run itself is
            // seen to end.
            EXPECT_TRUE(state.streaming);
            EXPECT_EQ(state.phase, GuideState::Phase::showing);
        } else {
            // One read that holds the result: the result ends the stream before its steps are
            // taken, and the run's end brings them all.
            EXPECT_TRUE(state.steps.isEmpty());
            EXPECT_EQ(state.phase, GuideState::Phase::looking);
        }

        // The run ends: its answer brings the last step, which had no line feed; the streamed
        // ones are not added twice; the steps are read aloud once.
        r.end(run->result);
        EXPECT_EQ(rows(state), allSteps) << "pieces of " << piece;
        EXPECT_FALSE(state.streaming);
        EXPECT_EQ(state.after, "The report opens.");
        // One entry for the whole look, not one a step: the two texts are joined with ". " and go
        // with the run's id.
        EXPECT_EQ(r.spoken,
                  (QList<std::pair<QString, QString>>{{"Type: weekly report, then press Enter. Click Open", r.id}}));
        // No tick follows the end.
        const int before = int(r.rig.log.size());
        // The scheduler's clock moves by hand, so this second costs no real time; a tick still
        // running would show as new log lines.
        r.scheduler.advance(1000);
        EXPECT_EQ(r.rig.log.size(), before) << qPrintable(r.rig.log.mid(before).join('\n'));
    }
}

TEST(GuideSession, AGoalThatNamesAControlRingsItUntilTheFirstStepStreamsIn)
{
    // Two line feeds with different work: the \n inside the JSON text completes the agent's step
    // line, and the plain string after the raw literal ends the stream line itself.
    const QByteArray click
        = R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"{\"say\": \"Click Open\", \"target\": 2}\n"}}})"
          "\n";
    {
        ReplayRig r;
        ASSERT_TRUE(r.ask("Click the Open button", true)) << qPrintable(r.rig.log.join('\n'));
        EXPECT_TRUE(r.rig.logged("guide: instant ring on \"Open\""));
        // The instant ring is made from the control's own name, "Open", before the agent has said
        // a word; the agent's step reads "Click Open".
        EXPECT_EQ(rows(r.state()), QStringList{"1 Open @2 click"});
        EXPECT_EQ(r.state().phase, GuideState::Phase::showing);
        EXPECT_TRUE(r.state().streaming);
        EXPECT_EQ(r.state().say, "Reading the screen") << "a ring already shown keeps its line";
        EXPECT_EQ(r.state().count, 0);
        r.stream(click);
        // The streamed step is number 1 again, so the ring that it replaces uses up no id.
        EXPECT_EQ(rows(r.state()), QStringList{"1 Click Open @2 click"}) << "the streamed step replaced the ring";
        // The answer repeats the step already streamed; the single row below shows that it isn't
        // added a second time.
        r.end("{\"say\": \"Click Open\", \"target\": 2}\n{\"after\": \"Opened.\", \"done\": true}");
        EXPECT_EQ(rows(r.state()), QStringList{"1 Click Open @2 click"});
        EXPECT_TRUE(r.state().last);
    }
    {
        // Nothing streams: the end drops the ring and shows the answer's steps.
        ReplayRig r;
        ASSERT_TRUE(r.ask("Click the Open button", true));
        r.end("{\"say\": \"Click Search reports\", \"target\": 1}\n{\"say\": \"Click Open\", \"target\": 2}");
        EXPECT_EQ(rows(r.state()), QStringList({"1 Click Search reports @1 click", "2 Click Open @2 click"}));
        EXPECT_EQ(r.state().phase, GuideState::Phase::showing);
    }
}

// Where the desktop gives no place on the screen for the app's windows (a Wayland client's), no
// ring is drawn: the card says why and lists the steps, which come as before.
TEST(GuideSession, WithoutPlacesOnTheScreenTheCardListsTheStepsWithoutRings)
{
    // The placed case is the control: it shows that the same steps do ask for rings, so a count of
    // 0 in the other case means something.
    for (const bool placed : {true, false}) {
        ReplayRig r;
        int rings = 0;
        QObject::connect(r.driver.get(), &Guide::GuideDriver::ringsRequested, [&] { ++rings; });
        r.driver->setDryRun(false); // the views are called: here only the rings are counted
        const std::optional<platform::sim::SimApp> reports
            = r.rig.scene.sim->app(QStringLiteral("com.example.reports"));
        ASSERT_TRUE(reports);
        // Set before ask(), so the session has or lacks places from its first reading on.
        r.rig.scene.sim->setPlacesOnScreen(reports->pid, placed);
        ASSERT_TRUE(r.ask("Click the Open button", true)) << qPrintable(r.rig.log.join('\n'));
        r.end("{\"say\": \"Click Search reports\", \"target\": 1}\n{\"say\": \"Click Open\", \"target\": 2}");
        // The steps keep their controls @1 and @2 in both cases; only the drawing is dropped.
        EXPECT_EQ(rows(r.state()), QStringList({"1 Click Search reports @1 click", "2 Click Open @2 click"})) << placed;
        EXPECT_EQ(r.state().phase, GuideState::Phase::showing) << placed;
        if (placed) {
            EXPECT_GT(rings, 0);
            EXPECT_EQ(r.state().noRings, QString());
        } else {
            EXPECT_EQ(rings, 0);
            EXPECT_EQ(r.state().noRings, QStringLiteral("This desktop doesn't tell where Reports's windows are, so the "
                                                        "guide can't draw its rings here. Follow the steps below."));
            EXPECT_TRUE(
                r.rig.logged("guide: no rings, this desktop gives no place on the screen for Reports's windows"));
        }
    }
}

TEST(GuideSession, TheRunsEndDecidesThePhaseAndSaysWhatWentWrong)
{
    struct Case {
        const char* name;
        QByteArray status;
        QByteArray result;
        // Empty for a run that didn't fail; the loop then writes no error files.
        QByteArray errorKind;
        GuideState::Phase phase;
        QString say;
    };
    // A run with no steps ends as done only if its answer says so. Its "after" text is then what
    // the guide says, with "Done." in place of an empty one. No steps without "done", an
    // unreadable answer and a failed run end as failed, each with its own sentence.
    const QList<Case> cases{
        {"no steps, done",
         "done",
         "{\"after\": \"It is open already.\", \"done\": true}",
         {},
         GuideState::Phase::done,
         "It is open already."},
        {"no steps, done, no after", "done", "{\"after\": \"\", \"done\": true}", {}, GuideState::Phase::done, "Done."},
        {"no steps, not done",
         "done",
         "{\"after\": \"\"}",
         {},
         GuideState::Phase::failed,
         "No steps found on this screen."},
        {"an answer that does not parse",
         "done",
         "I can't help with that.",
         {},
         GuideState::Phase::failed,
         "The guide didn't answer. Try Look again."},
        {"a failed run", "error", "", "rate_limit", GuideState::Phase::failed,
         "Your Claude plan's limit is reached for now. Try again later."},
    };
    for (const Case& c : cases) {
        ReplayRig r;
        ASSERT_TRUE(r.ask("Get to the weekly report")) << c.name;
        if (!c.errorKind.isEmpty()) {
            r.write("error_kind", c.errorKind);
            r.write("stderr.txt", "limit reached");
        }
        // Written before the status, because the status is what tells the driver that the run is
        // over; the result must be there when it looks.
        r.write("result.md", c.result);
        r.write("status", c.status);
        r.scheduler.advance(100);
        EXPECT_EQ(r.state().phase, c.phase) << c.name;
        EXPECT_EQ(r.state().say, c.say) << c.name;
        EXPECT_FALSE(r.state().streaming) << c.name;
    }

    // Every step already crossed off before the end: with "done" the guide ends, without it
    // it looks again a second later.
    ReplayRig r;
    ASSERT_TRUE(r.ask("Get to the weekly report"));
    r.stream(
        R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"{\"say\": \"Click Open\", \"target\": 2}\n"}}})"
        "\n");
    ASSERT_EQ(r.state().steps.size(), 1);
    // Set on the state directly while the run still streams, so nothing reacts until the end finds
    // no step left to do.
    r.state().steps[0].done = true;
    r.end("{\"say\": \"Click Open\", \"target\": 2}\n{\"after\": \"\", \"done\": false}");
    EXPECT_EQ(r.state().phase, GuideState::Phase::showing);
    // Emptied so that the wait below sees the new launch and not the one from ask().
    r.launched.clear();
    // The two advances pin the delay: nothing at 999, the new look at 1000.
    r.scheduler.advance(999);
    EXPECT_TRUE(r.launched.isEmpty());
    r.scheduler.advance(1);
    EXPECT_EQ(r.state().phase, GuideState::Phase::looking) << "a look again after a second";
    ASSERT_TRUE(r.rig.waitFor([&] { return !r.launched.isEmpty(); }));
    // "follow" with the last run's id, where a first look has "run" and the agent's name.
    EXPECT_EQ(r.launched.mid(0, 3),
              QStringList({"follow", r.id,
                           "I did those steps. Goal: Get to the weekly report. What are the steps on the "
                           "screen now?"}));
}

TEST(GuideSession, OnlyTheEnginesOwnRunIdsNameARunFolder)
{
    // Eight digits, a dash and six digits, with a further dash and number allowed. The id becomes
    // a folder name, so the whole string must match: a trailing space, a seven-digit date, a slash
    // or a letter after the last dash is refused.
    for (const char* ok : {"20261216-101500", "20261216-101500-02", "20261216-101500-117"})
        EXPECT_TRUE(Guide::GuideDriver::runIdOk(ok)) << ok;
    for (const char* bad : {"", "..", "../20261216-101500", "20261216-101500/..", "20261216-101500 ", "a/b",
                            "2026121-101500", "20261216-101500-x"})
        EXPECT_FALSE(Guide::GuideDriver::runIdOk(bad)) << bad;

    ReplayRig r;
    r.id = "../../outside";
    r.driver->start();
    r.state().goal = "Get to the weekly report";
    r.driver->begin();
    ASSERT_TRUE(r.rig.waitFor([&] { return !r.launched.isEmpty(); }));
    // Time doesn't move, but work that is due at once runs, which here hands the engine's reply to
    // the driver.
    r.scheduler.advance(0);
    EXPECT_EQ(r.state().phase, GuideState::Phase::failed);
    EXPECT_EQ(r.state().say, "Zephle couldn't start the guide.");
    // The refused id doesn't reach the state, so no later code can build a path from it.
    EXPECT_FALSE(r.state().runID);
    EXPECT_TRUE(r.rig.logged("guide: the engine named a run that is not a run id"));
}

TEST(GuideSession, AFallbackThatIsMissingTooEndsTheLookWithBothNames)
{
    ReplayRig r;
    ASSERT_TRUE(r.ask("Get to the weekly report"));
    r.write("error_kind", "model_not_found");
    r.write("status", "error");
    r.launched.clear();
    r.scheduler.advance(100);
    EXPECT_TRUE(r.rig.logged("guide: Haiku 5.5 not in this Claude Code; Claude Code's Sonnet instead"));
    EXPECT_EQ(r.state().phase, GuideState::Phase::looking) << "the look is done again";
    // The second run answers with the same folder, so it too reports the model missing.
    ASSERT_TRUE(r.rig.waitFor([&] { return !r.launched.isEmpty(); }));
    // The retry is a fresh "run" with the full goal, not a "follow", as the failed run left no
    // session to go on with.
    EXPECT_EQ(r.launched.mid(0, 3), QStringList({"run", "guide", "Goal: Get to the weekly report"}));
    // The first advance delivers the retry's start, the second lets the driver read its status,
    // which still says "error" in the shared folder.
    r.scheduler.advance(0);
    r.scheduler.advance(100);
    EXPECT_EQ(r.state().phase, GuideState::Phase::failed);
    // The fallback happens once: a second missing model ends the look instead of trying a third.
    EXPECT_EQ(r.state().say,
              "Your Claude Code can't run Haiku 5.5 or Claude Code's Sonnet. Update Claude Code, then try "
              "again.");
    EXPECT_TRUE(Enhance::missing().contains("claude-haiku-5-5"));
    EXPECT_TRUE(Enhance::missing().contains("sonnet"));
    EXPECT_TRUE(r.spoken.isEmpty()) << "a fallback speaks nothing";
}

TEST(GuideSession, AQuestionThatGetsNoAnswerSaysSoAndLeavesTheSteps)
{
    ReplayRig r;
    ASSERT_TRUE(r.ask("Get to the weekly report"));
    r.end("{\"say\": \"Click Search reports\", \"target\": 1}\n{\"say\": \"Click Open\", \"target\": 2}");
    const QStringList steps = rows(r.state());
    ASSERT_EQ(steps.size(), 2);

    // Asks and delivers the engine's reply to the launch. It returns whether anything was
    // launched, which is also true when the engine then names no run. The list is emptied first,
    // or the wait would end on the launch before.
    const auto askAndStart = [&r](const QString& question) {
        r.launched.clear();
        r.state().more = question;
        r.driver->tell();
        const bool launched = r.rig.waitFor([&] { return !r.launched.isEmpty(); });
        r.scheduler.advance(0);
        return launched;
    };
    // The engine names no run.
    r.starts = false;
    ASSERT_TRUE(askAndStart("Which one?"));
    EXPECT_EQ(r.launched.mid(0, 2), QStringList({"follow", r.id}));
    EXPECT_FALSE(r.state().answering);
    EXPECT_EQ(r.state().answer, "Zephle couldn't reach your Claude. Ask again.");
    EXPECT_EQ(rows(r.state()), steps);

    // The run fails.
    r.starts = true;
    // Each run in this rig uses the same folder, where end() left a finished status. Without this
    // reset the question's run would look finished as soon as it started.
    r.write("status", "working");
    ASSERT_TRUE(askAndStart("Which one?"));
    EXPECT_TRUE(r.state().answering);
    r.write("status", "error");
    r.scheduler.advance(100);
    EXPECT_FALSE(r.state().answering);
    EXPECT_EQ(r.state().answer, "The guide didn't answer that. Ask again.");
    EXPECT_EQ(rows(r.state()), steps);

    // An answer with nothing usable.
    r.write("status", "working");
    ASSERT_TRUE(askAndStart("Which one?"));
    r.end("Sorry, I can't tell.");
    EXPECT_EQ(r.state().answer, "The guide had nothing to change for that. Ask it another way.");
    EXPECT_EQ(rows(r.state()), steps);
    // A question that fails is told in the answer line only; the guide stays in its showing phase
    // and can be asked again.
    EXPECT_EQ(r.state().phase, GuideState::Phase::showing);

    // A question asked after the guide was closed comes back to nobody.
    r.write("status", "working");
    ASSERT_TRUE(askAndStart("Which one?"));
    r.driver->close();
    r.end("{\"ask\": \"Too late\"}");
    EXPECT_NE(r.state().answer, "Too late");
    EXPECT_TRUE(r.state().answering) << "the closed session's state is left as it was";
}
