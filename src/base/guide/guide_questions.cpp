// Questions about the steps: what the user types under the steps, asked of the guide agent in
// the session of the look that gave the steps, and the answer applied in place.
#include "base/agents/warm_agent.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_ask.h"
#include "base/guide/guide_driver.h"
#include "base/guide/guide_screen.h"
#include "base/guide/step_answers.h"

namespace Guide {

namespace {
const QString questionAgent = QStringLiteral("guide");
} // namespace

// Toggles the text field under the steps. Focus is asked for only on opening, and after the bubble
// request, so the field is there to take it.
void GuideDriver::openMore()
{
    GuideState& s = *state_;
    s.moreOpen = !s.moreOpen;
    emit s.changed();
    toViews(&GuideDriver::bubbleRequested);
    if (s.moreOpen)
        toViews(&GuideDriver::bubbleFocusRequested);
}

// Sends the typed text one of two ways: as a question when steps are showing and a run exists to
// continue, otherwise as an extra note to a new look. Blank text changes nothing, not even the
// open field.
void GuideDriver::tell()
{
    GuideState& s = *state_;
    const QString text = s.more.trimmed();
    if (text.isEmpty())
        return;
    // The text was copied above, because the field is emptied before the copy is used.
    s.more.clear();
    s.moreOpen = false;
    emit s.changed();
    if (s.phase == GuideState::Phase::showing && !s.steps.isEmpty() && s.runID) {
        askAbout(text);
        return;
    }
    log(QStringLiteral("guide: told more"));
    look(!s.runID.has_value(), text, false);
}

// Shows the waiting state at once, then goes through a screen reading, a picture and an agent run,
// each started from the callback of the one before. The session number taken here is checked in
// each callback, so an answer meant for an earlier session is dropped.
void GuideDriver::askAbout(const QString& question)
{
    GuideState& s = *state_;
    steps_.lastQuestion = question;
    s.answering = true;
    s.answer.reset();
    emit s.changed();
    toViews(&GuideDriver::bubbleRequested);
    log(QStringLiteral("guide: asked about the steps"));

    const std::optional<platform::RunningApp> app = deps_.screen->frontApp();
    if (!app) {
        // Each early way out must clear the answering flag and put a reason in its place, or the
        // bubble would go on waiting for a run that was never started.
        s.answering = false;
        s.answer = QStringLiteral("There's no app in front to look at.");
        emit s.changed();
        toViews(&GuideDriver::bubbleRequested);
        return;
    }
    if (const std::optional<QString> off = deps_.screen->accessibilityOff()) {
        s.answering = false;
        s.answer = *off;
        emit s.changed();
        toViews(&GuideDriver::bubbleRequested);
        return;
    }
    if (!reads_)
        reads_ = new QObject(this);
    const quint64 session = session_;
    deps_.screen->readScreen(reads_, app->pid, [this, session, question](ScreenReading r) {
        if (!live(session) || !state_->answering)
            return;
        // A window 10 points wide or less counts as no window.
        if (!r.window || r.window->width <= 10) {
            state_->answering = false;
            state_->answer = deps_.appName + QStringLiteral(" can't see a window in ") + state_->appName + u'.';
            emit state_->changed();
            toViews(&GuideDriver::bubbleRequested);
            return;
        }
        const platform::AxRect window = *r.window;
        const GuideControls found = r.found;
        // The same reading goes to the steps here and into the agent's description below, so the
        // control numbers the agent sees belong to the list the steps hold.
        steps_.controls = found;
        steps_.remember(found);
        const platform::AxRect rect = deps_.screen->screenRect(window);
        deps_.snap(rect, 1280, [this, session, question, window, rect, found](Picture png) {
            if (!live(session))
                return;
            const QString prompt = questionText(question, state_->goal, state_->steps);
            const QString context = describe(state_->appName, window, rect, found);
            // Passing the current run id ties the question to the run that gave the steps. The
            // guarded pointer is tested before this object is touched, since the start may report
            // back after the driver is gone.
            WarmAgent::start(*deps_.warm, prompt, png, context, state_->runID, std::nullopt,
                             [this, session, self = QPointer<GuideDriver>(this)](std::optional<QString> id) {
                                 if (self)
                                     askStarted(session, id);
                             });
        });
    });
}

void GuideDriver::askStarted(quint64 session, const std::optional<QString>& id)
{
    if (!live(session))
        return;
    // No id, or one of the wrong form, ends the question with a message and leaves the earlier run
    // id in place.
    if (!id || !runIdOk(*id)) {
        answered(std::nullopt, deps_.appName + QStringLiteral(" couldn't reach your Claude. Ask again."));
        return;
    }
    // Replacing the run id also retires the earlier run's callbacks, which compare their own id
    // with this one before acting.
    state_->runID = *id;
    const QString run = *id;
    deps_.watch(questionAgent, run, [this, session, run, self = QPointer<GuideDriver>(this)](const RunState& r) {
        if (!self || !live(session) || state_->runID != run)
            return;
        deps_.warm->prepare(r.session);
        // A result counts only from a run that ended as done; any other status is passed on as no
        // answer, which brings up the fallback text.
        answered(r.status == QLatin1String("done") ? r.result : std::nullopt,
                 QStringLiteral("The guide didn't answer that. Ask again."));
    });
}

void GuideDriver::answered(const std::optional<QString>& text, const QString& fallback)
{
    // The qualifier is needed: inside this method the plain name finds the member itself, not the
    // free function that works on the steps.
    Guide::answered(steps_, text, fallback, deps_.log);
    if (!text) {
        toViews(&GuideDriver::bubbleRequested);
        return;
    }
    // An answer may have changed the steps, so rings and watch are renewed as well; without one,
    // only the bubble has something new to show.
    requestRings();
    toViews(&GuideDriver::watchRequested);
    toViews(&GuideDriver::bubbleRequested);
}

} // namespace Guide
