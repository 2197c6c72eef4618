// Agent work goes through the store's launcher; the draft, the decision and the plug-in list
// are printed by the engine, so they are run here and their output read.
#include "base/agents/agent_engine.h"

#include "base/agents/agent_store.h"
#include "base/agents/schedule_time.h"
#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/process_runner.h"
#include "base/foundation/setting.h"
#include "base/models/models_settings.h"
#include "base/shell/zephle.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QStringDecoder>

namespace {

// Each word plays several parts: "chat" is the assistant's folder name, a model feature and a run
// kind, and "board" is both an engine command and a run kind. Changing one changes all its uses.
const QString kChat = QStringLiteral("chat");
const QString kAgents = QStringLiteral("agents");
const QString kBoard = QStringLiteral("board");

// A meeting's run that is still "working" this long after it started has outlived the engine's
// own limit on a run (an hour): it is stuck, and no longer holds up new meetings.
constexpr qint64 kMeetingHoldMs = 3'600'000;
// Two meetings are at least this far apart, so a meeting whose run folder does not exist yet
// still counts as running.
constexpr qint64 kMeetingGapMs = 60'000;
// What is kept of a direct process's output; more is drained and dropped.
constexpr qsizetype kOutputCap = 16 * 1024 * 1024;

// Undecodable output counts as no output.
QString utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily: storing its result as a QString runs the conversion, and only
    // after that does hasError() tell anything.
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

// agents/<agent>/runs/<id>: the agent folder's name.
QString agentOfRunFolder(const QString& dir)
{
    // Counted from the end, so the depth of the data home does not matter:
    // "/data/agents/chat/runs/17" gives five parts, and part 5 - 3 = 2 is "chat". Fewer than three
    // parts name no agent.
    const QStringList parts = QDir::cleanPath(dir).split(u'/', Qt::SkipEmptyParts);
    return parts.size() >= 3 ? parts.at(parts.size() - 3) : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Launch arguments

namespace {

// A feature's pick; an empty text counts as no pick.
std::optional<QString> pick(const Setting<QString>& setting)
{
    // Read once, so the text tested for emptiness is the very text returned.
    const QString v = setting.get();
    return v.isEmpty() ? std::nullopt : std::optional(v);
}

} // namespace

std::optional<QString> AgentEngine::model(const QString& feature) { return pick(models_settings::model(feature)); }

std::optional<QString> AgentEngine::effort(const QString& feature) { return pick(models_settings::effort(feature)); }

QStringList AgentEngine::modelArgs(const QString& feature)
{
    if (const auto m = model(feature))
        return {QStringLiteral("--model"), *m};
    return {};
}

QStringList AgentEngine::imageArgs(const std::optional<Agent>& agent, const std::optional<QString>& dir)
{
    QString name;
    if (agent)
        name = agent->name;
    else if (dir)
        name = agentOfRunFolder(*dir);
    // A screenshot meant for another agent stays pending and is not sent along here.
    if (name.isEmpty() || !store_.pendingImage() || store_.pendingImage()->agent != name)
        return {};
    const auto path = writeTemp(QStringLiteral("shot"), QStringLiteral("png"), store_.pendingImage()->png);
    if (!path)
        return {};
    // Cleared only once the file is written, so a failed write loses nothing. From here on the
    // file is the only copy this class hands on, and the caller must launch with it.
    store_.setPendingImage(std::nullopt);
    // The list holds either nothing or exactly these two items; callers rely on that when they
    // take at(1) as the file to hand over.
    return {QStringLiteral("--image"), *path};
}

// ---------------------------------------------------------------------------------------------
// Making

AgentEngine::AgentEngine(AgentStore& store, QObject* parent) : AgentEngine(store, Deps{}, parent) {}

// The distant past as last meeting puts the first call of board() far outside the one-minute gap,
// so it is not held up by a meeting that never was.
AgentEngine::AgentEngine(AgentStore& store, Deps deps, QObject* parent)
    : QObject(parent), store_(store), deps_(std::move(deps)), lastMeeting_(ScheduleTime::distantPast())
{
}

AgentEngine& AgentEngine::shared()
{
    // Never released, like the store it works over: launches in flight call back into it.
    static AgentEngine* engine = new AgentEngine(AgentStore::shared());
    return *engine;
}

void AgentEngine::setDeps(Deps deps) { deps_ = std::move(deps); }

// Returns a copy, which decide(), draftMission() and loadPlugins() each change for their own
// process without touching the others.
QProcessEnvironment AgentEngine::environment() const
{
    return deps_.environment ? deps_.environment() : Zephle::engineEnv();
}

std::optional<QString> AgentEngine::writeTemp(const QString& kind, const QString& ext, const QByteArray& bytes) const
{
    const auto folder = deps_.tempFolder ? deps_.tempFolder() : foundation::privateTempFolder();
    if (!folder)
        return std::nullopt;
    return foundation::writePrivateTempFile(*folder, kind, ext, bytes);
}

// ---------------------------------------------------------------------------------------------
// Work through the launcher

void AgentEngine::ask(const Agent& agent, const QString& question) { ask(agent, question, Started()); }

// The mission decides which model setting applies: an agent with one uses "agents", a plain one
// "chat". Returns true in every case, since a picture that cannot be written is simply left out
// and the question still goes.
bool AgentEngine::ask(const Agent& agent, const QString& question, Started started)
{
    QStringList args{QStringLiteral("run"), agent.name, question};
    const QStringList image = imageArgs(agent, std::nullopt);
    args += image;
    args += modelArgs(agent.mission ? kAgents : kChat);
    store_.zephle(args, std::move(started), image.isEmpty() ? QStringList() : QStringList{image.at(1)});
    return true;
}

// The picture comes in as an argument, so the store's pending screenshot is neither used nor
// cleared. No "--model" is passed on this path.
void AgentEngine::ask(const QByteArray& png, const QString& question, Started started)
{
    // The agent is chosen before the picture is written, so a refused question leaves no
    // screenshot behind.
    const std::optional<QString> agent = screenshotAgent();
    if (!agent) {
        if (started)
            started(std::nullopt);
        return;
    }
    const QString name = *agent;
    const auto path = writeTemp(QStringLiteral("shot"), QStringLiteral("png"), png);
    if (!path) {
        if (started)
            started(std::nullopt);
        return;
    }
    store_.zephle({QStringLiteral("run"), name, question, QStringLiteral("--image"), *path}, std::move(started),
                  {*path});
}

std::optional<QString> AgentEngine::screenshotAgent() const
{
    if (const auto chat = store_.chatAgent())
        return chat->name;
    if (store_.agents().isEmpty())
        return std::nullopt;
    return store_.agents().first().name;
}

QString AgentEngine::chatContext(const Agent& agent) const
{
    QList<Run> own;
    // The order of pulls() is kept, and the text below promises newest first, so pulls() has to
    // deliver them that way.
    for (const Run& r : store_.pulls(agent)) {
        if (!r.satellite())
            own.append(r);
        // Three own runs are picked before their results are looked at: if one of them has no
        // result yet, the context holds two reports, not an older third.
        if (own.size() == 3)
            break;
    }
    QStringList entries;
    for (const Run& r : std::as_const(own)) {
        const auto result = r.result();
        if (!result)
            continue; // the next older reports do not stand in for it
        const QString kind = r.kind ? AgentStore::capitalized(*r.kind) : QStringLiteral("Pull");
        entries.append(kind + QStringLiteral(" of ") + r.id + QStringLiteral(":\n\n") + *result);
    }
    // The mission's title wins; without a mission the assistant goes by its persona name, and
    // others by their capitalized folder name.
    QString title;
    if (agent.mission)
        title = agent.mission->title;
    else if (agent.name == kChat)
        title = store_.deps().personaName();
    else
        title = AgentStore::capitalized(agent.name);
    return QStringLiteral("You're chatting about the mission \"") + title
           + QStringLiteral("\". The latest reports, newest first:\n\n")
           + (entries.isEmpty() ? QStringLiteral("(no pulls yet)") : entries.join(QStringLiteral("\n\n---\n\n")));
}

void AgentEngine::chat(const Agent& agent, const QString& text) { chat(agent, text, Started()); }

bool AgentEngine::chat(const Agent& agent, const QString& text, Started started)
{
    // The context must be on disk before the launch, which only passes its path. Failing here
    // returns before the launcher is reached, so `started` stays uncalled.
    const auto path = writeTemp(QStringLiteral("context"), QStringLiteral("md"), chatContext(agent).toUtf8());
    if (!path) {
        store_.deps().log(QStringLiteral("chat: could not write the context of ") + agent.name);
        return false;
    }
    QStringList args{QStringLiteral("run"),       agent.name, text, QStringLiteral("--kind"), kChat,
                     QStringLiteral("--context"), *path};
    // A chat turn uses the "agents" model even for an agent without a mission, unlike ask().
    args += modelArgs(kAgents);
    store_.zephle(args, std::move(started), {*path});
    return true;
}

void AgentEngine::follow(const Conversation& conversation, const QString& text)
{
    follow(conversation, text, Started());
}

bool AgentEngine::follow(const Conversation& conversation, const QString& text, Started started)
{
    // Goes from the newest turn back to the first with a session file: with sessions in turns 1
    // and 2 but not in 3, turn 2 is continued. The file is looked for on disk at the time of
    // sending.
    for (auto it = conversation.turns.crbegin(); it != conversation.turns.crend(); ++it) {
        if (!QFileInfo::exists(it->dir + QStringLiteral("/session_id")))
            continue;
        const QString agent = agentOfRunFolder(it->dir);
        QStringList args{QStringLiteral("follow"), it->id, text};
        // Taken only after a turn with a session is found, so a follow-up that returns false
        // leaves the screenshot pending.
        const QStringList image = imageArgs(std::nullopt, it->dir);
        args += image;
        // Only the run folder is at hand here, not the Agent, so the "mission-" prefix of the
        // folder name stands in for the mission test of ask().
        args += modelArgs(agent.startsWith(QLatin1String("mission-")) ? kAgents : kChat);
        store_.zephle(args, std::move(started), image.isEmpty() ? QStringList() : QStringList{image.at(1)});
        return true;
    }
    return false;
}

void AgentEngine::stop(const Agent& agent)
{
    // The callback may come after the store is gone, so it holds a guarded pointer and not `this`.
    QPointer<AgentStore> store(&store_);
    store_.zephle({QStringLiteral("stop"), agent.name}, [store](std::optional<QString>) {
        if (store)
            store->refresh();
    });
}

bool AgentEngine::board(const std::optional<QString>& circle, const QStringList& invite, const QString& agenda,
                        Started started)
{
    const QDateTime now = store_.deps().clock->now();
    // Positive when the last meeting lies in the past: 30 s ago gives 30,000 and holds a new one
    // up, 60,000 no longer does.
    const qint64 since = lastMeeting_.msecsTo(now);
    // A clock set back makes the last meeting look ahead of now; that does not hold one up.
    bool running = since >= 0 && since < kMeetingGapMs;
    for (const Run& r : store_.runs().value(kChat)) {
        if (running)
            break;
        if (r.kind != kBoard || r.status != QLatin1String("working"))
            continue;
        // A working meeting without a readable date does not block. One started 59 minutes ago
        // (3,540,000 ms) does, one started a full hour ago does not.
        const auto date = r.date();
        running = date && date->msecsTo(now) < kMeetingHoldMs;
    }
    if (running) {
        store_.deps().log(QStringLiteral("meeting: skipped, one is already running"));
        return false;
    }
    // Set before the launch, so a second call right behind this one is refused though no run
    // folder exists yet. It stays set even if the engine then starts nothing.
    lastMeeting_ = now;

    QStringList args{kBoard};
    // An empty circle is no circle: as a positional it would name a team without a name.
    if (circle && !circle->isEmpty())
        args.append(*circle);
    // Invited names travel as one argument: "a" and "b" become "--with" "a,b".
    if (!invite.isEmpty())
        args << QStringLiteral("--with") << invite.join(u',');
    if (!agenda.isEmpty())
        args << QStringLiteral("--agenda") << agenda;
    args += modelArgs(kAgents);
    store_.zephle(args, std::move(started));
    return true;
}

// Takes the first match, so it relies on the store's list being newest first.
std::optional<Run> AgentEngine::lastBoard() const
{
    for (const Run& r : store_.runs().value(kChat))
        if (r.kind == kBoard)
            return r;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The engine processes run here

void AgentEngine::direct(const QStringList& args, const QProcessEnvironment& env, bool keepStderr,
                         std::function<void(bool, int, const QByteArray&, const QByteArray&)> ended)
{
    const std::optional<QString>& root = store_.root();
    if (!root) {
        // Never a program from whatever folder the app was started in.
        store_.deps().log(QStringLiteral("helper failed to start: no engine root is set"));
        // Called before direct() returns, so callers must be ready for an answer within their own
        // call.
        ended(false, -1, {}, QByteArrayLiteral("no engine root is set"));
        return;
    }
    foundation::ProcessRunner::Request request;
    request.program = *root + u'/' + Zephle::cliFor(root);
    request.args = args;
    request.environment = env;
    request.outCap = kOutputCap;
    // A cap of 0 keeps no error output; only decide() asks for it, because there the error text is
    // the answer.
    request.errCap = keepStderr ? kOutputCap : 0;
    request.timeLimitMs = deps_.directTimeoutMs;
    request.scheduler = store_.deps().scheduler;
    // Copied, since setDeps() may change the limit before the answer comes; the log then still
    // names the limit this process ran with.
    const qint64 limitMs = deps_.directTimeoutMs;
    // Dropped with this object; a store gone first drops the answer too.
    const QPointer<AgentStore> store(&store_);
    foundation::ProcessRunner::run(
        std::move(request), this,
        [this, store, args, limitMs, ended = std::move(ended)](const foundation::ProcessRunner::Result& r) {
            if (!store)
                return;
            if (!r.started) {
                store_.deps().log(QStringLiteral("helper failed to start: ") + r.error);
                ended(false, -1, {}, r.error.toUtf8());
                return;
            }
            QByteArray err = r.err;
            // A stopped process still counts as started. Its status is not 0, so decide() shows
            // the error text with the line added here.
            if (r.timedOut) {
                store_.deps().log(QStringLiteral("helper ") + args.value(0) + QStringLiteral(" stopped after ")
                                  + QString::number(limitMs / 1000) + QStringLiteral(" s"));
                err += QByteArrayLiteral("\nzephle: no answer after 5 minutes");
            }
            ended(true, r.status(), r.out, err);
        });
}

void AgentEngine::decide(const QString& text, const Run& board, std::function<void(const QString&)> done)
{
    QProcessEnvironment env = environment();
    // Removed even when the base environment carries it; only draftMission() sets this variable.
    env.remove(QStringLiteral("ZEPHLE_CLAUDE"));
    // Status 0 passes on the output, anything else the error text; either one becomes an empty
    // text when it is not valid UTF-8.
    direct({QStringLiteral("decide"), board.id, text}, env, true,
           [done = std::move(done)](bool started, int status, const QByteArray& out, const QByteArray& err) {
               if (!done)
                   return;
               // The caller hears of a failed start too: it waits for this answer.
               if (!started)
                   done(QStringLiteral("zephle: the engine could not be started: ") + QString::fromUtf8(err) + u'\n');
               else
                   done(utf8(status == 0 ? out : err));
           });
}

void AgentEngine::draftMission(const QString& goal, std::function<void(Draft)> done)
{
    QProcessEnvironment env = environment();
    // Replaces a value already in the environment; without a path from the store, that value stays
    // as it is.
    if (const auto claude = store_.claudePath())
        env.insert(QStringLiteral("ZEPHLE_CLAUDE"), *claude);
    QStringList args{QStringLiteral("draft-mission"), goal};
    args += modelArgs(kAgents);
    // The exit status is not looked at: a printed object is used whatever it is.
    direct(args, env, false, [done = std::move(done)](bool started, int, const QByteArray& out, const QByteArray&) {
        if (done)
            done(started ? parseDraft(out) : std::nullopt);
    });
}

void AgentEngine::loadPlugins()
{
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("ZEPHLE_CLAUDE"));
    // The answer needs only the store, so the callback holds a guarded pointer to it. Nothing is
    // published when the process did not start, so the earlier list stays.
    QPointer<AgentStore> store(&store_);
    direct({QStringLiteral("plugins")}, env, false,
           [store](bool started, int, const QByteArray& out, const QByteArray&) {
               if (started && store)
                   store->setPlugins(parsePlugins(out));
           });
}

AgentEngine::Draft AgentEngine::parseDraft(const QByteArray& output)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(output, &error);
    // The whole output must be one JSON object; a stray line before or after it yields none.
    // Fields are not checked, so "{}" counts as a draft.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QList<AgentEngine::Plugin> AgentEngine::parsePlugins(const QByteArray& output)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<Plugin> list;
    for (const QJsonValue& v : doc.array()) {
        // One bad entry discards the whole list, so a caller gets either every plug-in or none.
        if (!v.isObject())
            return {};
        const QJsonObject o = v.toObject();
        const QJsonValue name = o.value(QLatin1String("name")), title = o.value(QLatin1String("title")),
                         description = o.value(QLatin1String("description")), skills = o.value(QLatin1String("skills"));
        // A missing key reads as an undefined value and fails these tests just like a wrong type.
        // Empty texts and an empty skills array pass.
        if (!name.isString() || !title.isString() || !description.isString() || !skills.isArray())
            return {};
        Plugin p{name.toString(), title.toString(), description.toString(), {}};
        for (const QJsonValue& s : skills.toArray()) {
            if (!s.isString())
                return {};
            p.skills.append(s.toString());
        }
        list.append(p);
    }
    return list;
}
