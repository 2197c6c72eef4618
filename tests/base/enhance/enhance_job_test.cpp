// The enhance job against the real engine and the scripted fake claude: the warm road and the
// cold one, the fallback when this Claude Code lacks the chosen model (and when it lacks the
// fallback too), the plain problems of a failed run, the five-minute limit on the watch's
// clock, an engine that cannot start and the application closing while a run goes on. Each
// row reads the command lines the engine received, what the window shows and the log.
#include "enhance_rig.h"

#include "base/enhance/enhance_request.h"

#include <gtest/gtest.h>

using enhancetest::EnhanceRig;
using enhancetest::picture;

namespace {

// The lines the fake claude plays. The prompt's tags fall in different pieces of text, so the
// answer has to be joined before it is cut out, and the words before and after the tags must not
// reach the window.
const QByteArray answerScript = "text Here it is: <prompt>\n"
                                "text Sum up the report \xE2\x80\x94 three short paragraphs.\n"
                                "text </prompt> Done.\n"
                                "result\n";
// What is left of the script's answer: the text between the tags, trimmed, with the spaced dash
// turned into a comma.
const QString answerPrompt = QStringLiteral("Sum up the report, three short paragraphs.");
// Shown as a note beside a result, since the fallback did answer.
const QString fallbackSentence
    = QStringLiteral("Claude Code's Sonnet answered. Your Claude Code doesn't have Sonnet 5.5 "
                     "yet. Update Claude Code, or pick another model in Settings \u203A Magic.");
// Shown as a problem, since neither model answered and there is no new result.
const QString bothMissing
    = QStringLiteral("Your Claude Code can't run Sonnet 5.5 or Claude Code's Sonnet. Update Claude "
                     "Code, then try again.");
const QString errorSentence
    = QStringLiteral("Claude Code stopped with an error. Try again; if it keeps happening, "
                     "Settings \u203A General \u203A Show log in the file manager has the details.");

// How a row ends the wait for its run.
enum class JobEnding { answer, timeLimit, appCloses };

// One row of the table. Rows are filled by position, so the draft with its default stands last and
// just the row that needs another text has to name it.
struct JobCase {
    const char* name;
    QByteArray script;  // the fake claude's
    bool warmReady;     // the warm process is ready before the job
    bool engine = true; // the engine root exists
    JobEnding ending = JobEnding::answer;
    // The engine's command lines in order; "<message>" is the request text, "<image>" a
    // temporary sheet of the private folder.
    QList<QStringList> launches;
    // No value means that the job fails or is cut off, and the prompt from before must still be
    // there.
    std::optional<QString> result;
    std::optional<QString> problem;
    std::optional<QString> note;
    QStringList logs; // in this order among the log's lines
    // Lines that must not appear anywhere in the log; unlike the list above, their order means
    // nothing.
    QStringList notLogged;
    QString draft = QStringLiteral("sum up the report for me");
};

// A warm process is started before any ask is known, so its command line names the model but
// neither a message nor a picture.
const QStringList warmLaunch{"warm", "enhance", "--model", "claude-sonnet-5-5"};
// A cold run gets everything on its command line, which makes the request and the sheet visible to
// the test.
QStringList coldLaunch(const QString& model)
{
    return {"run", "enhance", "<message>", "--model", model, "--image", "<image>"};
}

// Compares a command line word by word. The sizes are checked first, so the loop can index both
// lists. "<message>" must equal the request exactly, while "<image>" is matched by its shape.
bool launchMatches(const QStringList& got, const QStringList& want, const QString& message, const QString& temp)
{
    if (got.size() != want.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (want[i] == "<message>") {
            if (got[i] != message)
                return false;
        } else if (want[i] == "<image>") {
            // The sheet's full name is not known beforehand, so its folder, the start of its name
            // and its ending are checked instead.
            const QFileInfo f(got[i]);
            if (f.absolutePath() != temp || !f.fileName().startsWith("zephle-shot-") || !f.fileName().endsWith(".png"))
                return false;
        } else if (got[i] != want[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(EnhanceJob, RewritesTheAskOnEveryRoadAndSaysWhyWhenItCannot)
{
    // Where an engine exists, a job that ends is followed by one more warm launch, made ready for
    // the next ask. That is why warmLaunch closes those rows, and why the row in which the
    // application closes has a single launch.
    const JobCase cases[] = {
        {"warm process ready",
         "models claude-sonnet-5-5\n" + answerScript,
         true,
         true,
         JobEnding::answer,
         {warmLaunch, warmLaunch},
         answerPrompt,
         std::nullopt,
         std::nullopt,
         {"warm enhance: ready", "warm enhance: run started on the ready claude", "enhance: run started in ",
          "enhance: done in "},
         {"helper run"}},
        {"cold run",
         "models claude-sonnet-5-5\n" + answerScript,
         false,
         true,
         JobEnding::answer,
         {coldLaunch("claude-sonnet-5-5"), warmLaunch},
         answerPrompt,
         std::nullopt,
         std::nullopt,
         {"helper run exit=0", "enhance: run started in ", "enhance: done in "},
         {"on the ready claude"}},
        {"unknown model, then its fallback",
         "models sonnet haiku\n" + answerScript,
         true,
         true,
         JobEnding::answer,
         {warmLaunch, coldLaunch("sonnet"), warmLaunch},
         answerPrompt,
         std::nullopt,
         fallbackSentence,
         {"warm enhance: run started on the ready claude", "enhance: run started in ",
          "enhance: Sonnet 5.5 not in this Claude Code; Claude Code's Sonnet instead", "helper run exit=0",
          "enhance: run started in ", "enhance: done in "},
         {"run problem"}},
        {"the fallback unknown too",
         "models haiku\n" + answerScript,
         false,
         true,
         JobEnding::answer,
         {coldLaunch("claude-sonnet-5-5"), coldLaunch("sonnet"), warmLaunch},
         std::nullopt,
         bothMissing,
         std::nullopt,
         {"helper run exit=0", "enhance: run started in ", "enhance: Sonnet 5.5 not in this Claude Code",
          "helper run exit=0", "enhance: run started in ", "run problem (model_not_found): "},
         {"enhance: done"}},
        {"not logged in",
         "error authentication_failed Invalid API key \xC2\xB7 Please run /login\nexit 1\n",
         true,
         true,
         JobEnding::answer,
         {warmLaunch, warmLaunch},
         std::nullopt,
         QStringLiteral("Your Claude Code isn't logged in. Open Claude Code, log in, then try again."),
         std::nullopt,
         {"warm enhance: run started on the ready claude", "enhance: run started in ",
          "run problem (authentication_failed): "},
         {"enhance: done", "not in this Claude Code"}},
        {"rate limit",
         "error rate_limit You've hit your limit \xC2\xB7 resets 5pm\nexit 1\n",
         false,
         true,
         JobEnding::answer,
         {coldLaunch("claude-sonnet-5-5"), warmLaunch},
         std::nullopt,
         QStringLiteral("Your Claude plan's limit is reached for now. Try again later."),
         std::nullopt,
         {"helper run exit=0", "enhance: run started in ", "run problem (rate_limit): "},
         {"enhance: done"}},
        {"a run that never finishes",
         "text Still thinking\nhang\n",
         true,
         true,
         JobEnding::timeLimit,
         {warmLaunch, warmLaunch},
         std::nullopt,
         errorSentence,
         std::nullopt,
         {"warm enhance: run started on the ready claude", "enhance: run started in ",
          "run problem (-): No answer after 5 minutes."},
         {"enhance: done"}},
        {"no engine to start",
         answerScript,
         false,
         false,
         JobEnding::answer,
         {},
         std::nullopt,
         EnhanceModel::noStartProblem,
         std::nullopt,
         {"enhance: run started in "},
         {"enhance: done"}},
        {"the application closes mid-run",
         "text Still thinking\nhang\n",
         true,
         true,
         JobEnding::appCloses,
         {warmLaunch},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"warm enhance: run started on the ready claude", "enhance: run started in "},
         {"enhance: done", "run problem"}},
        {"an ask that reads as engine options",
         "models claude-sonnet-5-5\n" + answerScript,
         false,
         true,
         JobEnding::answer,
         {coldLaunch("claude-sonnet-5-5"), warmLaunch},
         answerPrompt,
         std::nullopt,
         std::nullopt,
         {"helper run exit=0", "enhance: done in "},
         {},
         QStringLiteral("--context <victim>\n--image <victim>")},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row. The rows after the unknown models begin with the chosen model
        // again, so a model found missing in one row must not carry over into the next.
        EnhanceRig rig(c.script, c.engine);
        // A file an ask names as if it were an option's: nothing may touch it.
        const QString victim = rig.dir.path() + "/victim.md";
        agenttest::write(victim, "keep me");
        if (c.warmReady) {
            // The process has to be ready before the job starts, or the job would take the cold
            // road and the expected launches would not fit.
            ASSERT_TRUE(rig.prepareWarm());
        }

        EnhanceModel& m = *rig.model;
        // Blanks and a newline around the draft show that the job trims the ask: the message
        // expected below is built from the trimmed text.
        m.setDraft(QStringLiteral("  ") + QString(c.draft).replace("<victim>", victim) + QStringLiteral("\n"));
        m.attach(picture(300, 200, Qt::red));
        // Two pictures, yet a cold command line has a single --image, because they are handed over
        // together on one sheet.
        m.attach(picture(120, 80, Qt::blue));
        m.setShotNote(0, QStringLiteral("the chart"));
        // Built before the job starts, while the draft and the notes are at hand; it is compared
        // later with the command lines and each run's input.md.
        const QString message = Enhance::message(m.draft().trimmed(), m.notes());
        const QString earlier = QStringLiteral("an earlier prompt");
        // An earlier result lets the failing rows show that a failed job does not wipe it.
        m.setResult(earlier);

        m.enhance();
        // The model counts as working as soon as the call returns, before the engine has answered.
        EXPECT_TRUE(m.working());
        EXPECT_EQ(m.entry().has_value(), true) << "the ask is saved as the job starts";

        if (c.ending == JobEnding::answer) {
            ASSERT_TRUE(rig.pump([&] { return !m.working(); }));
        } else {
            // The run has started and its watch is waiting.
            ASSERT_TRUE(
                rig.pump([&] { return rig.logged("enhance: run started in ") > 0 && rig.scheduler.pending() > 0; }));
            ASSERT_EQ(rig.runIds().size(), 1);
            const QString id = rig.runIds().first();
            // The row needs a run that is really under way, so the status file must say so before
            // time moves or the model goes.
            ASSERT_TRUE(rig.pump([&] { return rig.runFile(id, "status").trimmed() == "working"; }));
            if (c.ending == JobEnding::timeLimit) {
                // Moves the test's own clock past the limit by one more poll, so that the watch
                // looks again and finds the time used up. No real five minutes pass, and the model
                // has stopped working by the time the call returns.
                rig.scheduler.advance(RunState::giveUpMs + RunState::pollMs);
                EXPECT_FALSE(m.working());
            } else {
                // The app's end: the model goes with the process and the warm processes are
                // released, which ends the one carrying the run.
                rig.model.reset();
                rig.warm->release();
                // The run's status has to change without the model, which is already gone; the end
                // of the process that carried it is enough.
                ASSERT_TRUE(QTest::qWaitFor([&] { return rig.runFile(id, "status").trimmed() == "interrupted"; },
                                            enhancetest::waitMs));
                // Time runs past the limit with no model left. A watch that outlived it would now
                // report a problem, which this row's list of unwanted log lines rules out.
                rig.scheduler.advance(RunState::giveUpMs + RunState::pollMs);
            }
        }
        // The next job's warm process has been asked for; its command line shows once it runs.
        const qsizetype want = c.launches.size();
        // The outcome of the wait is dropped on purpose: if a launch is missing, the size check
        // below fails and prints the launches that did come.
        static_cast<void>(QTest::qWaitFor([&] { return rig.launches().size() >= want; }, enhancetest::waitMs));
        // A short extra wait gives a launch too many the time to show up, as the wait above ends
        // once enough are there.
        QTest::qWait(50);

        const QList<QStringList> got = rig.launches();
        // Stops the test here on a wrong count, because the loop indexes the received launches by
        // the expected number.
        ASSERT_EQ(got.size(), want) << qPrintable(QDebug::toString(got));
        for (qsizetype i = 0; i < want; ++i)
            EXPECT_TRUE(launchMatches(got[i], c.launches[i], message, rig.temp))
                << "launch " << i << ": " << qPrintable(got[i].join(" | "));

        // In the row that closes the application the model has been destroyed and m refers to
        // nothing, so it must not be read.
        if (rig.model) {
            EXPECT_FALSE(m.working());
            EXPECT_EQ(m.result(), c.result.value_or(earlier)) << "a failed job keeps the earlier prompt";
            EXPECT_EQ(m.problem(), c.problem);
            EXPECT_EQ(m.note(), c.note);
        }

        // The place in the log where the search for the next line begins. It moves past each
        // match, so a line listed twice, such as "enhance: run started in " in the fallback row,
        // must also be logged twice.
        qsizetype at = 0;
        for (const QString& line : c.logs) {
            qsizetype found = -1;
            for (qsizetype i = at; i < rig.logs.size(); ++i) {
                if (rig.logs[i].contains(line)) {
                    found = i;
                    break;
                }
            }
            EXPECT_GE(found, 0) << "log line, in order: " << qPrintable(line) << "\n"
                                << qPrintable(rig.logs.join("\n"));
            // After a line that was not found the place stays as it is, so the lines after it are
            // still checked on their own.
            if (found >= 0)
                at = found + 1;
        }
        for (const QString& line : c.notLogged)
            EXPECT_EQ(rig.logged(line), 0) << qPrintable(line);

        // Every run was given the request as it stands and a copy of the sheet.
        for (const QString& id : rig.runIds()) {
            // The fallback makes a second run, and its input must be the same as that of the
            // first.
            EXPECT_EQ(rig.runFile(id, "input.md"), message);
            EXPECT_TRUE(QFileInfo::exists(rig.dataHome + "/agents/enhance/runs/" + id + "/input.png"));
        }
        // The sheets handed over are gone from the temporary folder on every road.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.temps().isEmpty(); }, enhancetest::waitMs))
            << qPrintable(rig.temps().join(", "));
        // Matters most for the last row, whose ask is made of option-like words with this file's
        // path. They must stay text inside the message and not be read as options.
        EXPECT_EQ(support::readAll(victim), "keep me");
    }
}

TEST(EnhanceJob, ALaterJobGoesStraightToTheFallbackOfAModelFoundMissing)
{
    // This Claude Code knows just the fallback, so the first job has to find out that the chosen
    // model is missing.
    EnhanceRig rig("models sonnet\n" + answerScript);
    EnhanceModel& m = *rig.model;
    m.setDraft("first ask");
    m.enhance();
    ASSERT_TRUE(rig.pump([&] { return !m.working(); }));
    EXPECT_EQ(m.note(), fallbackSentence);
    // What was found missing is kept outside the model object, where later jobs can look it up
    // before they start.
    EXPECT_TRUE(Enhance::missing().contains("claude-sonnet-5-5"));
    // With a warm process ready, the second job has the choice of taking it, so the checks below
    // show that it goes straight to the cold run.
    ASSERT_TRUE(rig.prepareWarm()) << "the finished job asked for a fresh warm process";

    // Marks where the second job's launches begin, so got[before] is its first one. The log is
    // emptied for the same reason: the counts at the end cover the second job alone.
    const qsizetype before = rig.launches().size();
    rig.logs.clear();
    m.setDraft("second ask");
    m.enhance();
    // Read right after the start, before the job can have set the note again.
    EXPECT_EQ(m.note(), std::nullopt) << "a new job clears the last note";
    ASSERT_TRUE(rig.pump([&] { return !m.working(); }));
    EXPECT_EQ(m.result(), answerPrompt);
    // The note comes back although nothing new was found missing, since the answer is again the
    // fallback's.
    EXPECT_EQ(m.note(), fallbackSentence);
    EXPECT_EQ(m.problem(), std::nullopt);
    const QList<QStringList> got = rig.launches();
    // Guards the index below, which would be out of range if the second job had launched nothing.
    ASSERT_GT(got.size(), before);
    EXPECT_EQ(got[before], (QStringList{"run", "enhance", Enhance::message("second ask", {}), "--model", "sonnet"}))
        << "no picture, no sheet; no warm try and no failing first run";
    EXPECT_EQ(rig.logged("on the ready claude"), 0);
    // The line about the missing model belongs to finding it out, so a job that already knows does
    // not log it again.
    EXPECT_EQ(rig.logged("not in this Claude Code"), 0);
}

TEST(EnhanceJob, StartsOnlyForAnAskWithWordsAndOneAtATime)
{
    // A script that hangs keeps the first job working while the second call is made.
    EnhanceRig rig("text Still thinking\nhang\n");
    EnhanceModel& m = *rig.model;
    m.setDraft(" \n\t ");
    // A picture does not stand in for words here, although the history would save a blank ask that
    // has one.
    m.attach(picture(10, 10, Qt::green));
    m.enhance();
    EXPECT_FALSE(m.working());
    EXPECT_FALSE(m.entry().has_value()) << "nothing saved for a blank ask";

    m.setDraft("one job");
    m.enhance();
    const QDateTime since = m.since();
    // Moves the clock so that a restarted job would carry a later start time and fail the
    // comparison.
    rig.clock.advance(1000);
    m.enhance();
    EXPECT_EQ(m.since(), since) << "the second call does nothing";
    ASSERT_TRUE(rig.pump([&] { return rig.runIds().size() == 1 && rig.scheduler.pending() > 0; }));
    // Real time in which a second run, had one been started, would show up among the run folders.
    QTest::qWait(300);
    EXPECT_EQ(rig.runIds().size(), 1);
    // Ends the hanging run through its time limit, so the test does not finish with a job still
    // working.
    rig.scheduler.advance(RunState::giveUpMs + RunState::pollMs);
    EXPECT_FALSE(m.working());
}

TEST(EnhanceJob, ADoneRunWithAnEmptyPromptIsNoAnswer)
{
    // Both tags and the result line arrive, so the run itself ends well, but nothing readable
    // stands between the tags.
    EnhanceRig rig("text <prompt>\nnl\nnl\ntext </prompt>\nresult\n");
    EnhanceModel& m = *rig.model;
    m.setDraft("ask");
    m.setResult("kept");
    m.enhance();
    ASSERT_TRUE(rig.pump([&] { return !m.working(); }));
    // The job reports a missing answer instead of storing an empty prompt, and so the result from
    // before is kept.
    EXPECT_EQ(m.problem(), EnhanceModel::noAnswerProblem);
    EXPECT_EQ(m.result(), "kept");
}

TEST(EnhanceJob, AttachingLogsEachPictureInTurn)
{
    // The script is empty because this test attaches pictures without starting a run.
    EnhanceRig rig("");
    EnhanceModel& m = *rig.model;
    EXPECT_TRUE(m.draft().isEmpty());
    EXPECT_TRUE(m.result().isEmpty());
    EXPECT_TRUE(m.shots().isEmpty());
    EXPECT_FALSE(m.working());
    // A fresh model has no problem, note or entry and is neither expanded nor hovered; one of them
    // being set makes the whole expression true.
    EXPECT_FALSE(m.problem() || m.note() || m.expanded() || m.hovering() || m.entry());
    // Different sizes and colours give different bytes, so the comparison below also proves the
    // order.
    const QByteArray a = picture(5, 5, Qt::red), b = picture(6, 6, Qt::blue), c = picture(7, 7, Qt::green);
    m.attach(a);
    m.attach(b);
    m.attach(c);
    EXPECT_EQ(m.pictures(), (QList<QByteArray>{a, b, c}));
    EXPECT_EQ(rig.logs, (QStringList{"enhance: picture 1 attached", "enhance: picture 2 attached",
                                     "enhance: picture 3 attached"}));
    // A set drops duplicates, so a size of 3 at the end means that the three pictures got three
    // different ids.
    QSet<QUuid> ids;
    for (const EnhanceShot& s : m.shots()) {
        ids.insert(s.id);
        EXPECT_TRUE(s.note.isEmpty());
        EXPECT_FALSE(s.id.isNull());
    }
    EXPECT_EQ(ids.size(), 3);
}
