/*
 * Parses a slash command, picks the handler for its word and answers through the Telegram object.
 * Handlers that need the engine start a launch and return; the launch's callback then registers
 * the new run with the inbox and sends the reply. The done callback travels along that whole path
 * and is called with true at its end, whether the command succeeded or not, because it only says
 * that the word was taken. Callbacks hold a QPointer to this object and still call done if it has
 * gone, except the decision's, whose done has been called by then. Missions and runs are read from
 * the store anew for each command.
 */
#include "base/telegram/telegram_commands.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/foundation/plain_text.h"
#include "base/shell/feature.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_briefs.h"
#include "base/telegram/telegram_context.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_missions.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

// Seconds from 1970 to 2001, the start of the owed file's times.
constexpr double referenceEpoch = 978'307'200;

// The names of the agents a decision step wrote to, from its printed object; anything else
// (an error text, another shape) names none.
QStringList decisionWrote(const QString& output)
{
    const QJsonDocument doc = QJsonDocument::fromJson(output.toUtf8());
    // A failed parse gives no object, and toArray turns a missing value or one of another type
    // into an empty array, so the loop then adds nothing.
    const QJsonValue wrote = doc.isObject() ? doc.object().value("wrote") : QJsonValue();
    QStringList names;
    for (const QJsonValue& v : wrote.toArray()) {
        // One entry that isn't a string voids the whole list: {"wrote": ["a", 3]} names none, not
        // "a".
        if (!v.isString())
            return {};
        names.append(v.toString());
    }
    return names;
}

} // namespace

TelegramCommands::TelegramCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

