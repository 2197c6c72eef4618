// A look's run: its steps streaming in while the engine writes the stream file, and its end.
#include "base/agents/warm_agent.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_driver.h"
#include "base/guide/guide_models.h"
#include "base/guide/reply_parse.h"
#include "base/guide/reply_stream.h"

#include <QFile>

namespace Guide {

namespace {
constexpr qint64 tickMs = 40;
// Time to leave the crossed-off steps in view before the next look begins.
constexpr qint64 lookAgainMs = 1000;
} // namespace

// What one chain of ticks carries from tick to tick. It is shared with the scheduled callback, so
// it lives as long as another tick is due.
struct GuideDriver::Stream {
    quint64 session = 0;
    QString id;
    QString file;
    // Bytes of the events file already handed to the parser; the next tick reads from here.
    qint64 offset = 0;
    ReplyStream reply;
    // Whether steps that were there before the stream have been removed, or there were none.
    bool cleared = false;
};

// Starts following a run's events file. The first tick runs at once, within this call; later ones
// come from the scheduler.
void GuideDriver::streamSteps(const QString& id)
{
    auto stream = std::make_shared<Stream>();
    stream->session = session_;
    stream->id = id;
    stream->file = deps_.home + QStringLiteral("/agents/guide/runs/") + id + QStringLiteral("/events.jsonl");
    stream->cleared = state_->steps.isEmpty();
    streamed_ = 0;
    tick(stream);
}

void GuideDriver::tick(const std::shared_ptr<Stream>& stream)
{
    GuideState& s = *state_;
    // The chain ends when the session or run has changed, or once the look is neither waiting nor
    // streaming. check() clears the streaming flag, so a finished run stops it too.
    if (!live(stream->session) || s.runID != stream->id || (s.phase != GuideState::Phase::looking && !s.streaming))
        return;
    QFile file(stream->file);
    // A file that can't be opened yet is no error: the tick skips the reading and tries again
    // after the pause.
    if (file.open(QIODevice::ReadOnly)) {
        static_cast<void>(file.seek(stream->offset));
        const QByteArray bytes = file.readAll();
        stream->offset += bytes.size();
        file.close();
        const QStringList lines = stream->reply.feed(bytes);
        // Lines returned by this same feed are left alone as well. They aren't counted in
        // streamed_, so check() adds them from the full answer.
        if (stream->reply.ended())
            return; // the run's end reads the rest from the whole answer
        for (const QString& line : lines) {
            // The stream may hold lines that are not steps; without a text under "say" they are
            // passed over and not counted.
            const std::optional<QJsonObject> o = replyObject(line);
            if (!o || !o->value(QLatin1String("say")).isString())
                continue;
            if (!stream->cleared) {
                // The control rung at once gives way to the first streamed step.
                s.steps.clear();
                stream->cleared = true;
            }
            if (s.steps.isEmpty() && asked_)
                log(QStringLiteral("guide: first step in ") + QString::number(since(*asked_)) + QStringLiteral("ms"));
            const ReplyStep step = replyStep(*o);
            steps_.addStep(step.say, step.target, step.kind);
            // Counts the steps taken from the stream, and so is the index of the first one check()
            // still has to add. It must rise once for each step added here.
            ++streamed_;
            s.phase = GuideState::Phase::showing;
            s.streaming = true;
            emit s.changed();
            requestRings();
            toViews(&GuideDriver::watchRequested);
            toViews(&GuideDriver::bubbleRequested);
        }
    }
    // The chain of ticks owns the stream; it ends with the first tick that does not re-arm.
    deps_.scheduler->after(tickMs, [this, stream, self = QPointer<GuideDriver>(this)] {
        if (self)
            tick(stream);
    });
}

// An empty list counts as not done, so a look without steps doesn't pass for a finished one.
bool GuideDriver::allDone() const
{
    for (const GuideStep& step : state_->steps)
        if (!step.done)
            return false;
    return !state_->steps.isEmpty();
}

// Handles the end of a look's run: completes the streamed steps from the full answer, then settles
// whether the guide shows steps, is done, looks again or has failed.
void GuideDriver::check(const RunState& run)
{
    GuideState& s = *state_;
    if (asked_)
        log(QStringLiteral("guide: answer in ") + QString::number(since(*asked_)) + QStringLiteral("ms"));
    // Comes before the warm process is prepared, because the fallback starts a look of its own or
    // reports the failure.
    if (run.errorKind == QLatin1String("model_not_found")) {
        fallBack(deps_.picked());
        return;
    }
    deps_.warm->prepare(run.session);
    s.streaming = false;

    const std::optional<GuideReply> reply
        = run.status == QLatin1String("done") && run.result ? parse(*run.result) : std::nullopt;
    if (!reply) {
        // With an unreadable answer, steps that already streamed in stay usable; the failure is
        // reported only when there are none.
        if (streamed_ >= 1) {
            emit s.changed();
            toViews(&GuideDriver::bubbleRequested);
            return;
        }
        failed(run.plainProblem(deps_.log).value_or(QStringLiteral("The guide didn't answer. Try Look again.")));
        return;
    }
    // Nothing streamed, so what is still listed dates from before the answer and must make way for
    // its steps.
    if (streamed_ == 0)
        s.steps.clear();
    // Adds only what the stream didn't. With 2 steps streamed and 5 in the answer, i runs from 2
    // to 4; with all 5 streamed the loop does nothing.
    for (qsizetype i = streamed_; i < reply->steps.size(); ++i)
        steps_.addStep(reply->steps.at(i).say, reply->steps.at(i).target, reply->steps.at(i).kind);
    s.after = reply->after;
    s.last = reply->done;
    if (fellBack_) {
        s.answer = fellBack_;
        fellBack_.reset();
    }

    // The user can cross off streamed steps before the run ends, so the list may be finished
    // already. Then the guide either closes with the last words or looks at the screen again.
    if (allDone()) {
        emit s.changed();
        requestRings();
        toViews(&GuideDriver::bubbleRequested);
        if (s.last) {
            s.say = s.after.isEmpty() ? QStringLiteral("All done.") : s.after;
            s.phase = GuideState::Phase::done;
            emit s.changed();
            toViews(&GuideDriver::ringsCleared);
            toViews(&GuideDriver::bubbleRequested);
            return;
        }
        const quint64 session = session_;
        deps_.scheduler->after(lookAgainMs, [this, session, self = QPointer<GuideDriver>(this)] {
            // Everything is checked again after the pause, since a new session, an unfinished step
            // or a change of phase in the meantime makes this look wrong.
            if (self && live(session) && allDone() && state_->phase == GuideState::Phase::showing)
                look(!state_->runID.has_value(), std::nullopt, false);
        });
        return;
    }

    // Without steps the answer's closing text is shown if there is one. The phase still follows
    // the done flag: an empty answer that doesn't claim the goal counts as failed.
    if (s.steps.isEmpty()) {
        s.say = !s.after.isEmpty() ? s.after
                : reply->done      ? QStringLiteral("Done.")
                                   : QStringLiteral("No steps found on this screen.");
        s.phase = reply->done ? GuideState::Phase::done : GuideState::Phase::failed;
    } else {
        s.phase = GuideState::Phase::showing;
    }
    int onScreen = 0;
    for (const GuideStep& step : s.steps)
        onScreen += step.target ? 1 : 0;
    log(QStringLiteral("guide: ") + QString::number(s.steps.size()) + QStringLiteral(" step(s), ")
        + QString::number(onScreen) + QStringLiteral(" on screen")
        + (reply->done ? QStringLiteral(", done") : QString()));
    emit s.changed();
    requestRings();
    toViews(&GuideDriver::watchRequested);
    toViews(&GuideDriver::followRequested);
    toViews(&GuideDriver::bubbleRequested);

    if (deps_.askWithVoice && deps_.speak && deps_.askWithVoice()) {
        QStringList says;
        for (const GuideStep& step : s.steps)
            says << step.say;
        deps_.speak(s.phase == GuideState::Phase::showing ? says.join(QStringLiteral(". ")) : s.say,
                    s.runID.value_or(QStringLiteral("guide")));
    }
}

// Called when the run's model was not found. The first miss looks again with the fallback; a miss
// of the fallback itself, or a choice without a usable one, ends with a message.
void GuideDriver::fallBack(const Enhance::Choice& choice)
{
    GuideState& s = *state_;
    const std::optional<Enhance::Choice> f = choice.fallback();
    // Must be read before the insert below: once the choice's argument is in the missing set,
    // runModel() gives the fallback's, and the two cases could no longer be told apart.
    const QString used = runModel(choice);
    Enhance::missing().insert(used);
    s.streaming = false;
    // Say the choice's argument is A and its fallback's is B. On the first miss used is A, B is
    // not in the set, and the new look runs with B. If B is missing too, used is B and the message
    // names both.
    if (used == choice.arg && f && !Enhance::missing().contains(f->arg)) {
        log(QStringLiteral("guide: ") + choice.name + QStringLiteral(" not in this Claude Code; ") + f->name
            + QStringLiteral(" instead"));
        fellBack_ = f->name + QStringLiteral(" answered. Your Claude Code doesn't have ") + choice.name
                    + QStringLiteral(" yet. Update Claude Code, or pick another model in Settings \u203A Magic.");
        look(true, std::nullopt, false);
        return;
    }
    if (used == choice.arg)
        failed(QStringLiteral("Your Claude Code doesn't have ") + choice.name
               + QStringLiteral(" yet. Update Claude Code, or pick another model in Settings \u203A Magic."));
    else
        failed(QStringLiteral("Your Claude Code can't run ") + choice.name + QStringLiteral(" or ")
               + (f ? f->name : QStringLiteral("the closest model"))
               + QStringLiteral(". Update Claude Code, then try again."));
}

} // namespace Guide
