// The call's turns: the caller's clip heard by the recogniser, one warm live engine session
// asked one turn at a time with its note, each answer sentence rendered into WAV clips in the
// order it came, the turn closed (with a spoken apology when it failed), the assistant's
// end-of-call mark, talking over an answer, the "Mm-hm." clip and the turn's timing line.
#include "base/foundation/clock.h"
#include "base/foundation/plain_text.h"
#include "base/phone/phone_talk.h"
#include "base/phone/phone_talk_relay.h"
#include "base/speech/voice.h"
#include "base/speech/whisper.h"
#include "base/speech/whisper_model.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

namespace {

// Sent again with each turn as the start of its note, whereas sessionPrompt is given once, when a
// session starts.
const QString preamble = QStringLiteral(
    "The user is talking to you live from their phone; your reply is spoken back to them. Write for the ear: plain "
    "spoken sentences, no lists, tables, links, markdown or headings. Numbers as words the way you'd say them: \"half "
    "a mile to a mile\", \"about eight hundred dollars\", \"two thirty in the afternoon\", \"ninety five percent\". No "
    "digits, symbols, abbreviations or URLs. Say \"for example\" not \"e.g.\", \"Saint\" not \"St.\", \"and\" not "
    "\"&\". Round numbers unless exactness matters. Keep it short: two or three sentences, then stop. When the full "
    "answer is long (a poem, a story, a list, steps), give the gist and offer the rest (\"Want me to read the whole "
    "poem?\"); read something long in full only when they clearly ask for all of it.");
const QString backchannelNote
    = QStringLiteral(" They paused mid-thought and you already said \"Mm-hm\" out loud: if they're still going, say "
                     "nothing more and wait; don't say Mm-hm again.");
// spoke compares these with text already lowercased and stripped of outer punctuation, so a new
// entry must be written in that form: "Mm-hm." arrives here as "mm-hm".
const QStringList repeats{QStringLiteral("mm-hm"),  QStringLiteral("mm hm"),  QStringLiteral("mhm"),
                          QStringLiteral("mm-hmm"), QStringLiteral("uh-huh"), QStringLiteral("go on"),
                          QStringLiteral("right")};
const QString defaultWhisper = QStringLiteral("openai_whisper-large-v3_turbo");

// Strips spaces and punctuation from the two ends only, so "Uh-huh!" becomes "Uh-huh" with its
// hyphen kept. Text of nothing but punctuation becomes empty.
QString trimPunctuation(const QString& text)
{
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a].isSpace() || text[a].isPunct()))
        ++a;
    while (b > a && (text[b - 1].isSpace() || text[b - 1].isPunct()))
        --b;
    return text.mid(a, b - a);
}

QString clipName() { return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav"); }

} // namespace

// "Marlo" stands here as a placeholder that warm replaces with the current name. The end-of-call
// mark asked for in this text is what spoke looks for, so the two have to agree.
QString PhoneTalk::sessionPrompt()
{
    const QString gap(9, QLatin1Char(' '));
    return QStringLiteral(
               "You're talking with the user live, by voice, from their phone: they speak, Whisper on their computer "
               "hears "
               "it, and your reply is spoken back in Marlo's voice, sentence by sentence as you write. Keep it "
               "conversational and short, a few sentences, like a phone call; more only when they ask. You never "
               "hear the audio, only the words, and Whisper can mishear: if something sounds odd, ask. If their "
               "words stop mid-thought, they're still talking: say only \"Mm-hm.\" or \"Go on.\" and wait.\n")
           + QStringLiteral("When they say goodbye or clearly mean to end the call (\"bye\", \"talk later\", \"that's "
                            "all, thanks\"),")
           + gap
           + QStringLiteral("say a short goodbye and end your reply with [[END_CALL]] (it isn't spoken; the call hangs "
                            "up after")
           + gap
           + QStringLiteral(
               "your goodbye). Never when they ask a question, are mid-thought, or you're in the middle of "
               "something")
           + gap + QStringLiteral("for them; if unsure, ask \"Anything else?\" instead.");
}