std::optional<TelegramCommands::Line> TelegramCommands::parse(const QString& text)
{
    // Split at spaces only: a line break stays inside its piece, so "/pull\nnews" is no command.
    QStringList pieces = foundation::trimBlanks(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Empty text, or text of blanks alone, has no first piece to take as the word.
    if (pieces.isEmpty())
        return std::nullopt;
    Line line;
    // Only the word is lower-cased; the arguments keep their case. "/Pull@somebot Daily  News"
    // becomes the word "/pull" with the arguments "Daily" and "News", the double space lost in the
    // split.
    line.word = pieces.takeFirst().toLower();
    const qsizetype at = line.word.indexOf(QLatin1Char('@'));
    if (at >= 0)
        line.word.truncate(at);
    line.args = pieces;
    return line;
}

QString TelegramCommands::help(const QString& persona, bool calls)
{
    QStringList lines{
        persona + ": your own Claude on your Linux computer, here on your phone.",
        QStringLiteral("Type, or send a voice or video note; I answer as text, plus a voice note when you spoke."),
        QString(),
        QStringLiteral("/missions · what's in flight and each mission's last report"),
        QStringLiteral("/pull <mission> · run one now; the report comes here"),
        QStringLiteral("/ask <mission> <question> · ask with its reports as background"),
        QStringLiteral("/brief · one summary across every mission's latest report"),
    };
    if (calls)
        lines.append(QStringLiteral("/talk · a link to talk live, by voice (on your tailnet)"));
    lines << QStringLiteral("/new · fresh conversation")
          << QStringLiteral("In a group with Topics: /here puts each mission's reports in its own topic (briefs in "
                            "General); /private moves them back")
          << QStringLiteral("When the scheduled pulls finish (08:00 for yours), a brief arrives here on its own.");
    return lines.join(QLatin1Char('\n'));
}

QString TelegramCommands::persona() const { return deps_.telegram->personaName(); }

QString TelegramCommands::missions() const
{
    return telegram_missions::list(deps_.store(), deps_.appName, deps_.clock->now());
}

void TelegramCommands::reply(const QString& text, std::function<void(bool)> done)
{
    // The true given to done means the command was taken, not that it did what was asked, so
    // refusals come through here as well.
    deps_.telegram->send(text, std::nullopt, std::nullopt, std::nullopt, [done] { done(true); });
}

void TelegramCommands::typing(std::function<void(bool)> done)
{
    // The result of the call is ignored: the indicator is a courtesy, and done hears true whether
    // or not Telegram returned an object. Without a known chat the id sent is 0.
    deps_.telegram->call(QStringLiteral("sendChatAction"),
                         {{"chat_id", deps_.telegram->file().chatID.value_or(0)}, {"action", "typing"}}, false,
                         [done](std::optional<QJsonObject>) { done(true); });
}

void TelegramCommands::command(const QString& text, std::function<void(bool taken)> done)
{
    const auto line = parse(text);
    if (!line) {
        done(false);
        return;
    }
    // The store's first read runs on a worker at the start: a command that comes before it is
    // in waits for it, so a mission is never "not found" only because it was not read yet.
    if (AgentStore& store = deps_.store(); !store.loaded()) {
        // The whole command is run again from its text once the store has loaded. The lambda is
        // mutable so that it can move done onwards, and since done has been moved out of this
        // call, nothing after this line may use it.
        store.whenLoaded(this, [this, text, done = std::move(done)]() mutable { command(text, std::move(done)); });
        return;
    }
    const QString& w = line->word;
    if (w == "/new") {
        deps_.telegram->newConversation();
        reply(QStringLiteral("New conversation."), done);
    } else if (w == "/talk") {
        talk(done);
    } else if (w == "/start" || w == "/help") {
        // The help lists /talk by callsAllowed, while talk itself asks callsOn. So the command can
        // be listed while the feature is off, and talk then answers with where to turn it on.
        reply(help(persona(), deps_.callsAllowed && deps_.callsAllowed()), done);
    } else if (w == "/missions" || w == "/topics") {
        reply(missions(), done);
    } else if (w == "/meeting" || w == "/board") {
        meeting(line->args, done);
    } else if (w == "/decide") {
        // The arguments are joined again with single spaces, so the engine gets the decision as
        // one text with its case as typed.
        decide(line->args.join(QLatin1Char(' ')), done);
    } else if (w == "/brief") {
        brief(done);
    } else if (w == "/pull") {
        pull(line->args, done);
    } else if (w == "/ask") {
        ask(line->args, done);
    } else {
        // Together with the blank text above, this is the only place that reports false; each
        // handler ends in true.
        done(false);
    }
}

void TelegramCommands::talk(std::function<void(bool)> done)
{
    // A callback that isn't set counts as calls being off, so the computer's setting is named
    // before the link is looked at.
    if (!deps_.callsOn || !deps_.callsOn()) {
        reply("Turn on Calls with " + persona() + " on the computer first: " + deps_.appName
                  + " › Settings › Features.",
              done);
        return;
    }
    if (!deps_.callLink) {
        reply(QStringLiteral("Calls aren't available here."), done);
        return;
    }
    QPointer<TelegramCommands> self(this);
    deps_.callLink([self, done](std::optional<QString> url, QString message) {
        if (!self)
            return done(true);
        Telegram& t = *self->deps_.telegram;
        const auto chat = t.file().chatID;
        // The button message needs both a link and a chat to go to. Without either, the message
        // that came with the callback is the answer.
        if (!url || !chat) {
            self->reply(message, done);
            return;
        }
        const QString name = self->persona();
        // Two rows of one button each, both with the same link: web_app opens it inside Telegram,
        // url in the browser.
        const QJsonObject keyboard{
            {"inline_keyboard",
             QJsonArray{QJsonArray{QJsonObject{{"text", "📞 Call " + name}, {"web_app", QJsonObject{{"url", *url}}}}},
                        QJsonArray{QJsonObject{{"text", "Open in the browser"}, {"url", *url}}}}}};
        t.call(QStringLiteral("sendMessage"),
               {{"chat_id", *chat},
                {"text", "Talk to " + name + " live. The link works for 10 minutes, only for you."},
                {"reply_markup", keyboard}},
               false, [done](std::optional<QJsonObject>) { done(true); });
    });
}

void TelegramCommands::meeting(const QStringList& args, std::function<void(bool)> done)
{
    // A team name may hold spaces, so all arguments make up one name; none at all means a meeting
    // that isn't limited to a team.
    const std::optional<QString> team = args.isEmpty() ? std::nullopt : std::optional(args.join(QLatin1Char(' ')));
    bool anyone = false;
    for (const Agent& a : deps_.store().allMissions()) {
        // Heartbeat missions don't count towards a meeting. A mission without a kind is treated as
        // "orbit" and does count.
        if (!a.mission || a.mission->kind.value_or(QStringLiteral("orbit")) == QLatin1String("heartbeat"))
            continue;
        const QString circle = a.mission->circle.value_or(QString());
        // With a team given, its name must equal the mission's circle, ignoring case: "/meeting
        // growth" finds the circle "Growth". Without one, any mission that has a role or a circle
        // is enough.
        anyone = team ? circle.compare(*team, Qt::CaseInsensitive) == 0
                      : !a.mission->role.value_or(QString()).isEmpty() || !circle.isEmpty();
        if (anyone)
            break;
    }
    if (!anyone) {
        reply("No missions" + (team ? " in the " + *team + " team" : QStringLiteral(" with a team")) + " yet. In "
                  + deps_.appName + ": edit a mission → Team and role.",
              done);
        return;
    }
    QPointer<TelegramCommands> self(this);
    // The return value says at once whether the meeting was accepted, and the callback later
    // brings the run's id or none. A false return must mean that the callback never runs, or done
    // would be called twice.
    const bool called = deps_.engine().board(team, {}, QString(), [self, team, done](std::optional<QString> id) {
        if (!self)
            return done(true);
        if (!id) {
            self->reply("The meeting didn't start. The log in " + self->deps_.appName + " says why.", done);
            return;
        }
        // The run is recorded as owed before the reply goes out, so the promise is made only for
        // notes the inbox already waits for.
        self->deps_.inbox->await(*id, "🏛 Meeting room" + (team ? " · " + *team : QString()));
        self->reply("Calling everyone into the meeting room" + (team ? " (" + *team + ")" : QString())
                        + "… a minute or two.",
                    done);
    });
    // Another meeting is on, or began a minute ago: its notes come here when it ends.
    if (!called)
        reply(QStringLiteral("A meeting is already under way; its notes come here when it ends."), done);
}

void TelegramCommands::decide(const QString& text, std::function<void(bool)> done)
{
    AgentEngine& engine = deps_.engine();
    const auto board = engine.lastBoard();
    // Only a board whose status is "done" has decisions to answer. This comes before the check for
    // empty text, so a bare /decide without a finished meeting is told about the meeting, not the
    // syntax.
    if (!board || board->status != QLatin1String("done")) {
        reply(QStringLiteral("No meeting to answer yet. /meeting first."), done);
        return;
    }
    if (text.isEmpty()) {
        reply(QStringLiteral("Like this: /decide D1 yes, D2 wait until October"), done);
        return;
    }
    QPointer<TelegramCommands> self(this);
    // This callback carries no done, because the command is reported as taken right after the
    // call. The outcome goes out later as a message of its own, or not at all if this object has
    // gone.
    engine.decide(text, *board, [self](const QString& output) {
        if (!self)
            return;
        const QStringList wrote = decisionWrote(output);
        self->deps_.telegram->send(wrote.isEmpty()
                                       ? QStringLiteral("I couldn't match those to the board's decisions (D1, D2…).")
                                       : "Noted in their memory: " + wrote.join(QStringLiteral(", ")));
    });
    // The outcome comes when the engine has written it.
    done(true);
}

void TelegramCommands::brief(std::function<void(bool)> done)
{
    QPointer<TelegramCommands> self(this);
    // Passing true asks for every mission's latest result, whatever its age. TelegramBriefs::brief
    // returns false before it launches anything, so either the callback or the reply below
    // answers, never both.
    const bool any = deps_.briefs->brief(true, [self, done](bool started) {
        if (!self)
            return done(true);
        if (started)
            self->typing(done);
        else
            self->reply("The brief didn't start. The log in " + self->deps_.appName + " says why.", done);
    });
    if (!any)
        reply("No pulls to summarize yet. /pull a topic first.\n\n" + missions(), done);
}

void TelegramCommands::pull(const QStringList& args, std::function<void(bool)> done)
{
    AgentStore& store = deps_.store();
    std::optional<Agent> agent;
    const QString typed = args.join(QLatin1Char(' '));
    // A bare /pull needs no name when there is exactly one mission. With several, the empty text
    // goes to the name lookup, and if that finds nothing the reply asks which one and lists them.
    if (args.isEmpty() && store.allMissions().size() == 1)
        agent = store.allMissions().first();
    else
        agent = telegram_missions::named(store, typed, persona());
    if (!agent) {
        reply((args.isEmpty() ? QStringLiteral("Which one?") : "No mission called \"" + typed + "\".") + "\n\n"
                  + missions(),
              done);
        return;
    }
    const QString title = telegram_missions::displayName(*agent, persona());
    // An entry called "done" in the mission's folder marks it as complete, so its presence alone
    // stops the launch.
    if (QFileInfo::exists(agent->dir + QStringLiteral("/done"))) {
        reply(title + " is complete. Reopen it in " + deps_.appName + " to run it again.", done);
        return;
    }
    // One working pull of this mission is enough to refuse another; pulls of other missions don't
    // matter.
    for (const Run& run : store.pulls(*agent))
        if (run.status == QLatin1String("working")) {
            reply(title + " is already running; it'll arrive when done.", done);
            return;
        }
    QStringList launch{QStringLiteral("pull"), agent->name};
    if (deps_.modelArgs)
        launch += deps_.modelArgs();
    // The moment it was asked: the run's id names a second at or after it.
    const double since = deps_.clock->nowSeconds() - referenceEpoch;
    // This changes only the verb in the reply, "Checking" or "Pulling"; the launch is the same for
    // both.
    const bool watch = agent->mission && agent->mission->kind == QLatin1String("watch");
    QPointer<TelegramCommands> self(this);
    // The name and title are captured by value, since the local agent is gone when the engine
    // answers.
    store.zephle(launch, [self, name = agent->name, title, since, watch, done](std::optional<QString> id) {
        if (!self)
            return done(true);
        if (!id) {
            self->reply(title + " didn't start. The log in " + self->deps_.appName + " says why.", done);
            return;
        }
        // The time passed here was taken before the launch, so a slow start can't place it after
        // the run's own id. It counts from 2001: 1,000,000,000 Unix seconds become 21,692,800.
        self->deps_.inbox->watchPull(name, QStringLiteral("Pull"), since);
        self->reply((watch ? QStringLiteral("Checking ") : QStringLiteral("Pulling ")) + title
                        + "… a couple of minutes.",
                    done);
    });
}

void TelegramCommands::ask(const QStringList& args, std::function<void(bool)> done)
{
    AgentStore& store = deps_.store();
    const QString who = persona();
    std::optional<Agent> agent;
    QString question;
    // The longest name that still leaves a question wins.
    for (qsizetype k = args.size() - 1; k >= 1 && !agent; --k) {
        // If only "daily news" names a mission, "/ask daily news what changed" tries "daily news
        // what" first, then "daily news", which leaves "what changed" as the question. With fewer
        // than two arguments the loop never runs, as a name and a question need at least one word
        // each.
        agent = telegram_missions::named(store, args.mid(0, k).join(QLatin1Char(' ')), who);
        if (agent)
            question = args.mid(k).join(QLatin1Char(' '));
    }
    if (!agent) {
        // With a question after it, the word that names no mission is what went wrong, as
        // /pull says; one word alone is a command missing its question.
        reply((args.size() < 2 ? QStringLiteral("/ask <mission> <question>")
                               : "No mission called \"" + args.first() + "\".")
                  + "\n\n" + missions(),
              done);
        return;
    }
    const QString title = telegram_missions::displayName(*agent, who);
    QStringList reports;
    for (const Run& run : store.pulls(*agent)) {
        // The limit counts reports that were added, not runs looked at: satellites and runs
        // without a result are passed over and an older one can take their place. The context
        // calls the reports newest first, which relies on the order pulls returns.
        if (reports.size() == 3)
            break;
        if (run.satellite())
            continue;
        const auto result = run.result();
        if (!result)
            continue;
        reports.append(AgentStore::capitalized(run.kind.value_or(QStringLiteral("pull"))) + " of " + run.id + ":\n\n"
                       + *result);
    }
    const QString context
        = "You're answering from Telegram about the mission \"" + title
          + "\". Plain text, short. The latest reports, newest first:\n\n"
          + (reports.isEmpty() ? QStringLiteral("(no pulls yet)") : reports.join(QStringLiteral("\n\n---\n\n")));
    // The question is a single argument however many words it has, and the options must be
    // appended after it.
    QStringList launch{QStringLiteral("run"), agent->name, question};
    if (deps_.modelArgs)
        launch += deps_.modelArgs();
    // A context that cannot be written leaves the question without its background.
    QStringList temps;
    telegram_context::attach(context, deps_.tempFolder, launch, temps);
    QPointer<TelegramCommands> self(this);
    // The temporary file goes along with the launch, whose files the launcher deletes after the
    // engine exits; nothing here may remove it earlier.
    store.zephle(
        launch,
        [self, title, done](std::optional<QString> id) {
            if (!self)
                return done(true);
            if (!id) {
                self->reply("I couldn't ask " + title + ". The log in " + self->deps_.appName + " says why.", done);
                return;
            }
            // The answer is registered under the mission's title first, then the typing indicator
            // stands in for a reply until it comes.
            self->deps_.inbox->await(*id, "📌 " + title);
            self->typing(done);
        },
        temps);
}
