// The voice agent's conversation: the hold, listening, the question, the answer spoken as it
// streams, and the session's lifetime.
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/foundation/setting.h"
#include "base/live/live_settings.h"
#include "base/live/voice_agent.h"
#include "base/models/model_catalogue.h"
#include "base/models/models_settings.h"
#include "base/shell/log.h"
#include "base/speech/voice.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/monitors.h"

#include <QPointer>

namespace {

const Setting<bool>& enabledSetting = live_settings::voiceAgent;
const Setting<QString>& hotkeySetting = live_settings::hotkey;
const Setting<QString>& styleSetting = live_settings::style;
const Setting<QString> modelSetting = models_settings::model(ModelCatalogue::voiceUse);
const Setting<QString> effortSetting = models_settings::effort(ModelCatalogue::voiceUse);

const QString& defaultModel = ModelCatalogue::spokenModel;
const QString& defaultEffort = ModelCatalogue::spokenEffort;
const QString failedAnswer = QStringLiteral("Sorry, that didn't work.");
// Enough to know a second end of a recent turn (an error result followed by its "done").
constexpr qsizetype endedKept = 16;

// The pointer clears itself when the agent is destroyed, so shared() then returns null instead of
// a dangling address.
QPointer<VoiceAgent>& installed()
{
    static QPointer<VoiceAgent> agent;
    return agent;
}

// An empty stored text counts as not set, so ask() falls back to the spoken defaults for it just
// as for an absent one.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The same id is given to beginSpeaking() and compared in watchSpeech(), which is how the agent
// knows its own answer from other speech.
QString speechID(const QString& turn) { return QStringLiteral("voice-") + turn; }

// The real session: a live engine process.
class EngineSession final : public VoiceAgent::Session {
public:
    explicit EngineSession(std::shared_ptr<LiveSession> session) : session_(std::move(session)) {}
    bool alive() const override { return session_->alive(); }
    void send(const QString& text, const QString& language, const QString& recognizer) override
    {
        session_->send(text, language, recognizer);
    }
    void close() override { session_->close(); }

private:
    std::shared_ptr<LiveSession> session_;
};

} // namespace

// The delegate of one session: what it reports is told apart from what a session opened later
// reports, since a closed session may still end a turn two seconds on.
class VoiceAgent::Link final : public QObject, public LiveSessionDelegate {
public:
    // The link holds the agent by reference. That holds because the agent owns its links in
    // links_, and a link is also the guard of its session's delegate: once it is destroyed, the
    // session has no one to call.
    Link(VoiceAgent& agent, quint64 generation) : agent_(agent), generation_(generation) {}
    void spoke(const QString& sentence, const QString& turn) override { agent_.spoke(generation_, sentence, turn); }
    void finished(const QString& turn, const std::optional<QString>& sessionID, bool ok) override
    {
        agent_.finished(generation_, turn, sessionID, ok);
    }
    VoiceAgent& agent_;
    const quint64 generation_;
    std::shared_ptr<Session> session;
};

VoiceAgent::VoiceAgent(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // The defaults are filled in before the settings are read, since those reads need
    // deps_.defaults. The voice is left null on purpose: voice() looks up the shared one at each
    // use, so it may appear later.
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.defaults)
        deps_.defaults = &platform::Desktop::current().standardDefaults();
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    if (!deps_.openSession)
        deps_.openSession
            = [live = deps_.live](const LiveSession::Options& options, LiveSessionDelegate* delegate, QObject* guard) {
                  return std::make_shared<EngineSession>(LiveSession::start(options, delegate, guard, live));
              };
    if (!deps_.prompt)
        deps_.prompt = [](Style style) { return VoiceAgent::prompt(style); };
    enabled_ = enabledSetting.get(*deps_.defaults);
    hotkey_ = Hotkey::stored(hotkeySetting.stored(*deps_.defaults));
    style_ = storedStyle(styleSetting.stored(*deps_.defaults));
}

VoiceAgent::~VoiceAgent()
{
    // These three tasks capture the bare this pointer and must not outlive the agent. The warm-up
    // in start() holds a QPointer instead and needs no cancelling.
    deps_.scheduler->cancel(pendingStart_);
    deps_.scheduler->cancel(idleTask_);
    deps_.scheduler->cancel(doneTask_);
}