// A choice of "whisper:" plus an id is cut after its 8-character prefix; any other choice stands
// for defaultWhisper. An id the catalogue doesn't hold is shown as plain "Whisper". Words
// recognised on the phone ignore the choice altogether.
QString PhoneTalk::recognizerText(const QString& choice, bool onPhone)
{
    if (onPhone)
        return QStringLiteral("Phone · Apple Speech (iPhone)");
    const QString id = choice.startsWith(QLatin1String("whisper:")) ? choice.mid(8) : defaultWhisper;
    QString label = QStringLiteral("Whisper");
    for (const WhisperModel& m : WhisperModel::all())
        if (m.id == id) {
            label = m.label;
            break;
        }
    return QStringLiteral("Phone · ") + label;
}

// Gives a short reason only when is_error is true and result is a non-empty string; malformed JSON
// reads as no failure. The text is cut at the first middle dot or line break and held to 160
// characters: "Limit reached · try later" becomes "Limit reached".
std::optional<QString> PhoneTalk::failure(const QByteArray& metaJson)
{
    const QJsonObject o = QJsonDocument::fromJson(metaJson).object();
    const QJsonValue error = o.value(QLatin1String("is_error")), result = o.value(QLatin1String("result"));
    if (!error.isBool() || !error.toBool() || !result.isString() || result.toString().isEmpty())
        return std::nullopt;
    QString text = result.toString();
    for (const QChar stop : {QChar(u'·'), QChar(u'\n')})
        if (const qsizetype at = text.indexOf(stop); at >= 0)
            text = text.left(at);
    text = foundation::trimBlanks(text).left(160);
    return text;
}

QString PhoneTalk::timingLine(const Turn& t)
{
    const auto g = [&](const char* a, const char* b) {
        const auto v = t.gap(QString::fromLatin1(a), QString::fromLatin1(b));
        return v ? QString::asprintf("%.2f s", *v) : QStringLiteral("?");
    };
    return QStringLiteral("phone timing: ") + (t.heardBy.isEmpty() ? QStringLiteral("Whisper") : t.heardBy) + u' '
           + g("received", "heard") + QStringLiteral(" · Claude's first sentence ") + g("heard", "text")
           + QStringLiteral(" · voice ") + g("text", "voiced") + QStringLiteral(" · page fetched ")
           + g("voiced", "played") + QStringLiteral(" · total ") + g("received", "played");
}

void PhoneTalk::logTiming(const QString& turn)
{
    const auto it = turns_.constFind(turn);
    if (it != turns_.constEnd() && it->t.contains(QStringLiteral("received")))
        deps_.log(timingLine(*it));
}

// ---- the session ----

void PhoneTalk::warm(const std::optional<QString>& model, bool whisper)
{
    if (!backchannel_)
        makeBackchannel();
    // The first that is set wins: the model asked for, the one last warmed, the phone's, the
    // voice's, the default. Because the last warmed comes before the settings, a warm without a
    // model keeps the call on the model it already uses.
    const QString chosen = model                                   ? *model
                           : warmModel_                            ? *warmModel_
                           : deps_.model(ModelCatalogue::phoneUse) ? *deps_.model(ModelCatalogue::phoneUse)
                           : deps_.model(ModelCatalogue::voiceUse) ? *deps_.model(ModelCatalogue::voiceUse)
                                                                   : defaultModel;
    // A live session on the chosen model is kept as it is, so calling warm repeatedly is cheap. A
    // dead one, or one on another model, is closed and replaced.
    if (!(session_ && session_->alive() && session_->modelName() == chosen)) {
        if (session_)
            session_->close();
        // Reports carry the number their relay was made with. Raising it makes spoke and finished
        // drop whatever an earlier session still sends.
        relay_ = std::make_unique<Relay>(*this, ++generation_);
        LiveSession::Options o;
        o.kind = QStringLiteral("phone");
        o.prompt = sessionPrompt().replace(QStringLiteral("Marlo"), deps_.marloName());
        o.model = chosen;
        o.effort = deps_.effort(ModelCatalogue::phoneUse);
        if (!o.effort)
            o.effort = deps_.effort(ModelCatalogue::voiceUse);
        if (!o.effort)
            o.effort = defaultEffort;
        // The id last reported to finished lets the new session carry on the same conversation
        // after an interruption or a change of model.
        o.resume = sessionID_;
        session_ = LiveSession::start(o, relay_.get(), relay_.get(), deps_.live);
    }
    warmModel_ = chosen;
    if (whisper) {
        const Voice* v = voice();
        const std::optional<QString> chosenWhisper = v ? v->whisperModel() : std::nullopt;
        deps_.whisper->prepare(chosenWhisper.value_or(WhisperModel::local()));
    }
}

