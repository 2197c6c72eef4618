/*
 * Sorts the updates the poll loop hands on into queued turns, setting changes and short answers,
 * and mirrors on disk what is still owed. A private message goes through handle() to queueTurn();
 * takeNext(), endCurrent() and answered() then move the turn from the queue to current to
 * answering and out, writing the owed file as they go. catchUp() reads that file back after a
 * restart. A done callback says that an update has been dealt with, so it is passed along until
 * the last reply or download has finished. Network and timer callbacks check a QPointer before
 * they touch the inbox.
 */
#include "base/telegram/telegram_inbox.h"

#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/strict_json.h"
#include "base/telegram/message_sender.h"
#include "base/telegram/telegram_owed.h"
#include "base/telegram/telegram_settings.h"
#include "platform/defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace {

// The quiet time a business chat needs before a draft is asked for; a further message there starts
// it again.
constexpr qint64 draftDelayMs = 20'000;
constexpr qsizetype recentLines = 8;
constexpr qint64 busyDay = 150;

const Setting<QString>& turnDaySetting = telegram_settings::turnDay;
const Setting<qint64>& turnCountSetting = telegram_settings::turnCount;

// A missing key and a value of another type both come back as none, so callers need one test for
// either. inboxString() below works the same way, but an empty string counts as present.
std::optional<qint64> inboxInteger(const QJsonObject& o, const char* key)
{
    return foundation::integerValue(o.value(key));
}

std::optional<QString> inboxString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// The command word: the first piece between spaces, lower-cased, cut before an at sign.
QString inboxCommandWord(const QString& text)
{
    // Empty pieces are skipped, so leading spaces don't matter: "/Here@some_bot now" gives
    // "/here@some_bot" here and "/here" after the cut. Telegram clients add the bot's name like
    // this in groups.
    QString word = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toLower();
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    return at >= 0 ? word.left(at) : word;
}

} // namespace

namespace {
// Set from outside through setShared() and not owned here.
TelegramInbox* sharedInbox = nullptr;
}