VoiceAgent* VoiceAgent::shared() { return installed().data(); }
void VoiceAgent::setShared(VoiceAgent* agent) { installed() = agent; }

void VoiceAgent::markTurnSeen(AgentStore& store, const QString& turn)
{
    // The refresh comes first because a turn that has just ended may not be in the store's loaded
    // runs yet. A turn that is still not found marks nothing.
    store.refresh();
    for (const QList<Run>& runs : store.runs())
        for (const Run& run : runs)
            if (run.id == turn) {
                store.markSeen({run});
                return;
            }
}

Voice* VoiceAgent::voice() const { return deps_.voice ? deps_.voice : Voice::shared(); }

void VoiceAgent::start()
{
    QPointer<VoiceAgent> self(this);
    auto install = [self] {
        if (self)
            self->installHotkey();
    };
    // The hotkey is installed even when the agent is switched off: its handlers read enabled_ at
    // each press, so switching it on later needs no second installation.
    if (deps_.whenTrusted)
        deps_.whenTrusted(install);
    else
        install();
    // A switched-off feature costs nothing: the recogniser alone is some 90 MB.
    const auto wanted = [self] {
        return self && self->enabled_ && (!self->deps_.editionHasVoice || self->deps_.editionHasVoice())
               && (!self->deps_.featureOn || self->deps_.featureOn());
    };
    if (!wanted())
        return;
    if (deps_.warmVoice)
        deps_.warmVoice();
    // The conditions are asked again when the eight seconds are over, because the user may have
    // switched the agent off, or the agent may be gone, by then.
    if (deps_.warmRecognizer)
        deps_.scheduler->after(8000, [self, wanted] {
            if (wanted())
                self->deps_.warmRecognizer();
        });
}

void VoiceAgent::installHotkey()
{
    // The flag is set past this test, so a call refused for want of monitors or edition leaves a
    // later call free to install, while a second successful one cannot double the handlers.
    if (monitorsInstalled_ || !deps_.monitors || (deps_.editionHasVoice && !deps_.editionHasVoice()))
        return;
    monitorsInstalled_ = true;
    QPointer<VoiceAgent> self(this);
    const quint64 mask = platform::InputMask::flagsChanged;
    const bool global = deps_.monitors
                            ->addGlobal(mask,
                                        [self](const platform::InputEvent& e) {
                                            if (self)
                                                self->hotkeyEvent(e.flags);
                                        })
                            .has_value();
    // An absent result from addGlobal means the global monitor was refused, and the desktop's
    // shortcut takes its place. The signals are connected before bind() so that no press can
    // arrive unheard.
    if (!global && deps_.hotkeys && deps_.hotkeys->state() != platform::Hotkeys::State::unavailable
        && !hotkeyWatched_) {
        hotkeyWatched_ = true;
        connect(deps_.hotkeys, &platform::Hotkeys::pressed, this, [this](const QString& id) {
            if (id == hotkeyId && enabled_)
                startTalking();
        });
        // A release is passed on without a look at enabled_, because stopTalking() does nothing
        // outside the listening phase. This path skips the 250 ms wait of hotkeyEvent().
        connect(deps_.hotkeys, &platform::Hotkeys::released, this, [this](const QString& id) {
            if (id == hotkeyId)
                stopTalking();
        });
        deps_.hotkeys->bind({{hotkeyId, QStringLiteral("Hold to talk"), hotkeyTrigger}});
    }
    deps_.monitors->addLocal(mask, [self](const platform::InputEvent& e) {
        if (self)
            self->hotkeyEvent(e.flags);
        return false;
    });
}

QString VoiceAgent::hotkeyLabel() const
{
    // The desktop's keys are shown once the shortcut is bound and names some; until then, or when
    // it names none, the label of the chosen hotkey stands in.
    if (hotkeyWatched_ && deps_.hotkeys && deps_.hotkeys->state() == platform::Hotkeys::State::bound)
        if (const QString keys = deps_.hotkeys->trigger(hotkeyId); !keys.isEmpty())
            return keys;
    return hotkey_.label;
}

