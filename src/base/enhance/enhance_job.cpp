// The enhance job of EnhanceModel: one rewrite of the ask, with at most one fallback step.
#include "base/enhance/enhance_model.h"

#include "base/agents/warm_agent.h"
#include "base/enhance/enhance_models.h"
#include "base/enhance/enhance_request.h"
#include "base/foundation/clock.h"

#include <QPointer>

namespace {
const QString jobAgent = QStringLiteral("enhance");
const QString jobModelNotFound = QStringLiteral("model_not_found");
} // namespace

// What a job was started with: later edits of the window never reach a running job, and its
// retry sends the same request and sheet.
struct EnhanceModel::Job {
    QString message;
    std::optional<QByteArray> sheet;
    Enhance::Choice choice;
    qint64 startMs = 0;
};

QString EnhanceModel::fallbackNote(const Enhance::Choice& choice, const Enhance::Choice& fallback)
{
    return fallback.name + QStringLiteral(" answered. Your Claude Code doesn't have ") + choice.name
           + QStringLiteral(" yet. Update Claude Code, or pick another model in Settings \u203A Magic.");
}

void EnhanceModel::enhance()
{
    const QString ask = draft_.trimmed();
    if (ask.isEmpty() || working_)
        return;
    working_ = true;
    since_ = deps_.clock->now();
    problem_.reset();
    note_.reset();
    emit changed();

    deps_.save(*this, false);

    auto job = std::make_shared<Job>();
    job->message = Enhance::message(ask, notes());
    job->sheet = Enhance::sheet(pictures());
    job->choice = Enhance::picked();
    job->startMs = deps_.clock->nowMs();
    const Enhance::Choice choice = job->choice;
    const std::optional<Enhance::Choice> fb = choice.fallback();

    // A model this Claude Code was found to lack is not tried again: its fallback runs at once.
    if (Enhance::missing().contains(choice.arg) && fb) {
        run(job, fb->arg, [this, job, choice, fb](const std::optional<RunState>& s) {
            if (finish(job, s))
                setNote(fallbackNote(choice, *fb));
        });
        return;
    }

    run(job, std::nullopt, [this, job, choice, fb](const std::optional<RunState>& s) {
        if (!s || s->status == QLatin1String("done") || !s->errorKind || *s->errorKind != jobModelNotFound) {
            finish(job, s);
            return;
        }
        Enhance::missing().insert(choice.arg);
        if (!fb) {
            finish(job, s);
            setProblem(QStringLiteral("Your Claude Code doesn't have ") + choice.name
                       + QStringLiteral(" yet. Update Claude Code, or pick another model in Settings \u203A Magic."));
            return;
        }
        log(QStringLiteral("enhance: ") + choice.name + QStringLiteral(" not in this Claude Code; ") + fb->name
            + QStringLiteral(" instead"));
        // The job stays working, and its time runs on from the first try.
        run(job, fb->arg, [this, job, choice, fb](const std::optional<RunState>& s2) {
            if (finish(job, s2)) {
                setNote(fallbackNote(choice, *fb));
                return;
            }
            if (s2 && s2->errorKind == jobModelNotFound)
                setProblem(QStringLiteral("Your Claude Code can't run ") + choice.name + QStringLiteral(" or ")
                           + fb->name + QStringLiteral(". Update Claude Code, then try again."));
        });
    });
}

void EnhanceModel::run(const std::shared_ptr<Job>& job, const std::optional<QString>& model, Finished done)
{
    // The model may go before its run answers (the application quits): then nobody hears back.
    QPointer<EnhanceModel> self(this);
    auto follow = [self, done = std::move(done)](std::optional<QString> id) {
        if (!self)
            return;
        if (!id) {
            done(std::nullopt);
            return;
        }
        self->deps_.watch(jobAgent, *id, [self, done](const RunState& state) {
            if (self)
                done(state);
        });
    };
    // Warm when no model of its own is asked for and the process is ready; otherwise a cold
    // run with the model (or the warm process's pick), the sheet in a private temporary file
    // that goes once the engine has its copy. The start line is logged on both roads.
    WarmAgent::start(warm(), job->message, job->sheet, std::nullopt, std::nullopt, model, std::move(follow));
}

bool EnhanceModel::finish(const std::shared_ptr<Job>& job, const std::optional<RunState>& state)
{
    working_ = false;
    warm().prepare();
    if (!state) {
        setProblem(noStartProblem);
        return false;
    }
    if (state->status == QLatin1String("done") && state->result) {
        const QString text = Enhance::unwrap(*state->result);
        if (!text.isEmpty()) {
            result_ = text;
            log(QStringLiteral("enhance: done in ") + QString::number(deps_.clock->nowMs() - job->startMs)
                + QStringLiteral("ms"));
            deps_.save(*this, false);
            emit changed();
            return true;
        }
    }
    setProblem(state->plainProblem(deps_.log).value_or(noAnswerProblem));
    return false;
}
