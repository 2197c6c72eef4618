// The step list and the run log over real run folders: they follow a working run's growing
// event stream on their one-second timeline, redraw only when something changed, stop once the
// ended run was read, and show what the folder holds (steps, calls, results, summary, errors).
#include "gui/conversation/step_list.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/run_events.h"
#include "base/look/palette.h"
#include "support/shots.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QByteArray toolUse(const QString& id, const QString& query)
{
    return QStringLiteral(
               R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"%1","name":"WebSearch","input":{"query":"%2"}}]}})")
               .arg(id, query)
               .toUtf8()
           + '\n';
}

QByteArray toolResult(const QString& id, const QString& text, bool error = false)
{
    QJsonObject item{{"type", "tool_result"}, {"tool_use_id", id}, {"content", text}, {"is_error", error}};
    QJsonObject line{{"type", "user"}, {"message", QJsonObject{{"content", QJsonArray{item}}}}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

struct Folder {
    agenttest::Rig rig;
    int next = 0;
    ::Run make(const QString& status, const agenttest::Files& files = {})
    {
        ::Run r;
        r.id = QStringLiteral("20260105-1000%1").arg(next++, 2, 10, QChar('0'));
        r.dir = rig.run("chat", r.id, files);
        r.status = status;
        return r;
    }
    void append(const ::Run& r, const QByteArray& bytes)
    {
        QFile f(r.dir + "/events.jsonl");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(bytes);
    }
};

QString shot(QWidget* w, const QString& name)
{
    QTemporaryDir tmp;
    return testshots::save(*w, tmp.path(), name);
}

} // namespace

TEST(StepList, FollowsAWorkingRunAndRedrawsOnlyOnChange)
{
    Folder f;
    ::Run run = f.make("working");
    QWidget host;
    auto* v = new QVBoxLayout(&host);
    auto* steps = new StepList(run, &host);
    v->addWidget(steps);
    host.show();
    EXPECT_FALSE(steps->isVisibleTo(&host)); // nothing to show, no header
    EXPECT_TRUE(steps->timer()->isActive());
    EXPECT_EQ(steps->timer()->interval(), 1000);

    const struct {
        QByteArray add;
        const char* title;
        int lines;
        bool redraw;
    } beats[] = {
        {toolUse("a", "first"), "1 step", 1, true},
        {"", "1 step", 1, false},
        {toolUse("b", "second").left(30), "1 step", 1, false}, // a partial line waits
        {toolUse("b", "second").mid(30) + toolUse("c", "third"), "3 steps", 3, true},
        {toolResult("a", "ok"), "3 steps", 3, false}, // results are not steps
    };
    for (const auto& b : beats) {
        SCOPED_TRACE(b.title);
        f.append(run, b.add);
        const int before = steps->draws();
        steps->tick();
        EXPECT_EQ(steps->draws() - before, b.redraw ? 1 : 0);
        EXPECT_TRUE(steps->isVisibleTo(&host));
        EXPECT_EQ(steps->toggle()->text(), b.title);
        EXPECT_EQ(steps->lines()->lines().size(), b.lines);
    }
    EXPECT_EQ(steps->lines()->lines().last(), "Searched: third");
    // Collapsed at first; the header opens it.
    EXPECT_FALSE(steps->lines()->isVisibleTo(steps));
    steps->toggle()->click();
    EXPECT_TRUE(steps->lines()->isVisibleTo(steps));

    // The run ends with an unterminated line: it counts, and the timeline stops.
    f.append(run, toolUse("d", "fourth").chopped(1));
    run.status = "done";
    steps->setRun(run);
    EXPECT_EQ(steps->toggle()->text(), "4 steps");
    EXPECT_FALSE(steps->timer()->isActive());
}

TEST(StepList, AFinishedRunIsReadOnceAndALongStepLosesItsMiddle)
{
    Folder f;
    const QString longQuery = "BEGIN" + QString(400, u'x') + "END";
    ::Run run = f.make("done", {{"events.jsonl", toolUse("a", longQuery)}});
    QWidget host;
    auto* v = new QVBoxLayout(&host);
    auto* steps = new StepList(run, &host);
    v->addWidget(steps);
    v->addStretch(1);
    host.resize(260, 200);
    steps->toggle()->click();
    host.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(steps->timer()->isActive());
    EXPECT_EQ(steps->toggle()->text(), "1 step");
    const QString shown = steps->lines()->shown(0);
    EXPECT_TRUE(shown.startsWith("Searched: BEGIN")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("END")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LT(shown.size(), longQuery.size());
    shot(&host, "step_list_open");
}

TEST(RunLog, ShowsCallsResultsSummaryAndErrors)
{
    Folder f;
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.append(QStringLiteral("line %1").arg(i));
    const QByteArray call5
        = QStringLiteral(
              R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"m","name":"Bash","input":{"command":"a\nb\nc\nd\ne"}}]}})")
              .toUtf8()
          + '\n';
    ::Run run
        = f.make("working", {{"events.jsonl", toolUse("a", "one") + call5 + toolResult("a", thirty.join('\n'), true)},
                             {"stderr.txt", "  boom at the end \n"}});
    QString revealed;
    RunLog::setRevealer([&](const QString& dir) { revealed = dir; });
    QWidget host;
    auto* v = new QVBoxLayout(&host);
    auto* log = new RunLog(run, &host);
    v->addWidget(log);
    v->addStretch(1);
    host.resize(420, 600);
    host.show();
    EXPECT_EQ(log->toggle()->text(), "Log");
    EXPECT_EQ(log->content(), nullptr); // nothing is built while closed
    log->toggle()->click();
    ASSERT_NE(log->content(), nullptr);
    ASSERT_EQ(log->entries(), 2);
    EXPECT_EQ(log->call(0)->text(), "WebSearch: one");
    EXPECT_EQ(log->result(0)->text(), thirty.mid(0, 12).join('\n'));
    EXPECT_EQ(log->result(0)->palette().color(QPalette::WindowText), Palette::red().in(log->palette()));
    EXPECT_EQ(log->call(1)->text(), "Bash: a\nb");
    // Outside text is never read as markup.
    for (const QLabel* l : {log->call(0), log->result(0), log->summary(), log->error()})
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_EQ(log->result(1)->text(), "(no answer)");
    EXPECT_NE(log->result(1)->palette().color(QPalette::WindowText), Palette::red().in(log->palette()));
    EXPECT_FALSE(log->empty()->isVisibleTo(log));
    EXPECT_EQ(log->summary()->text(), QString::fromUtf8("default model · working · fuel 0 tokens"));
    EXPECT_TRUE(log->error()->isVisibleTo(log));
    EXPECT_EQ(log->error()->text(), "boom at the end");
    shot(&host, "run_log_open");

    // The missing result arrives: only that entry changes.
    QLabel* firstResult = log->result(0);
    f.append(run, toolResult("m", "ran"));
    const int before = log->draws();
    log->tick();
    EXPECT_EQ(log->draws() - before, 1);
    EXPECT_EQ(log->result(1)->text(), "ran");
    EXPECT_EQ(log->result(0), firstResult);
    log->tick();
    EXPECT_EQ(log->draws() - before, 1);

    // The run ends: the summary names the new status and the timeline stops.
    run.status = "done";
    log->setRun(run);
    EXPECT_EQ(log->summary()->text(), QString::fromUtf8("default model · done · fuel 0 tokens"));
    EXPECT_FALSE(log->timer()->isActive());

    log->content()->findChild<QPushButton*>("log.folder")->click();
    EXPECT_EQ(revealed, run.dir);
    RunLog::setRevealer({});
}

