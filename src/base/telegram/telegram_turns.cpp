/*
 * Carries the assistant's Telegram conversation, one turn after another. next takes a message from
 * the inbox and gives it to a live session, finished collects the result when that session reports
 * back, and answer sends it and calls next for the following message. The session outlives single
 * turns and is closed after an idle time or on request; its id is kept in the Telegram file so a
 * later session can resume the conversation. Generation numbers tie each report to the session
 * that made it, and photo files are deleted once their time is up and no turn needs them.
 */
#include "base/telegram/telegram_turns.h"

#include "base/agents/agent_store.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/phone/phone_talk.h"
#include "base/telegram/message_sender.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_plain_text.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

namespace {

TelegramTurns* sharedTurns = nullptr;

// A turn id names a run folder of the assistant: one path component, never a way out of it.
bool plainRunID(const QString& id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(QLatin1Char('/'))
           && !id.contains(QChar(0));
}

// The assistant's folder name, and the one part of a folder name the missions paragraph drops.
const QString assistantAgent = QStringLiteral("chat");
const QString missionPrefix = QStringLiteral("mission-");

} // namespace

// Sent with each turn rather than in the session's prompt, because one session can receive typed
// and spoken messages in turn.
const QString TelegramTurns::typedNote = QStringLiteral(
    "The user typed this in Telegram. Reply in plain text: short paragraphs, no markdown headings, tables or bold "
    "(Telegram shows them raw); simple dashes for lists are fine.");

const QString TelegramTurns::spokenNote = QStringLiteral(
    "The user sent this as a Telegram voice note, and your reply will be read aloud to them as a voice note (and "
    "shown as text). Write for the ear: plain spoken sentences, no lists, tables, links, markdown or headings. Numbers "
    "as words the way you'd say them: \"half a mile to a mile\", \"about eight hundred dollars\", \"two thirty in the "
    "afternoon\", \"ninety five percent\". No digits, symbols, abbreviations or URLs. Say \"for example\" not "
    "\"e.g.\", \"Saint\" not \"St.\", \"and\" not \"&\". Round numbers unless exactness matters. Keep it short: two or "
    "three sentences, then stop. When the full answer is long (a poem, a story, a list, steps), give the gist and "
    "offer the rest (\"Want me to read the whole poem?\"); read something long in full only when they clearly ask for "
    "all of it.");

// The delegate of one session, so a session closed under a turn is told apart from a later one.
class TelegramTurns::Link final : public QObject, public LiveSessionDelegate {
public:
    Link(TelegramTurns& turns, quint64 generation) : turns_(turns), generation_(generation) {}
    // Partial speech is ignored: the answer is read from the run's result file once the turn has
    // finished.
    void spoke(const QString&, const QString&) override {}
    void finished(const QString& turn, const std::optional<QString>& sessionID, bool ok) override
    {
        turns_.finished(generation_, turn, sessionID, ok);
    }
    // A plain reference, so a link must not report after its TelegramTurns is gone; links_ owns
    // the links.
    TelegramTurns& turns_;
    const quint64 generation_;
};

