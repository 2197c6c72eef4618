/*
 * Drives an ask from the opened box to its answer. show() makes the AskState, listen() and
 * armSilence() fill its question from speech, send() hands it over with the capture, started()
 * records the run, and check() polls until that run ends. The state's phase gates the steps:
 * speech and send() act only while asking, readAloud() only once answered. Callbacks that change
 * the ask carry the number it began with, and do nothing when `ask_` has moved on or the state is
 * gone.
 */
#include "base/enhance/ask_flow.h"

#include "base/enhance/ask_rules.h"
#include "base/foundation/wired.h"
#include "base/speech/voice.h"

namespace {
// What the Whisper recording shows while it has recognised nothing yet: no words to ask with.
const QString askNothingYet = QStringLiteral("\u2026");
} // namespace

AskFlow::Deps AskFlow::Deps::process() { return wired::make<Deps>("AskFlow::Deps"); }

AskFlow::AskFlow(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Fills in the dependencies that are used without a test; the remaining ones may stay empty,
    // which switches off the step that needs them.
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.log)
        deps_.log = [](const QString&) {};
    if (!deps_.appName)
        deps_.appName = [] { return QStringLiteral("Zephle"); };
}

AskFlow::~AskFlow()
{
    // Both tasks capture `this`, so they must be off the scheduler before the object goes.
    cancel(silence_);
    cancel(poll_);
    QObject::disconnect(heardLink_);
    QObject::disconnect(soundLink_);
}

void AskFlow::cancel(foundation::TaskId& task)
{
    if (task)
        deps_.scheduler->cancel(task);
    task = 0;
}

void AskFlow::fit()
{
    if (state_)
        emit windowFitRequested();
}

void AskFlow::show(const QByteArray& png, platform::NsPoint anchor, bool listen)
{
    // close() raises the number only when an ask was open, so show() raises it again for itself.
    // With ask 1 open, close() makes it 2 and the new ask is 3; a late callback holding 1 matches
    // neither.
    close();
    ++ask_;
    state_ = std::make_unique<AskState>(png);
    anchor_ = anchor;
    speakAnswer_ = listen;
    emit windowOpenRequested(state_.get(), anchor_);
    fit();
    deps_.log(QStringLiteral("ask box open") + (listen ? QStringLiteral(", listening") : QString()));
    if (listen)
        this->listen();
}

// ---------------------------------------------------------------------------------------------
// Dictation

void AskFlow::listen()
{
    Voice* voice = deps_.voice;
    if (!voice)
        return;
    voice->startListening();
    QObject::disconnect(heardLink_);
    QObject::disconnect(soundLink_);
    // Only later values: what `heard` holds now belongs to no word of this ask.
    const quint64 ask = ask_;
    heardLink_ = connect(voice, &Voice::heardChanged, this, [this, ask] { heard(ask); });
    soundLink_ = connect(voice, &Voice::soundHeard, this, [this, ask] { armSilence(ask); });
}

void AskFlow::heard(quint64 ask)
{
    Voice* voice = deps_.voice;
    if (ask != ask_ || !state_ || state_->phase() != AskState::Phase::asking || !voice->listening())
        return;
    const QString text = voice->heard();
    if (text.isEmpty() || text == askNothingYet)
        return;
    state_->setQuestion(text);
    armSilence(ask);
}

void AskFlow::armSilence(quint64 ask)
{
    Voice* voice = deps_.voice;
    if (ask != ask_ || !state_ || state_->phase() != AskState::Phase::asking || !voice->listening())
        return;
    // Each sound or new text restarts the pause: words at 0 ms and 1000 ms end the dictation at
    // 2400 ms, not at 1400.
    cancel(silence_);
    silence_ = deps_.scheduler->after(silenceMs, [this, ask, voice] {
        silence_ = 0;
        // The final text replaces the last partial one. When it is empty nothing is sent, and the
        // box stays open in the asking phase.
        voice->finishListening([this, ask](const QString& text) {
            if (ask != ask_ || !state_ || text.isEmpty())
                return;
            state_->setQuestion(text);
            send();
        });
    });
}

void AskFlow::stopListening()
{
    cancel(silence_);
    QObject::disconnect(heardLink_);
    QObject::disconnect(soundLink_);
    if (deps_.voice && deps_.voice->listening())
        deps_.voice->finishListening([](const QString&) {});
}