TEST(RunLog, AFolderWithoutEventsOrErrorsSaysSo)
{
    Folder f;
    ::Run run = f.make("done");
    RunLog log(run);
    log.toggle()->click();
    EXPECT_EQ(log.entries(), 0);
    EXPECT_TRUE(log.empty()->isVisibleTo(&log));
    EXPECT_EQ(log.empty()->text(), "No tool calls.");
    EXPECT_FALSE(log.error()->isVisibleTo(&log));
    EXPECT_NE(log.content()->findChild<QPushButton*>("log.folder"), nullptr);
}

// A finished run looked at before its log was there (or while it was shorter): a later look, a
// new card or the log opened again, shows what the folder holds then, without a restart.
TEST(RunLog, AnEndedRunsLogWrittenAfterTheFirstLookShowsOnTheNextLook)
{
    Folder f;
    ::Run run = f.make("done");
    {
        RunLog first(run);
        first.toggle()->click();
        EXPECT_EQ(first.entries(), 0);
        EXPECT_EQ(first.empty()->text(), "No tool calls.");
        EXPECT_FALSE(first.timer()->isActive());
    }
    f.append(run, toolUse("a", "one") + toolResult("a", "found"));
    RunLog again(run);
    again.toggle()->click();
    ASSERT_EQ(again.entries(), 1);
    EXPECT_EQ(again.call(0)->text(), "WebSearch: one");
    EXPECT_EQ(again.result(0)->text(), "found");
    EXPECT_FALSE(again.empty()->isVisibleTo(&again));

    // It grows while this log is closed: opening it again shows the new call.
    again.toggle()->click();
    f.append(run, toolUse("b", "two"));
    again.toggle()->click();
    ASSERT_EQ(again.entries(), 2);
    EXPECT_EQ(again.call(1)->text(), "WebSearch: two");
}

TEST(StepList, AStreamLongerThanOneBeatCatchesUpBetweenTurnsOfTheLoop)
{
    Folder f;
    QByteArray body;
    for (int i = 0; i < 30; ++i)
        body += toolUse(QStringLiteral("t%1").arg(i), QStringLiteral("q%1").arg(i));
    ::Run run = f.make("done", {{"events.jsonl", body}});
    RunEvents::of(run.dir)->setBudget(body.size() / 5);
    StepList steps(run);
    // The first piece is read at once, the rest on later turns of the event loop.
    EXPECT_LT(steps.lines()->lines().size(), 30);
    EXPECT_TRUE(steps.catchUp()->isActive());
    for (int turns = 0; steps.catchUp()->isActive() && turns < 100; ++turns)
        QCoreApplication::processEvents();
    EXPECT_EQ(steps.lines()->lines().size(), 30);
    EXPECT_EQ(steps.toggle()->text(), "30 steps");
    EXPECT_FALSE(steps.timer()->isActive());
}