TelegramTurns::TelegramTurns(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

TelegramTurns::~TelegramTurns()
{
    // The pending idle timer goes first, then the session is closed so it does not outlive its
    // owner.
    deps_.scheduler->cancel(idle_);
    if (session_)
        session_->close();
}

TelegramTurns* TelegramTurns::shared() { return sharedTurns; }

void TelegramTurns::setShared(TelegramTurns* turns) { sharedTurns = turns; }

void TelegramTurns::logLine(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

// Used when a session starts, so a changed persona or app name shows up only in the next session.
// What differs per turn, such as typed or spoken, comes in that turn's note.
QString TelegramTurns::prompt(const QString& persona, const QString& appName)
{
    return "Here you're " + persona
           + ": the user's own Claude, running on their Linux computer, chatting with them on Telegram. "
           + "If they ask who you are, you're " + persona
           + ", their Claude on their Linux computer. You work with them and for them, but you draft, you never act in "
             "their "
             "name: never send an email, message or post for them, never buy, book or pay for anything. Write the "
             "draft or find the option, and hand it to them to send or buy themselves. Each turn comes with a note "
             "saying whether they typed or sent a voice note, and which language they used: follow it. How this "
             "works, if asked: "
           + appName
           + " (the app on their Linux computer) polls Telegram, transcribes voice and video notes on the computer "
             "with pocketsphinx, which hears English only, and reads your reply aloud as a voice note in its own "
             "voices. You never hear the audio, only the words. "
             "Photos come to you as images, with their caption as the question; other files aren't passed to you "
             "yet. Keep replies short, like messages between friends; more when they ask for more.";
}

QString TelegramTurns::topicsNote(const QList<Agent>& missions, const QString& persona)
{
    // No missions give an empty string, so the prompt gains no dangling paragraph.
    if (missions.isEmpty())
        return {};
    QStringList items;
    for (const Agent& a : missions) {
        const QString title = a.mission                  ? a.mission->title
                              : a.name == assistantAgent ? persona
                                                         : AgentStore::capitalized(a.name);
        // Example: an agent named "mission-rent" is offered as "/pull rent" and "/ask rent
        // <question>"; a name without the prefix is used whole.
        const QString shortName = a.name.startsWith(missionPrefix) ? a.name.mid(missionPrefix.size()) : a.name;
        items << "\"" + title + "\" (/pull " + shortName + ", /ask " + shortName + " <question>)";
    }
    return "\n\nThe user also has missions (agents that pull their sources on a schedule, watch for something, or run "
           "once): "
           + items.join(QStringLiteral(", "))
           + ". You can't run them yourself; when a question is really about one, suggest the command.";
}

QString TelegramTurns::cleanAnswer(const QString& result)
{
    QString text = result;
    // The mark goes first because removing it can join newlines: two before it and one after
    // become three, which the next line reduces to two. Trimming last also clears what the mark
    // left at either end.
    text.remove(PhoneTalk::endMark);
    text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return text.trimmed();
}

// Starts the next waiting turn, if the inbox hands one out. answer calls it again when a turn is
// over, which keeps the queue moving without a loop here.
void TelegramTurns::next()
{
    TelegramInbox& inbox = *deps_.inbox;
    const std::optional<TelegramIncoming> taken = inbox.takeNext();
    if (!taken)
        return;
    const TelegramIncoming& turn = *taken;
    inbox.countTurn();
    if (deps_.refreshLocation)
        deps_.refreshLocation();
    Telegram& t = *deps_.telegram;
    // A living session is reused with the options it started with; a new persona, model or mission
    // list takes effect when the next one is started.
    if (!session_ || !session_->alive()) {
        LiveSession::Options o;
        o.kind = QStringLiteral("telegram");
        const QString persona = deps_.personaName ? deps_.personaName() : t.personaName();
        o.prompt
            = prompt(persona, deps_.appName) + topicsNote(deps_.missions ? deps_.missions() : QList<Agent>(), persona);
        o.model = deps_.model ? deps_.model() : std::nullopt;
        // Continues the stored conversation after an idle close or a restart; with no stored id
        // the session gets nothing to resume.
        o.resume = t.file().sessionID;
        o.fillers = false;
        // Links of sessions that no turn waits on any more are let go with them.
        std::erase_if(links_, [this](const std::unique_ptr<Link>& l) { return l->generation_ != turnOn_; });
        // Each session gets its own number, raised before the start, so whatever it reports can be
        // matched against turnOn_.
        links_.push_back(std::make_unique<Link>(*this, ++generation_));
        session_ = LiveSession::start(o, links_.back().get(), links_.back().get(), deps_.live);
    }
    // A photo the restart left behind may be gone: the words still go, without it.
    std::optional<QString> image;
    if (turn.image) {
        const QString path = QUrl(*turn.image).toLocalFile();
        if (QFile::exists(path))
            image = path;
    }
    // Set before sending, so that even an outcome reported from within send is recognised as this
    // turn's.
    turnOn_ = generation_;
    session_->send(turn.text, turn.language, turn.recognizer, turn.spoken ? spokenNote : typedNote, image);
    if (turn.image) {
        QPointer<TelegramTurns> self(this);
        // The path is captured by value, since the turn itself is gone when the timer fires.
        // photoDue then decides whether the file can go yet.
        deps_.scheduler->after(photoMs, [self, path = QUrl(*turn.image).toLocalFile()] {
            if (self)
                self->photoDue(path);
        });
    }
    // Only a sign to the user that a reply is coming: its outcome is ignored and the turn goes on
    // without it.
    if (const auto chat = t.file().chatID)
        t.call(
            QStringLiteral("sendChatAction"),
            {{"chat_id", *chat}, {"action", turn.spoken ? QStringLiteral("record_voice") : QStringLiteral("typing")}},
            false, [](std::optional<QJsonObject>) {});
    touchIdle();
    logLine(QStringLiteral("telegram: asking (%1 words, %2, %3)")
                .arg(turn.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
                .arg(turn.language, turn.spoken ? QStringLiteral("voice") : QStringLiteral("text")));
}

// Ends the turn in flight: keeps the session id, takes the turn out of the inbox's current slot
// and queues the answer. A second report for the same turn stops at the first test, since turnOn_
// is reset below.
void TelegramTurns::finished(quint64 generation, const QString& turn, const std::optional<QString>& sessionID, bool ok)
{
    TelegramInbox& inbox = *deps_.inbox;
    // Only the session the turn in flight went to ends it; a closed one's late word is not ours.
    if (!inbox.current() || turnOn_ != generation)
        return;
    Telegram& t = *deps_.telegram;
    // A session dropped for a new conversation does not bring its old one back.
    if (generation == generation_ && session_ && sessionID && t.file().sessionID != sessionID) {
        // Lets next resume this conversation in a later session; an unchanged id causes no write.
        t.editFile().sessionID = sessionID;
        t.save();
    }
    turnOn_.reset();
    const std::optional<TelegramIncoming> copy = inbox.endCurrent();
    // A failed turn's result is not read. The empty text together with ok decides the wording in
    // answer: "(no reply)" after a success, an apology after a failure.
    const QString text = ok ? resultOf(turn).value_or(QString()) : QString();
    // The answer goes out on a later turn of the event loop, after the session's own work.
    if (copy)
        QMetaObject::invokeMethod(
            this, [this, text, ok, turn = *copy] { answer(text, ok, turn); }, Qt::QueuedConnection);
    touchIdle();
}

// Finds the run by its id and returns its cleaned result. An unusable id or unknown run gives no
// value and an unreadable result file an empty string; finished treats both as empty text.
std::optional<QString> TelegramTurns::resultOf(const QString& turn)
{
    if (!plainRunID(turn))
        return std::nullopt;
    AgentStore& store = deps_.store ? *deps_.store : AgentStore::shared();
    // Reloads the store before the lookup, since the run may have ended only just now.
    store.refresh();
    // Live turns are the assistant's runs: looked up there by id, never among other agents'
    // runs that may carry the same id.
    for (const Run& run : store.runs().value(assistantAgent)) {
        if (run.id != turn)
            continue;
        store.markSeen({run});
        const auto bytes = foundation::readFile(run.dir + QStringLiteral("/result.md"));
        return bytes ? cleanAnswer(QString::fromUtf8(*bytes)) : QString();
    }
    return std::nullopt;
}

// Sends the reply and moves the queue on, whatever the outcome. The turn is marked answered only
// after a successful send, or when there is no chat to send to.
void TelegramTurns::answer(const QString& text, bool ok, const TelegramIncoming& turn)
{
    Telegram& t = *deps_.telegram;
    TelegramInbox& inbox = *deps_.inbox;
    const std::optional<qint64> chat = t.file().chatID;
    if (!chat) {
        // Nowhere to deliver it: nothing is owed any more either.
        inbox.answered(turn);
        releasePhoto(turn);
        next();
        return;
    }
    const QString body = text.isEmpty()
                             ? (ok ? QStringLiteral("(no reply)") : QStringLiteral("Sorry, that didn't work."))
                             : telegram_text::plainText(text);
    QPointer<TelegramTurns> self(this);
    message_sender::sendChecked(t.api(), body, std::nullopt, chat, std::nullopt, this, [self, text, turn](bool sent) {
        if (!self)
            return;
        if (sent) {
            // The order matters: releasePhoto keeps a photo the inbox still owes, so the turn has
            // to be marked answered first.
            self->deps_.inbox->answered(turn);
            self->releasePhoto(turn);
        } else {
            // Kept owed: the next start asks it again.
            self->logLine(QStringLiteral("telegram: could not send an answer"));
        }
        // The spoken reply uses the original text, not the plain text sent above, and is attempted
        // even if that send failed. The next turn waits for its callback, so two turns don't
        // overlap.
        if (turn.spoken && !text.isEmpty() && self->voiceReply_) {
            self->voiceReply_(text, [self] {
                if (self)
                    self->next();
            });
            return;
        }
        self->next();
    });
}

// Restarts the idle countdown. Both the start and the end of a turn call it, so the time runs from
// the latest activity.
void TelegramTurns::touchIdle()
{
    deps_.scheduler->cancel(idle_);
    QPointer<TelegramTurns> self(this);
    idle_ = deps_.scheduler->after(idleMs, [self] {
        if (!self)
            return;
        // The timer has fired, so its id is dropped before touchIdle or the destructor could
        // cancel it.
        self->idle_ = 0;
        // Never closed under a running turn.
        if (self->deps_.inbox->current()) {
            self->touchIdle();
            return;
        }
        if (!self->session_)
            return;
        // The stored session id is left alone, so the next message resumes the same conversation
        // in a new session.
        self->session_->close();
        self->session_.reset();
        self->logLine(QStringLiteral("telegram: session closed after idle"));
    });
}

void TelegramTurns::closeSession(bool fresh)
{
    // Without fresh, a running turn keeps its session. With fresh it is closed even mid-turn; that
    // turn's report still ends it, but finished no longer stores the session id because session_
    // is empty.
    if (!fresh && deps_.inbox->current())
        return;
    if (session_)
        session_->close();
    session_.reset();
}

void TelegramTurns::photoDue(const QString& path)
{
    // Time is up but a turn may still need the file, for instance one whose answer could not be
    // sent. The path is remembered, and releasePhoto deletes the file later.
    if (deps_.inbox->photoOwed(path)) {
        photosDue_.insert(path);
        return;
    }
    QFile::remove(path);
}

void TelegramTurns::releasePhoto(const TelegramIncoming& turn)
{
    if (!turn.image)
        return;
    const QString path = QUrl(*turn.image).toLocalFile();
    // Acts only on photos whose time has already passed. If a turn is answered earlier, the file
    // stays until the timer fires and photoDue removes it.
    if (photosDue_.contains(path) && !deps_.inbox->photoOwed(path)) {
        photosDue_.remove(path);
        QFile::remove(path);
    }
}