TelegramInbox::TelegramInbox(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

void TelegramInbox::setShared(TelegramInbox* inbox) { sharedInbox = inbox; }

TelegramInbox& TelegramInbox::shared()
{
    // Called for its side effect: the app's wiring makes the inbox along with the shared bridge,
    // so this has to come before the pointer is used.
    Telegram::shared();
    return *sharedInbox;
}

void TelegramInbox::logLine(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

Telegram::Handlers TelegramInbox::handlers()
{
    Telegram::Handlers h;
    QPointer<TelegramInbox> self(this);
    // Wraps a member that takes a done callback. When the inbox is gone, done is called all the
    // same, so whoever waits for the update to finish is not left waiting.
    const auto awaited = [self](void (TelegramInbox::*member)(const QJsonObject&, std::function<void()>)) {
        return [self, member](Telegram&, const QJsonObject& o, std::function<void()> done) {
            if (self)
                (self->*member)(o, std::move(done));
            else
                done();
        };
    };
    h.message = awaited(&TelegramInbox::handle);
    h.callbackQuery = awaited(&TelegramInbox::rated);
    h.businessConnection = awaited(&TelegramInbox::businessConnection);
    // Takes no done: a business message is noted in memory and a timer set, with nothing to wait
    // for.
    h.businessMessage = [self](Telegram&, const QJsonObject& o) {
        if (self)
            self->businessMessage(o);
    };
    h.catchUp = [self](Telegram&) {
        if (self)
            self->catchUp();
    };
    return h;
}

TelegramPairing::Code TelegramInbox::pairingCode()
{
    // One reading of the clock serves both calls and the delay below, so they agree on whether a
    // code is still in force.
    const qint64 now = deps_.clock->nowMs();
    const std::optional<TelegramPairing::Code> before = pairing_.current(now);
    const TelegramPairing::Code code = pairing_.code(now);
    // The signal goes out for a new code alone. A listener that answers pairingChanged by calling
    // this again gets the same code back and no second signal, so the two don't chase each other.
    if (!before || before->value != code.value) {
        // The code on screen goes when it runs out: whoever shows it then shows the next one.
        if (expiry_)
            deps_.scheduler->cancel(expiry_);
        QPointer<TelegramInbox> self(this);
        expiry_ = deps_.scheduler->after(code.expiresMs - now, [self] {
            if (!self)
                return;
            // Cleared before the signal: a listener may ask for the next code at once, which
            // stores a new timer here, and clearing afterwards would lose that timer's id.
            self->expiry_ = 0;
            emit self->pairingChanged();
        });
        emit pairingChanged();
    }
    return code;
}

std::optional<TelegramPairing::Code> TelegramInbox::currentPairingCode() const
{
    return pairing_.current(deps_.clock->nowMs());
}

void TelegramInbox::reply(const QString& text, std::function<void()> done)
{
    deps_.telegram->send(text, std::nullopt, std::nullopt, std::nullopt, std::move(done));
}

// Checks who wrote first, then where, then what the message carries: without an owner a message
// can only pair, somebody else's is dropped, the owner's in a group can only be a group command,
// and the owner's in private becomes a turn or a command. Each path ends in one call of done,
// directly or through the reply or download it starts.
void TelegramInbox::handle(const QJsonObject& message, std::function<void()> done)
{
    const QJsonObject from = message.value("from").toObject();
    const QJsonObject chat = message.value("chat").toObject();
    const auto sender = inboxInteger(from, "id");
    const auto chatID = inboxInteger(chat, "id");
    if (!sender || !chatID) {
        done();
        return;
    }
    // A missing type compares unequal, so such a chat counts as not private and cannot pair.
    const bool privateChat = chat.value("type") == QJsonValue("private");
    Telegram& t = *deps_.telegram;
    if (!t.file().ownerID) {
        const auto text = inboxString(message, "text");
        // Only the code, sent privately, makes an owner: never a first contact, never a group.
        if (privateChat && text && pairing_.redeem(*text, *sender, deps_.clock->nowMs())) {
            claim(*sender, from, *chatID, std::move(done));
            return;
        }
        logLine(QStringLiteral("telegram: ignored a message from %1 (not paired)").arg(*sender));
        // Told once per code: a stranger who keeps writing is not answered every time.
        if (!privateChat || !pairing_.hintDue(*sender)) {
            done();
            return;
        }
        // Addressed to the writer's chat by its id, since reply() has no parameter for a chat.
        message_sender::send(t.api(), pairingHint.arg(deps_.appName), std::nullopt, *chatID, std::nullopt, this,
                             std::move(done));
        return;
    }
    // Once there is an owner, other people get a log line and no answer, even if they send a
    // pairing code.
    if (*sender != *t.file().ownerID) {
        logLine(QStringLiteral("telegram: ignored a message from %1").arg(*sender));
        done();
        return;
    }
    // In a group the owner's ordinary talk is passed over; text that begins with a slash is looked
    // at.
    if (!privateChat) {
        const QString text = inboxString(message, "text").value_or(QString());
        if (text.startsWith(QLatin1Char('/')))
            groupCommand(text, chat, std::move(done));
        else
            done();
        return;
    }
    // Replies follow the owner's private chat; kept on disk at once, so a restart keeps it too.
    if (t.file().chatID != *chatID) {
        t.editFile().chatID = *chatID;
        t.save();
    }
    if (const auto text = inboxString(message, "text")) {
        // Holds its own copies of the text and of done, because the command handler may call back
        // after this method has returned. done is copied, not moved, as the command path below
        // needs it too.
        const auto typed = [this, text = *text, done] {
            queueTurn({text, false, deps_.languageOf(text), QStringLiteral("Telegram · typed"), std::nullopt});
            done();
        };
        // Slash text becomes an ordinary turn when no command handler is set or when the handler
        // does not take it.
        if (text->startsWith(QLatin1Char('/')) && deps_.command) {
            // Kept before it is acted on: a crash from here on never does it a second time.
            t.beginCommand(*text);
            QPointer<Telegram> bridge(&t);
            deps_.command(*text, [bridge, typed, done](bool taken) {
                // The kept command is closed whether it was taken or not. Text that was not taken
                // goes to the queue, where the owed file keeps it from then on.
                if (bridge)
                    bridge->endCommand();
                if (taken)
                    done();
                else
                    typed();
            });
            return;
        }
        typed();
        return;
    }
    // The first of these keys the message has decides. If it carries no file_id, the loop ends and
    // the message falls through to the photo check and then to the closing reply.
    for (const char* key : {"voice", "audio", "video_note", "video"}) {
        if (!message.contains(key))
            continue;
        const auto fileID = inboxString(message.value(key).toObject(), "file_id");
        if (!fileID)
            break;
        QPointer<TelegramInbox> self(this);
        // The typing sign goes first and its result is ignored, so a failed sign does not stop the
        // transcription.
        t.call(QStringLiteral("sendChatAction"), {{"chat_id", *chatID}, {"action", "typing"}}, false,
               [self, fileID = *fileID, done](std::optional<QJsonObject>) {
                   if (!self)
                       return done();
                   // No transcript and a blank one are treated alike: the owner is told and no
                   // turn is queued. done then travels with that reply, so the update is finished
                   // when the reply is.
                   const auto heard = [self, done](std::optional<QString> transcript) {
                       if (!self)
                           return done();
                       if (!transcript || transcript->trimmed().isEmpty()) {
                           self->reply(QStringLiteral("I couldn't make out the sound in that."), done);
                           return;
                       }
                       self->queueTurn({*transcript, true, self->deps_.languageOf(*transcript),
                                        "Telegram · " + self->deps_.recognizerLabel(), std::nullopt});
                       done();
                   };
                   // Without a transcriber the same callback runs with none, so the owner still
                   // gets an answer.
                   if (self->deps_.transcribe)
                       self->deps_.transcribe(fileID, heard);
                   else
                       heard(std::nullopt);
               });
        return;
    }
    // Telegram lists a photo's sizes from small to large, so the last one is the sharpest. A
    // message without a photo gives an empty array and no id.
    const QJsonArray sizes = message.value("photo").toArray();
    const auto photoID = sizes.isEmpty() ? std::nullopt : inboxString(sizes.last().toObject(), "file_id");
    if (photoID) {
        // The caption is the question. One that is missing or all spaces gets a standard question,
        // so the turn has words to answer.
        QString question = inboxString(message, "caption").value_or(QString()).trimmed();
        if (question.isEmpty())
            question = QStringLiteral("What's in this photo?");
        QPointer<TelegramInbox> self(this);
        t.call(QStringLiteral("sendChatAction"), {{"chat_id", *chatID}, {"action", "typing"}}, false,
               [self, fileID = *photoID, question, done](std::optional<QJsonObject>) {
                   if (!self)
                       return done();
                   self->download(fileID, [self, question, done](std::optional<QString> file) {
                       if (!self)
                           return done();
                       if (!file) {
                           self->reply(QStringLiteral("I couldn't download that photo."), done);
                           return;
                       }
                       // The picture is stored as a file URL. photoOwed() builds the same form to
                       // compare with, and sweepPhotos() turns it back into a path.
                       self->queueTurn({question, false, self->deps_.languageOf(question),
                                        QStringLiteral("Telegram · photo"), QUrl::fromLocalFile(*file).toString()});
                       done();
                   });
               });
        return;
    }
    reply(QStringLiteral("I take text, photos, voice notes and video notes here. Other files, not yet."),
          std::move(done));
}

// Makes the sender the owner once the code was redeemed. The name is "@" and the username if there
// is one, else the first name, else the number, so it is set even for an account that shows
// neither.
void TelegramInbox::claim(qint64 sender, const QJsonObject& from, qint64 chat, std::function<void()> done)
{
    Telegram& t = *deps_.telegram;
    QString name;
    if (const auto username = inboxString(from, "username"))
        name = "@" + *username;
    else if (const auto first = inboxString(from, "first_name"))
        name = *first;
    else
        name = QString::number(sender);
    TelegramFile& f = t.editFile();
    f.ownerID = sender;
    f.ownerName = name;
    f.chatID = chat;
    // Saved before the signals and the greeting, so a listener that looks at the bridge's file
    // already finds the owner and the chat.
    t.save();
    t.setStatus(QStringLiteral("On"));
    logLine("telegram: owner set to " + name);
    // The code is used up, so its timer has nothing left to announce. The id is zeroed so that
    // pairingCode() doesn't later cancel a timer that is gone.
    if (expiry_) {
        deps_.scheduler->cancel(expiry_);
        expiry_ = 0;
    }
    emit pairingChanged();
    emit paired();
    // The code itself is no question for the assistant: the greeting answers it.
    reply(Telegram::hello(deps_.telegram->personaName()), std::move(done));
}

// Works in two requests, as the Bot API has it: getFile turns the id into a path, then the path is
// fetched. A failure at either step, or in writing the file, gives none, and done is called in
// each case.
void TelegramInbox::download(const QString& fileID, std::function<void(std::optional<QString>)> done)
{
    QPointer<TelegramInbox> self(this);
    deps_.telegram->call(
        QStringLiteral("getFile"), {{"file_id", fileID}}, false, [self, done](std::optional<QJsonObject> file) {
            const auto path = file ? inboxString(*file, "file_path") : std::nullopt;
            if (!self || !path)
                return done(std::nullopt);
            self->deps_.telegram->api().download(
                *path, BotApi::fileLimit, self, [self, done](std::optional<QByteArray> bytes) {
                    // An empty photoFolder means no photo is kept, and the folder has to be
                    // private before the bytes are written into it.
                    if (!self || !bytes || self->deps_.photoFolder.isEmpty()
                        || !foundation::ensurePrivateFolder(self->deps_.photoFolder))
                        return done(std::nullopt);
                    // sweepPhotos() finds these files by this tag and ending, so its pattern has
                    // to change together with them.
                    done(foundation::writePrivateTempFile(self->deps_.photoFolder, QStringLiteral("telegram"),
                                                          QStringLiteral("jpg"), *bytes));
                });
        });
}

// Written to the owed file before the runner is told, because the runner may take the turn at once
// and a crash from then on must still find it there.
void TelegramInbox::queueTurn(TelegramIncoming turn)
{
    queue_.append(std::move(turn));
    saveOwed();
    if (deps_.next)
        deps_.next();
}

// Rewrites the whole owed file from the lists in memory. Whoever changes one of the lists or maps
// calls this afterwards, or a restart would bring back the old state.
void TelegramInbox::saveOwed()
{
    TelegramOwed owed;
    // The turns already handed to the engine first: a restart asks them again as such.
    owed.pending = answering_;
    if (current_)
        owed.pending.append(*current_);
    // Counted before the queue is added, so it marks where the turns already handed over end. With
    // two turns answering, one current and three queued, sent is 3 and pending holds 6.
    owed.sent = int(owed.pending.size());
    owed.pending += queue_;
    owed.waiting = waiting_;
    owed.pullWatch = pullWatch_;
    owed.pullSince = pullSince_;
    // Says in a coarser way that at least one turn was handed over; catchUp() takes the larger of
    // the two.
    owed.sentFirst = owed.sent > 0;
    owed.save(TelegramOwed::path(deps_.home));
}

std::optional<TelegramIncoming> TelegramInbox::takeNext()
{
    // One turn at a time: the next one waits until endCurrent() has emptied current_.
    if (current_ || queue_.isEmpty())
        return std::nullopt;
    // One write: between a write without it in the queue and one with it in flight, the turn
    // would be owed nowhere, and a crash then would lose it.
    current_ = queue_.takeFirst();
    saveOwed();
    return current_;
}

// Moves the current turn to the end of the answering list and frees the place for takeNext(). In
// the owed file it keeps its position and still counts as sent, so a crash before its answer is
// delivered asks it again.
std::optional<TelegramIncoming> TelegramInbox::endCurrent()
{
    std::optional<TelegramIncoming> turn = std::exchange(current_, std::nullopt);
    if (turn)
        answering_.append(*turn);
    saveOwed();
    return turn;
}

// Finds the turn by comparing values and takes out one match, so an equal turn that was sent twice
// is still owed once. A turn that is not in the list changes nothing and causes no write.
void TelegramInbox::answered(const TelegramIncoming& turn)
{
    if (answering_.removeOne(turn))
        saveOwed();
}

// Looks in all three places a turn can be, since a turn whose answer is still on its way may have
// to be asked again with its photo.
bool TelegramInbox::photoOwed(const QString& file) const
{
    const QString url = QUrl::fromLocalFile(file).toString();
    const auto uses = [&](const TelegramIncoming& t) { return t.image == url; };
    return std::any_of(queue_.begin(), queue_.end(), uses) || std::any_of(answering_.begin(), answering_.end(), uses)
           || (current_ && uses(*current_));
}

void TelegramInbox::sweepPhotos(const std::optional<TelegramOwed>& owed) const
{
    // A photo whose turn was answered before a crash, or that no owed turn names any more, is
    // nobody's: it goes now rather than stay in the folder for ever.
    if (deps_.photoFolder.isEmpty())
        return;
    // Stays empty when there is no owed file to read, and then each photo that matches the pattern
    // is removed.
    QSet<QString> kept;
    if (owed)
        for (const TelegramIncoming& t : owed->pending)
            if (t.image)
                kept.insert(QUrl(*t.image).toLocalFile());
    const QDir folder(deps_.photoFolder);
    // The pattern keeps the sweep to the bridge's own photos; other files in the folder are left
    // alone.
    for (const QString& name : folder.entryList({QStringLiteral("zephle-telegram-*.jpg")}, QDir::Files)) {
        const QString path = folder.filePath(name);
        // Paths are compared as text, so the folder has to be spelt as it was when the turn's URL
        // was made.
        if (!kept.contains(path))
            QFile::remove(path);
    }
}

// A run id that is already waiting gets the new title and stays one entry.
void TelegramInbox::await(const QString& runID, const QString& title)
{
    waiting_.insert(runID, title);
    saveOwed();
}

// Taking the title also ends the debt, so a second call for the same run gives none. The look
// beforehand tells a run with an empty title from one that isn't owed, and saves a write for the
// latter.
std::optional<QString> TelegramInbox::settle(const QString& runID)
{
    if (!waiting_.contains(runID))
        return std::nullopt;
    const QString title = waiting_.take(runID);
    saveOwed();
    return title;
}

// Both maps use the agent as key and change together here and in clearPull(); a new pull by the
// same agent replaces the earlier label and time.
void TelegramInbox::watchPull(const QString& agent, const QString& label, double since)
{
    pullWatch_.insert(agent, label);
    pullSince_.insert(agent, since);
    saveOwed();
}

void TelegramInbox::clearPull(const QString& agent)
{
    // Added rather than joined with "||", which would skip the second removal once the first had
    // found something.
    const bool had = pullWatch_.remove(agent) + pullSince_.remove(agent) > 0;
    if (had)
        saveOwed();
}

// Tells of an interrupted command first, as that is kept apart from the owed file and may exist
// without one. Then it restores the maps, asks the pending turns again and has runs that ended
// meanwhile delivered.
void TelegramInbox::catchUp()
{
    if (const auto command = deps_.telegram->takeInterrupted())
        reply(QStringLiteral("I restarted while doing \u201c%1\u201d, so I didn't do it again: it may have been done "
                             "already, or only in part. /missions shows where things stand.")
                  .arg(*command),
              {});
    // Read before anything here calls saveOwed(), which after a restart would replace the file
    // with this process's empty lists.
    const auto owed = TelegramOwed::load(TelegramOwed::path(deps_.home));
    sweepPhotos(owed);
    if (!owed)
        return;
    // Put back before any turn is queued: queueTurn() writes the owed file, maps included, and
    // would otherwise write them empty.
    waiting_ = owed->waiting;
    pullWatch_ = owed->pullWatch;
    pullSince_ = owed->pullSince;
    // Turns this process holds itself (the bridge started again while it ran) are in the file
    // only as its mirror: they are not asked a second time.
    const bool own = current_ || !queue_.isEmpty() || !answering_.isEmpty();
    const qsizetype n = own ? 0 : owed->pending.size();
    if (n > 0) {
        reply("I restarted while answering you. Picking up "
                  + (n == 1 ? QStringLiteral("your message") : QStringLiteral("your %1 messages").arg(n)) + " now.",
              {});
        // The turns the engine already had (the first one, in a file that only tells of it).
        const qsizetype sent = std::max(owed->sent.value_or(0), owed->sentFirst.value_or(false) ? 1 : 0);
        queue_.clear();
        current_.reset();
        answering_.clear();
        // Turns below the sent mark get a note that they may have been seen before. With four
        // pending and sent at 2, turns 0 and 1 carry it, and 2 and 3 go as they came.
        for (qsizetype i = 0; i < n; ++i) {
            TelegramIncoming turn = owed->pending.at(i);
            if (i < sent)
                turn.text = "(" + deps_.appName
                            + " restarted while you were answering this, so it may already be above. Answer it once, "
                              "as if it just arrived:) "
                            + turn.text;
            // A photo the restart took away (the private folder does not outlive the machine's
            // restart) is never handed on: the words go, saying so.
            if (turn.image && !QFile::exists(QUrl(*turn.image).toLocalFile())) {
                // The reference to the missing file is dropped, and the note goes in front of any
                // restart note added above.
                turn.image.reset();
                turn.text = "(The photo sent with this was lost when " + deps_.appName
                            + " restarted; ask them to send it again if you need it:) " + turn.text;
            }
            queueTurn(std::move(turn));
        }
    }
    saveOwed();
    logLine(QStringLiteral("telegram: caught up after a restart (%1 answer(s) owed, %2 pull(s) watched, %3 message(s) "
                           "asked again)")
                .arg(waiting_.size())
                .arg(pullWatch_.size())
                .arg(n));
    // Runs after the maps are back, since the owed runs are the ones named in waiting_.
    if (deps_.owedRuns)
        deps_.owedRuns();
}

// Handles a press on a rating button. The press is acknowledged first and the buttons are redrawn
// after that, with done called at the end of the chain.
void TelegramInbox::rated(const QJsonObject& query, std::function<void()> done)
{
    const auto id = inboxString(query, "id");
    if (!id) {
        done();
        return;
    }
    Telegram& t = *deps_.telegram;
    const auto presser = inboxInteger(query.value("from").toObject(), "id");
    // The data reads like "r:42:useful", which splits into the mark, the run and the verdict.
    // Empty pieces are dropped, so "r::useful" gives two and is refused by the size check, which
    // also has to come before the pieces are indexed.
    const QStringList pieces = inboxString(query, "data").value_or(QString()).split(':', Qt::SkipEmptyParts);
    std::optional<QString> agent;
    // Only the owner rates: in a group anyone can press the buttons under a report.
    if (presser && t.file().ownerID == presser && pieces.size() == 3 && pieces[0] == "r" && deps_.agentOfRun)
        agent = deps_.agentOfRun(pieces[1]);
    if (!agent) {
        // A press that isn't accepted is acknowledged too, because Telegram's clients show it as
        // in progress until the bot answers.
        t.call(QStringLiteral("answerCallbackQuery"), {{"callback_query_id", *id}}, false,
               [done](std::optional<QJsonObject>) { done(); });
        return;
    }
    const QString run = pieces[1];
    const QString verdict = pieces[2];
    if (deps_.rate)
        deps_.rate(*agent, run, verdict);
    const QJsonObject carrier = query.value("message").toObject();
    const auto messageID = inboxInteger(carrier, "message_id");
    const auto chat = inboxInteger(carrier.value("chat").toObject(), "id");
    // The chat of the pressed message comes first, so buttons under a group report are redrawn in
    // the group; the owner's chat stands in when the press names none.
    const std::optional<qint64> where = chat ? chat : t.file().chatID;
    QPointer<TelegramInbox> self(this);
    t.call(QStringLiteral("answerCallbackQuery"),
           {{"callback_query_id", *id},
            {"text", verdict == "useful" ? QStringLiteral("Noted: useful") : QStringLiteral("Noted: not useful")}},
           false, [self, messageID, where, run, verdict, done](std::optional<QJsonObject>) {
               // With no message to redraw, the update ends here; the rating itself was handed on
               // before.
               if (!self || !messageID || !where)
                   return done();
               self->deps_.telegram->call(QStringLiteral("editMessageReplyMarkup"),
                                          {{"chat_id", *where},
                                           {"message_id", *messageID},
                                           {"reply_markup", message_sender::rateButtons(run, verdict)}},
                                          false, [done](std::optional<QJsonObject>) { done(); });
           });
}

// Keeps the day and the count in the stored settings, so the count goes on after a restart.
void TelegramInbox::countTurn()
{
    platform::Defaults& d = *deps_.defaults;
    const QString today = QDateTime::fromMSecsSinceEpoch(deps_.clock->nowMs(), Qt::UTC).date().toString(Qt::ISODate);
    // The first turn of a new UTC day, or the first ever, sets the count back to 0 before it is
    // raised.
    if (turnDaySetting.stored(d) != today) {
        turnDaySetting.set(d, today);
        turnCountSetting.set(d, 0);
    }
    // With 149 stored this gives 150 and the notice below goes out; the next turn gives 151, which
    // no longer equals busyDay, so the owner is told once a day.
    const qint64 count = turnCountSetting.get(d) + 1;
    turnCountSetting.set(d, count);
    if (count != busyDay)
        return;
    reply(QStringLiteral("Heads up: that's %1 messages today. Claude plans are for ordinary, personal use, so nonstop "
                         "volume can hit your limits or the plan's terms. For heavy, automated use, an API key is the "
                         "right tool.")
              .arg(count),
          {});
    logLine(QStringLiteral("telegram: busy day (%1 turns)").arg(count));
}

void TelegramInbox::businessConnection(const QJsonObject& connection, std::function<void()> done)
{
    const auto user = inboxInteger(connection.value("user").toObject(), "id");
    const auto id = inboxString(connection, "id");
    if (!user || !id) {
        done();
        return;
    }
    Telegram& t = *deps_.telegram;
    // Without an owner the stored id is none, which differs from any user, so a connection made
    // before pairing is ignored too.
    if (t.file().ownerID != user) {
        logLine(QStringLiteral("telegram: ignored a business connection from %1").arg(*user));
        done();
        return;
    }
    const bool active = connection.value("is_enabled") == QJsonValue(true);
    // Anything but a true is_enabled clears the id, and from then on businessMessage() drops what
    // arrives.
    t.editFile().businessID = active ? id : std::nullopt;
    t.save();
    emit t.changed();
    logLine(QStringLiteral("telegram: ") + (active ? "connected to" : "disconnected from") + " your account");
    reply(active ? QStringLiteral("Connected to your Telegram account. When someone writes to you in the chats you "
                                  "picked, I'll send you a draft reply here, for you to send yourself. I never send "
                                  "as you. Their messages go to your Claude to write the draft.")
                 : QStringLiteral("Disconnected from your Telegram account. I won't see those chats any more."),
          std::move(done));
}

void TelegramInbox::businessMessage(const QJsonObject& message)
{
    const Telegram& t = *deps_.telegram;
    // The first test is needed because two missing ids would compare equal, and a message without
    // a connection id would then pass while no account is connected.
    if (!t.businessID() || inboxString(message, "business_connection_id") != t.businessID())
        return;
    const auto chat = inboxInteger(message.value("chat").toObject(), "id");
    if (!chat || !message.value("from").isObject())
        return;
    const QJsonObject from = message.value("from").toObject();
    const auto writer = inboxInteger(from, "id");
    const bool owner = writer && writer == t.file().ownerID;
    const QString speaker
        = owner ? QStringLiteral("You") : inboxString(from, "first_name").value_or(QStringLiteral("They"));
    // Something that isn't text still leaves a placeholder line, so the draft's context shows that
    // a message came at that point.
    QString content;
    if (const auto text = inboxString(message, "text"))
        content = *text;
    else if (const auto caption = inboxString(message, "caption"))
        content = "[a photo] " + *caption;
    else if (message.contains("photo"))
        content = QStringLiteral("[a photo]");
    else
        content = QStringLiteral("[a message that isn't text]");
    QStringList& lines = recent_[*chat];
    lines.append(speaker + ": " + content);
    // Drops the oldest lines: a ninth line makes the size 9, so mid(1) keeps the last eight.
    if (lines.size() > recentLines)
        lines = lines.mid(lines.size() - recentLines);
    // take() gives 0 for a chat without a timer. This comes before the owner check on purpose of
    // order: when the owner has written in the chat themselves, the waiting draft is called off
    // and no new one is set.
    if (const quint64 pending = draftTimers_.take(*chat))
        deps_.scheduler->cancel(pending);
    if (owner)
        return;
    QPointer<TelegramInbox> self(this);
    const qint64 id = *chat;
    // Each message from the other side starts the wait afresh, so messages at 0 and 15 seconds
    // lead to one draft at 35 seconds, not two.
    draftTimers_.insert(id, deps_.scheduler->after(draftDelayMs, [self, id, speaker] {
        if (!self)
            return;
        // Removed before the draft is asked for, so draftPending() already says no while
        // draftReply runs, and a later message doesn't cancel a timer that has fired.
        self->draftTimers_.remove(id);
        if (self->deps_.draftReply)
            self->deps_.draftReply(id, speaker);
    }));
}

// handle() has already checked that the owner is writing, so the sender isn't looked at again
// here.
void TelegramInbox::groupCommand(const QString& text, const QJsonObject& chat, std::function<void()> done)
{
    const auto group = inboxInteger(chat, "id");
    if (!group) {
        done();
        return;
    }
    Telegram& t = *deps_.telegram;
    const QString word = inboxCommandWord(text);
    // Answers in the group itself, where reply() would not let a chat be named. The follow-up step
    // runs before done, and both run whether or not the message went out.
    const auto say = [&t, group = *group, done](const QString& line, std::function<void()> after = {}) {
        t.call(QStringLiteral("sendMessage"), {{"chat_id", group}, {"text", line}}, false,
               [after, done](std::optional<QJsonObject>) {
                   if (after)
                       after();
                   done();
               });
    };
    if (word == "/here" && chat.value("is_forum") == QJsonValue(true)) {
        TelegramFile& f = t.editFile();
        f.groupID = *group;
        // Topic ids belong to one group, so the old ones go when a group is set; the same /here
        // sent again also starts the topics afresh.
        f.topics.clear();
        t.save();
        emit t.changed();
        QPointer<TelegramInbox> self(this);
        say(QStringLiteral("Done: each mission's reports now get their own topic here, and briefs go to General. Talk "
                           "to me in our private chat. /private moves reports back there."),
            [self] {
                if (self)
                    self->logLine(QStringLiteral("telegram: reports go to the group now"));
            });
    } else if (word == "/here") {
        say(QStringLiteral(
            "Turn on Topics first: group info → Edit → Topics. Then make me an admin with Manage Topics, "
            "and send /here again."));
    } else if (word == "/private") {
        // Group and topics are cleared together, as topics are kept only along with a group.
        TelegramFile& f = t.editFile();
        f.groupID.reset();
        f.topics.clear();
        t.save();
        emit t.changed();
        say(QStringLiteral("Reports go back to our private chat."));
    } else {
        say(QStringLiteral("Here I take /here (reports come to this group, a topic per mission) and /private. Talk to "
                           "me in our private chat."));
    }
}