void VoiceAgent::hotkeyEvent(quint64 flags)
{
    if (!enabled_)
        return;
    const bool down = hotkey_.heldIn(flags);
    // Each modifier change cancels the start not yet due. Keys let go after 100 ms so never start
    // listening, and another modifier pressed at 200 ms with the hold still down starts the 250 ms
    // again.
    deps_.scheduler->cancel(pendingStart_);
    pendingStart_ = 0;
    if (!down) {
        if (held_) {
            held_ = false;
            // startTalking() may have refused, for instance while an answer was awaited. The hold
            // then ends without touching the phase of that question.
            if (phase_ == Phase::listening)
                stopTalking();
        }
        return;
    }
    if (held_)
        return;
    pendingStart_ = deps_.scheduler->after(holdMs, [this] {
        pendingStart_ = 0;
        held_ = true;
        startTalking();
    });
}

void VoiceAgent::startTalking()
{
    if (deps_.featureOn && !deps_.featureOn())
        return;
    // A question being heard or waiting for its answer is not interrupted; idle and speaking are
    // the phases from which listening can begin.
    if (phase_ == Phase::listening || phase_ == Phase::thinking)
        return;
    Voice* v = voice();
    if (!v)
        return;
    // Talking over an answer that is still coming: the rest of it is dropped as it arrives.
    if (phase_ == Phase::speaking && answer_ && !answerEnded_)
        talkedOver_.insert(*answer_);
    // The watch belongs to the answer now being cut off. It is cancelled before the speech stops
    // and the phase changes, so it has no part in the new question.
    deps_.scheduler->cancel(doneTask_);
    doneTask_ = 0;
    v->stop();
    heard_.clear();
    setPhase(Phase::listening);
    v->startListening();
    deps_.log(QStringLiteral("voice agent: listening"));
}

void VoiceAgent::stopTalking()
{
    if (phase_ != Phase::listening)
        return;
    Voice* v = voice();
    if (!v)
        return;
    // A dictation that ended by itself (a microphone that failed) has nothing to deliver.
    if (!v->listening()) {
        setPhase(Phase::idle);
        deps_.log(QStringLiteral("voice agent: heard nothing"));
        return;
    }
    // Each stop takes its own number. If a second stop makes it 2, the completion that captured 1
    // no longer matches and its words are dropped.
    const quint64 dictation = ++dictation_;
    QPointer<VoiceAgent> self(this);
    v->finishListening([self, dictation](const QString& text) {
        // A conversation forgotten or switched off meanwhile does not get this question.
        if (!self || self->dictation_ != dictation || self->phase_ != Phase::listening)
            return;
        if (text.isEmpty()) {
            self->setPhase(Phase::idle);
            self->deps_.log(QStringLiteral("voice agent: heard nothing"));
            return;
        }
        self->heard_ = text;
        self->ask(text);
    });
}