// The session is closed and released before the relay, because it was started with a pointer to
// that relay as its delegate.
void PhoneTalk::dropSession()
{
    if (session_)
        session_->close();
    session_.reset();
    relay_.reset();
}

void PhoneTalk::ask(const QString& text, const QString& turn, const std::optional<QString>& model, bool phrase,
                    const std::optional<QString>& language, bool onPhone)
{
    current_ = turn;
    latest_ = turn;
    deps_.refreshLocation();
    // An empty model in the request counts as none. If neither setting names one either, warm gets
    // nullopt and falls back on its own order.
    std::optional<QString> wanted = model && !model->isEmpty() ? model : deps_.model(QStringLiteral("phone"));
    if (!wanted)
        wanted = deps_.model(QStringLiteral("voice"));
    warm(wanted, false);
    if (session_)
        session_->setFirstPhrase(phrase);
    const Voice* v = voice();
    const QString lang
        = language ? *language : (v ? v->languageOf(text) : Voice::languageOf(text, QStringLiteral("en")));
    QString note = preamble;
    if (cutOff_)
        note += QLatin1Char(' ') + *cutOff_;
    if (greeted_)
        note += QStringLiteral(" You opened this call by saying: \"") + *greeted_ + QLatin1Char('"');
    if (const auto w = whereNote())
        note += QLatin1Char(' ') + *w;
    if (backchanneled_.contains(turn))
        note += backchannelNote;
    // Both notes serve one turn only; left in place, they would tell the engine about an old
    // interruption or greeting again with the next question.
    cutOff_.reset();
    greeted_.reset();
    if (session_)
        session_->send(text, lang, recognizerText(deps_.recognizerChoice(), onPhone), note);
    deps_.log(QStringLiteral("phone: asking (%1 words, %2, %3)")
                  .arg(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
                  .arg(lang, onPhone ? QStringLiteral("text") : QStringLiteral("whisper")));
}

// Stops the running answer, records for the next ask how much of it was heard, and has a new
// session ready. The cut-off note is made first, while the turn still shows whether it was
// finished.
void PhoneTalk::interrupt()
{
    if (latest_ && turns_.contains(*latest_)) {
        const Turn& t = turns_[*latest_];
        // A finished answer whose sentences were all fetched was not cut off, so no note is made.
        // With 3 sentences and played at 1, the note quotes the first sentence only.
        if (!t.done || t.played < t.sentences.size()) {
            const QString heard = QStringList(t.sentences.mid(0, t.played)).join(QLatin1Char(' '));
            trace(QStringLiteral("mac   interrupt   after %1 of %2 sentences sent")
                      .arg(t.played)
                      .arg(t.sentences.size()));
            cutOff_ = heard.isEmpty()
                          ? QStringLiteral("The user cut off your last reply before hearing any of it. Nothing after "
                                           "that reached them, so don't assume they know it; answer what they say now.")
                          : QStringLiteral("The user cut off your last reply. They heard only this much: \"") + heard
                                + QStringLiteral("\" Nothing after that reached them, so don't assume they know it; "
                                                 "answer what they say now.");
        }
    }
    dropSession();
    if (current_) {
        // Marking the turn done releases a poll that is waiting on it; with the session gone, no
        // finished report will do so.
        if (auto it = turns_.find(*current_); it != turns_.end())
            it->done = true;
        current_.reset();
    }
    // Warming right away means the next words don't have to wait for a session to start.
    warm(std::nullopt, true);
}

void PhoneTalk::startCall()
{
    traceSince_ = stamp();
    trace(QStringLiteral("mac   call started (Pippet)"));
    warm(std::nullopt, true);
}

void PhoneTalk::endCall()
{
    if (current_)
        interrupt();
    forgetWhere(900'000);
    if (releaseAwake())
        deps_.log(QStringLiteral("phone: call idle, this computer may sleep"));
    // Utterances of the call that never got their turn go with it.
    pieces_.removeIf([](const auto& it) { return it.value().pending == 0; });
    trace(QStringLiteral("mac   call ended (Pippet)"));
}

// ---- hearing ----

void PhoneTalk::transcribe(const QByteArray& body, const std::optional<QString>& model,
                           const std::optional<QString>& language, std::function<void(const QString&)> done)
{
    // Clips are heard one at a time in the order they came. While transcribing_ is set a new job
    // only joins the line, and the callback of the running one picks it up.
    whisperLine_.push_back({body, model, language, std::move(done)});
    if (!transcribing_)
        runNextTranscription();
}

void PhoneTalk::runNextTranscription()
{
    if (whisperLine_.empty()) {
        transcribing_ = false;
        return;
    }
    transcribing_ = true;
    Job job = std::move(whisperLine_.front());
    whisperLine_.pop_front();
    QPointer<PhoneTalk> self(this);
    // done runs while transcribing_ is still true, so a callback that asks for another clip, as a
    // joined turn does, only adds to the line instead of starting a second transcription
    // alongside. The next job starts after it returns.
    auto next = [self, done = std::move(job.done)](const QString& text) {
        if (!self)
            return;
        done(text.trimmed());
        self->runNextTranscription();
    };
    // The caller's audio is decoded in memory: it never lies in a folder others can read.
    const QVector<float> samples = job.body.size() <= audioLimit ? Whisper::samplesOf(job.body) : QVector<float>();
    // A clip that is too short, or over the limit and so left undecoded, counts as silence. The
    // empty result goes through the scheduler rather than a direct call, so a run of such clips
    // doesn't nest one call inside another.
    if (samples.size() < shortestClip) {
        deps_.scheduler->after(0, [next] { next(QString()); });
        return;
    }
    QString id;
    // The hint may be part of an id, and the first model in the catalogue that contains it wins:
    // "turbo" fits an id such as "openai_whisper-large-v3_turbo".
    if (job.model && !job.model->isEmpty())
        for (const WhisperModel& m : WhisperModel::all())
            if (m.id.contains(*job.model)) {
                id = m.id;
                break;
            }
    if (id.isEmpty()) {
        const Voice* v = voice();
        // Without a Whisper model chosen for dictation, the recogniser this machine has hears.
        id = (v ? v->whisperModel() : std::nullopt).value_or(WhisperModel::local());
    }
    // heardTurn copies this into the turn when the result arrives. With one job running at a time,
    // it still names the recogniser of that clip.
    heardBy_ = QStringLiteral("Whisper");
    for (const WhisperModel& m : WhisperModel::all())
        if (m.id == id)
            heardBy_ = m.label;
    deps_.whisper->transcribe(samples, id, job.language, true, next);
}

// ---- the answer ----

void PhoneTalk::spoke(quint64 generation, const QString& piece)
{
    // Drops sentences from a replaced session and any that come when no turn is being answered,
    // such as after an interruption.
    if (generation != generation_ || !current_)
        return;
    QString sentence = piece;
    const QString turn = *current_;
    if (sentence.contains(endMark)) {
        sentence = foundation::trimBlanks(sentence.remove(endMark));
        const QString heard = turns_.value(turn).heard.trimmed();
        // A caller whose words end in a question mark is still expecting an answer, so the mark is
        // ignored; the sentence it came with is spoken all the same. Otherwise the turn is only
        // flagged, and pollAnswer passes that on once the turn is done.
        if (heard.endsWith(QLatin1Char('?'))) {
            trace(QStringLiteral("mac   end of call ignored (they asked a question)"));
        } else {
            if (auto it = turns_.find(turn); it != turns_.end())
                it->end = true;
            trace(QStringLiteral("mac   ") + deps_.marloName() + QStringLiteral(" ends the call after this reply"));
            deps_.log(QStringLiteral("phone: ") + deps_.marloName() + QStringLiteral(" hangs up after saying goodbye"));
        }
        if (sentence.isEmpty())
            return;
    }
    const QString normal = trimPunctuation(sentence).toLower();
    if (normal == QLatin1String("no response requested")) {
        trace(QStringLiteral("mac   dropped     \"") + sentence + QStringLiteral("\" (not spoken)"));
        return;
    }
    if (backchanneled_.contains(turn) && repeats.contains(normal)) {
        trace(QStringLiteral("mac   dropped     \"") + sentence + QStringLiteral("\" (said already)"));
        return;
    }
    // Marked after the dropped sentences have returned, so the timing counts from a sentence that
    // will be spoken.
    if (auto it = turns_.find(turn); it != turns_.end())
        it->mark(QStringLiteral("text"), now());
    trace(QStringLiteral("mac   claude said : ") + sentence);
    queueRender(sentence, turn);
}

void PhoneTalk::queueRender(const QString& sentence, const QString& turn)
{
    renders_.push_back({sentence, turn});
    ++rendersQueued_;
    if (!rendering_)
        runNextRender();
}

// Renders one sentence at a time, so clips join their turn in the order the engine wrote them even
// when a short sentence would render faster than the one before it.
void PhoneTalk::runNextRender()
{
    if (renders_.empty()) {
        rendering_ = false;
        return;
    }
    rendering_ = true;
    const Render job = renders_.front();
    renders_.pop_front();
    QPointer<PhoneTalk> self(this);
    auto rendered = [self, job](const QStringList& files) {
        if (!self)
            return;
        auto it = self->turns_.find(job.turn);
        if (it == self->turns_.end()) {
            // The turn was pruned while its sentence rendered: nobody will fetch these.
            for (const QString& f : files)
                QFile::remove(f);
        } else {
            it->mark(QStringLiteral("voiced"), self->now());
            // Without a clip the sentence still joins the turn with an empty clip name, so the
            // client can show what couldn't be spoken.
            if (files.isEmpty()) {
                it->append(job.sentence, QString());
                self->trace(QStringLiteral("mac   no voice for: ") + job.sentence);
            }
            for (qsizetype i = 0; i < files.size(); ++i) {
                const QString name = clipName();
                self->addClip(name, files[i], true);
                it->append(i == 0 ? job.sentence : QString(), name);
            }
        }
        // Counted for a pruned turn as well; otherwise the waiters in afterRenders would wait for
        // a render that never counts.
        ++self->rendersDone_;
        // The list is swapped out first, so a waiter that calls afterRenders again adds to a fresh
        // list and not to the one being walked. A waiter set at 3 is put back when the second
        // render ends and runs after the third.
        const auto waiters = std::exchange(self->renderWaiters_, {});
        for (const auto& [upTo, fn] : waiters)
            if (self->rendersDone_ >= upTo)
                fn();
            else
                self->renderWaiters_.append({upTo, fn});
        self->runNextRender();
    };
    if (Voice* v = voice())
        v->render(job.sentence, this, rendered);
    else
        deps_.scheduler->after(0, [rendered] { rendered({}); });
}

// Runs fn once the renders queued so far are over, at once if none is outstanding. Sentences
// queued later don't hold it up, because the count is fixed here.
void PhoneTalk::afterRenders(std::function<void()> fn)
{
    if (rendersDone_ >= rendersQueued_)
        fn();
    else
        renderWaiters_.append({rendersQueued_, std::move(fn)});
}

void PhoneTalk::addClip(const QString& name, const QString& file, bool timed)
{
    files_.insert(name, file);
    if (!timed)
        return;
    QPointer<PhoneTalk> self(this);
    // The timer takes its own entry out first, so removeClip finds none and doesn't try to cancel
    // the timer that is just running.
    clipTimers_.insert(name, deps_.scheduler->after(clipMs, [self, name] {
        if (self) {
            self->clipTimers_.remove(name);
            self->removeClip(name);
        }
    }));
}

// Deletes the file, its entry and its timer together. A name already removed is passed over, so
// the timer and prune may both come to the same clip.
void PhoneTalk::removeClip(const QString& name)
{
    const auto path = clipFile(name);
    if (!path)
        return;
    QFile::remove(*path);
    files_.remove(name);
    if (const auto t = clipTimers_.take(name))
        deps_.scheduler->cancel(t);
}

void PhoneTalk::finished(quint64 generation, const QString& run, const std::optional<QString>& sessionID, bool ok)
{
    if (generation != generation_)
        return;
    if (sessionID)
        sessionID_ = sessionID;
    trace(QStringLiteral("mac   claude done ") + (ok ? QString() : QStringLiteral("(failed)")));
    // The session id above is kept even when no turn is current, because the next session resumes
    // from it.
    if (!current_)
        return;
    const QString turn = *current_;
    current_.reset();
    const std::optional<QString> why = deps_.settleRun(run, !ok);
    QPointer<PhoneTalk> self(this);
    // The engine is done before its last sentences are rendered. Marking the turn done at this
    // point would let a poll report the end without the remaining clips, so that waits for the
    // renders queued up to now.
    afterRenders([self, turn, ok, why] {
        if (!self)
            return;
        auto it = self->turns_.find(turn);
        if (it == self->turns_.end())
            return;
        // A failed turn that already has sentences simply ends; the apology is for one with
        // nothing to say.
        if (ok || !it->sentences.isEmpty()) {
            it->done = true;
            return;
        }
        const QString text = QStringLiteral("Sorry, that didn't work")
                             + (why ? QStringLiteral(". Claude said: ") + *why : QStringLiteral("."));
        self->trace(QStringLiteral("mac   failed: ") + text);
        auto apologised = [self, turn, text](const QStringList& files) {
            if (!self)
                return;
            auto t = self->turns_.find(turn);
            // The apology uses one clip; further files are deleted here because no entry in files_
            // would ever lead to them.
            for (qsizetype i = 1; i < files.size(); ++i)
                QFile::remove(files[i]);
            if (t == self->turns_.end()) {
                if (!files.isEmpty())
                    QFile::remove(files.first());
                return;
            }
            QString name;
            if (!files.isEmpty()) {
                name = clipName();
                self->addClip(name, files.first(), true);
            }
            t->append(text, name);
            t->done = true;
        };
        if (Voice* v = self->voice())
            v->render(text, self, apologised);
        else
            apologised({});
    });
    // Keeps the turn that just ended, whose clips are still to be fetched, and the latest one,
    // which heardTurn and interrupt look back to.
    if (turns_.size() >= pruneAt)
        prune(turn, latest_);
}

void PhoneTalk::prune(const QString& keepA, const std::optional<QString>& keepB)
{
    // Collected in full before anything is deleted, because turns can share a clip: the "Mm-hm."
    // may sit in a turn being pruned and in one being kept, and later turns use it again.
    QSet<QString> inUse;
    if (backchannel_)
        inUse.insert(*backchannel_);
    for (const QString& id : std::as_const(turnOrder_)) {
        if (id == keepA || id == keepB)
            for (const QString& a : turns_.value(id).audio)
                inUse.insert(a);
    }
    QStringList kept;
    for (const QString& id : std::as_const(turnOrder_)) {
        if (id == keepA || id == keepB) {
            kept << id;
            continue;
        }
        // A pruned turn's clips can never be fetched again: they go with it.
        for (const QString& a : turns_.value(id).audio)
            if (!a.isEmpty() && !inUse.contains(a))
                removeClip(a);
        turns_.remove(id);
        backchanneled_.remove(id);
    }
    turnOrder_ = kept;
}

void PhoneTalk::makeBackchannel()
{
    Voice* v = voice();
    // backchannel_ stays unset without a voice or when rendering gives no file, so the next warm
    // tries again.
    if (!v)
        return;
    QPointer<PhoneTalk> self(this);
    v->render(QStringLiteral("Mm-hm."), this, [self](const QStringList& files) {
        if (!self) {
            for (const QString& f : files)
                QFile::remove(f);
            return;
        }
        for (qsizetype i = 1; i < files.size(); ++i)
            QFile::remove(files[i]);
        if (files.isEmpty())
            return;
        // Two warms may both render it: one clip is enough.
        if (self->backchannel_) {
            QFile::remove(files.first());
            return;
        }
        const QString name = QStringLiteral("backchannel-") + clipName();
        // Added without a timer, unlike the clips of an answer, because this one is used again for
        // later turns.
        self->addClip(name, files.first(), false);
        self->backchannel_ = name;
    });
}