// ---------------------------------------------------------------------------------------------
// Asking and the answer

void AskFlow::send()
{
    if (!state_ || state_->phase() != AskState::Phase::asking)
        return;
    const QString question = state_->question().trimmed();
    if (question.isEmpty())
        return;
    // Ends dictation first: the pending pause timer goes, and what the voice still recognises
    // lands in an empty callback, so it can't alter the question being asked.
    stopListening();
    state_->setPhase(AskState::Phase::thinking);
    fit();
    deps_.log(QStringLiteral("ask: %1 words").arg(AskRules::words(question)));
    const quint64 ask = ask_;
    if (!deps_.ask) {
        started(ask, std::nullopt);
        return;
    }
    // The stored question keeps what was typed; only the trimmed copy is asked.
    deps_.ask(state_->png(), question, [this, ask, alive = QPointer<AskFlow>(this)](std::optional<AskRun> run) {
        if (alive)
            started(ask, std::move(run));
    });
}

void AskFlow::started(quint64 ask, std::optional<AskRun> run)
{
    if (ask != ask_ || !state_)
        return;
    if (!run) {
        state_->setAnswer(AskRules::notStarted(deps_.appName()));
        state_->setPhase(AskState::Phase::failed);
        fit();
        return;
    }
    state_->setRun(run->agent, run->id);
    cancel(poll_);
    poll_ = deps_.scheduler->every(pollMs, [this, ask] { check(ask); });
}

void AskFlow::check(quint64 ask)
{
    if (ask != ask_ || !state_ || !state_->runID() || !deps_.runsOf)
        return;
    // Among the answering agent's runs only: another agent's run may carry the same id.
    std::optional<Run> run;
    // The match is copied out because the list being walked is a temporary that ends with the
    // loop.
    for (const Run& r : deps_.runsOf(state_->runAgent()))
        if (r.id == *state_->runID()) {
            run = r;
            break;
        }
    // Not listed yet, or still working: the next tick looks again.
    if (!run || run->status == Run::working)
        return;
    cancel(poll_);
    // Only a run that is `done` can answer. One that is done without a result, or that ended in
    // another way, fails with its error text or else the fixed sentence.
    const std::optional<QString> result
        = run->status == QLatin1String("done") ? run->result() : std::optional<QString>();
    if (result) {
        // The answer goes in before the phase, so a view redrawn for the new phase already finds
        // the text.
        state_->setAnswer(result->trimmed());
        state_->setPhase(AskState::Phase::answered);
        if (deps_.markSeen)
            deps_.markSeen(*run);
        if (speakAnswer_ && deps_.voice)
            deps_.voice->speak(state_->answer(), *state_->runID());
    } else {
        state_->setAnswer(run->errorText().value_or(AskRules::noAnswer));
        state_->setPhase(AskState::Phase::failed);
    }
    fit();
}

// ---------------------------------------------------------------------------------------------
// Closing and the actions

void AskFlow::close()
{
    stopListening();
    cancel(poll_);
    if (!state_)
        return;
    // Has to be asked while the state still holds the run's id; speech under another id is left to
    // go on.
    if (readingAnswer())
        deps_.voice->stop();
    ++ask_;
    emit windowCloseRequested();
    // The view may still be handling the event that closed it.
    state_.release()->deleteLater();
}

bool AskFlow::readingAnswer() const
{
    return state_ && state_->runID() && deps_.voice && deps_.voice->speakingID() == state_->runID();
}

void AskFlow::sendCapture()
{
    if (!state_)
        return;
    // Copied first, as close() gives up the state that owns the bytes.
    const QByteArray png = state_->png();
    close();
    if (deps_.paste)
        deps_.paste(png);
}

void AskFlow::openChat()
{
    if (deps_.openChat)
        deps_.openChat();
    close();
}

void AskFlow::copyAnswer()
{
    if (state_ && deps_.copy)
        deps_.copy(state_->answer());
}

void AskFlow::readAloud()
{
    if (!state_ || !state_->runID() || !deps_.voice || state_->phase() != AskState::Phase::answered)
        return;
    if (readingAnswer())
        deps_.voice->stop();
    else
        deps_.voice->speak(state_->answer(), *state_->runID());
}