void VoiceAgent::ask(const QString& text)
{
    if (deps_.refreshLocation)
        deps_.refreshLocation();
    said_.clear();
    setPhase(Phase::thinking);
    Voice* v = voice();
    const QString language = v ? v->languageOf(text) : Voice::languageOf(text, QStringLiteral("en"));
    // The log gets the number of words and the language, not the words. Words are split at spaces,
    // so a sentence written without spaces counts as one.
    deps_.log(QStringLiteral("voice agent: asking (%1 words, %2)")
                  .arg(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
                  .arg(language));
    // An open session is reused, which keeps the conversation in one process. A dead one is
    // dropped first, and the new one resumes by sessionID_, which dropSession() leaves in place.
    if (!session_ || !session_->alive()) {
        dropSession();
        LiveSession::Options o;
        o.kind = QStringLiteral("voice");
        o.prompt = deps_.prompt(style_);
        o.model = nonEmpty(modelSetting.stored(*deps_.defaults)).value_or(defaultModel);
        o.effort = nonEmpty(effortSetting.stored(*deps_.defaults)).value_or(defaultEffort);
        o.resume = sessionID_;
        o.fillers = true;
        // Links whose sessions have ended report nothing more.
        std::erase_if(links_, [](const std::unique_ptr<Link>& l) { return !l->session || !l->session->alive(); });
        // Numbers start at 1 and are not reused, and 0 stands for no session. Reports of a closed
        // session thus cannot pass for those of its successor.
        generation_ = nextGeneration_++;
        auto link = std::make_unique<Link>(*this, generation_);
        // The link is both delegate and guard. It keeps the session as well, so that a later
        // question can tell from alive() whether the link may be removed.
        session_ = deps_.openSession(o, link.get(), link.get());
        link->session = session_;
        links_.push_back(std::move(link));
    }
    // The question is tied to its session before the text is sent, because spoke() and finished()
    // accept reports by this number. The answer's turn is unknown until its first piece or its end
    // arrives.
    question_ = generation_;
    answer_.reset();
    answerEnded_ = false;
    session_->send(text, language, v ? v->recognizerLabel() : QStringLiteral("Apple"));
    touchIdle();
}

// The test against 0 matters after newConversation() or hide(), which set question_ to 0 to say
// that no session's answer is wanted.
bool VoiceAgent::carried(quint64 generation) const { return generation != 0 && generation == question_; }

void VoiceAgent::spoke(quint64 generation, const QString& sentence, const QString& turn)
{
    // Three kinds of piece are dropped: those from a session without the current question, those
    // of an answer talked over, and those arriving after their turn was reported ended.
    if (!carried(generation) || talkedOver_.contains(turn) || ended_.contains(turn))
        return;
    Voice* v = voice();
    // The first accepted piece names the turn that answers the question and opens the speech under
    // its id; later pieces are appended to it. The speech has to be begun before appendSpeech() is
    // called.
    if (phase_ == Phase::thinking) {
        answer_ = turn;
        setPhase(Phase::speaking);
        if (v)
            v->beginSpeaking(speechID(turn));
    }
    setSaid(said_.isEmpty() ? sentence : said_ + QLatin1Char(' ') + sentence);
    if (v)
        v->appendSpeech(sentence);
}

void VoiceAgent::finished(quint64 generation, const QString& turn, const std::optional<QString>& sessionID, bool ok)
{
    // A voice turn is read as it is heard, whichever session ends it.
    if (deps_.markSeen && !turn.isEmpty())
        deps_.markSeen(turn);
    // What a session of a forgotten conversation, or an earlier session, still reports
    // neither names the conversation nor ends the question.
    if (!carried(generation) && generation != generation_)
        return;
    // A report without an id keeps the one known before, so a failed turn does not lose the
    // conversation for the next resume.
    if (sessionID)
        sessionID_ = sessionID;
    if (!carried(generation))
        return;
    touchIdle();
    // Suppose turn A is talked over and question B is sent on the same session. A's end lands
    // here, is noted in ended_ and returns, so B stays in thinking until its own answer comes.
    if (ended_.contains(turn) || talkedOver_.remove(turn)) {
        endedTurn(turn);
        // Not this question's answer, unless the session that carries the question has ended
        // with it: then no answer is coming.
        const bool gone = generation != generation_ || !session_ || !session_->alive();
        // Going on from here takes all three: a failed turn, a session that is gone and a question
        // still waiting. The code below then ends the wait with the failure text instead of
        // leaving it in thinking.
        if (ok || !gone || phase_ != Phase::thinking)
            return;
    }
    endedTurn(turn);
    answer_ = turn;
    answerEnded_ = true;
    // The turn ended without a spoken piece. A failure shows its text but does not speak it; a
    // success without text clears what is shown.
    if (phase_ == Phase::thinking) {
        setSaid(ok ? QString() : failedAnswer);
        setPhase(Phase::idle);
    } else if (phase_ == Phase::speaking) {
        // No more text will come, but the voice may still be reading what it has. The phase
        // therefore stays at speaking, and watchSpeech() decides when it ends.
        if (Voice* v = voice())
            v->endSpeaking();
        watchSpeech(turn);
    }
}

void VoiceAgent::endedTurn(const QString& turn)
{
    // A turn that ends twice moves to the newest place instead of filling two. With sixteen kept,
    // a seventeenth different turn pushes out the oldest.
    ended_.removeAll(turn);
    ended_.append(turn);
    while (ended_.size() > endedKept)
        ended_.removeFirst();
}

void VoiceAgent::watchSpeech(const QString& turn)
{
    deps_.scheduler->cancel(doneTask_);
    doneTask_ = deps_.scheduler->every(speechPollMs, [this, turn] {
        Voice* v = voice();
        // The check runs every 300 ms and waits while the voice still speaks under this turn's id.
        // Speech that ended, was replaced or has no voice object any more ends the wait.
        if (phase_ == Phase::speaking && answer_ == turn && v && v->speakingID() == speechID(turn))
            return;
        deps_.scheduler->cancel(doneTask_);
        doneTask_ = 0;
        // Only the answer this watch was for ends the speaking; a later one has its own.
        if (phase_ == Phase::speaking && answer_ == turn)
            setPhase(Phase::idle);
    });
}

void VoiceAgent::touchIdle()
{
    // Called when a question is sent and when its turn ends, so the 600000 ms, ten minutes, count
    // from the later of the two.
    deps_.scheduler->cancel(idleTask_);
    idleTask_ = deps_.scheduler->after(idleMs, [this] {
        idleTask_ = 0;
        if (!session_)
            return;
        deps_.log(QStringLiteral("voice agent: session closed after %1 quiet minutes").arg(idleMs / 60000));
        dropSession();
    });
}

void VoiceAgent::dropSession()
{
    // Closing does not clear question_ or sessionID_. An answer under way when the style or model
    // changes is still accepted from the old session, and the next question resumes the
    // conversation.
    if (session_)
        session_->close();
    session_.reset();
    generation_ = 0;
}

void VoiceAgent::newConversation()
{
    if (Voice* v = voice())
        v->stop();
    dropSession();
    // Without the id the next session has nothing to resume. With question_ at 0 as well, a late
    // report from the closed session is turned away in finished() before it can put the id back.
    sessionID_.reset();
    question_ = 0;
    talkedOver_.clear();
    heard_.clear();
    said_.clear();
    setPhase(Phase::idle);
    // setPhase() is silent when the phase was idle already, yet the heard and said texts were
    // cleared, so the change is announced here in any case.
    emit changed();
    deps_.log(QStringLiteral("voice agent: new conversation"));
}

// The conversation's id is kept, unlike in newConversation(): when the agent is switched on again,
// the next question resumes where it stopped.
void VoiceAgent::hide()
{
    if (Voice* v = voice())
        v->stop();
    dropSession();
    // Switched off: nothing more of the question under way is spoken.
    question_ = 0;
    setPhase(Phase::idle);
}

void VoiceAgent::toolsChanged() { dropSession(); }
bool VoiceAgent::hasLiveSession() const { return session_ != nullptr; }
void VoiceAgent::closeLiveSession() { dropSession(); }

void VoiceAgent::setEnabled(bool on)
{
    // The setting is written before the comparison, so a choice equal to the current value is
    // still stored explicitly.
    enabledSetting.set(*deps_.defaults, on);
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (!on)
        hide();
    emit changed();
}

void VoiceAgent::setHotkey(const QString& id)
{
    hotkey_ = Hotkey::stored(id);
    // What is stored is the id of the hotkey that came out of the lookup, not the text passed in,
    // so the setting and hotkey_ agree.
    hotkeySetting.set(*deps_.defaults, hotkey_.id);
    held_ = false;
    emit changed();
}

void VoiceAgent::setStyle(Style style)
{
    styleSetting.set(*deps_.defaults, rawValue(style));
    style_ = style;
    // The style is part of the prompt, which a session receives when it is opened. The running one
    // is closed so that the next question opens one with the new prompt.
    dropSession();
    emit changed();
}

QString VoiceAgent::model() const { return modelSetting.get(*deps_.defaults); }

void VoiceAgent::setModel(const QString& id)
{
    modelSetting.set(*deps_.defaults, id);
    // The model too is handed over when a session is opened, so the change takes effect with the
    // next question. An empty id makes ask() use the spoken default.
    dropSession();
    emit changed();
}

QString VoiceAgent::dictating() const
{
    const Voice* v = voice();
    return v && v->listening() ? v->heard() : QString();
}

void VoiceAgent::setPhase(Phase phase)
{
    // Setting the same phase again sends no signal, so code that changes other visible state has
    // to emit changed() itself, as setSaid() does.
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit changed();
}

void VoiceAgent::setSaid(const QString& text)
{
    said_ = text;
    emit changed();
}
