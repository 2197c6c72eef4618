/*
 * Asks the engine for its tool switches, keeps the decoded list and sends back one change at a
 * time. load() and set() both go through the injected engine function; the answer arrives later in
 * a lambda that holds a QPointer, because the model may be gone by then. Decoding is all or
 * nothing, so one malformed agent or tool empties the list. set() changes the shown list before
 * the engine answers, and the answer then decides whether the change stays, is undone or is
 * replaced by a fresh load.
 */
#include "base/agents/toolbox_model.h"
#include "base/foundation/plain_text.h"

#include "base/foundation/clock.h"
#include "base/foundation/process_runner.h"
#include "base/foundation/strict_json.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/zephle.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

// The list is a few kilobytes; an engine that prints without end is not read without end.
constexpr qsizetype kOutputLimit = 8 * 1024 * 1024;

using foundation::codePointLess;

std::optional<ToolboxTool> decodeTool(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    foundation::JsonReader r(value.toObject());
    ToolboxTool t;
    t.id = r.string(QStringLiteral("id"));
    t.title = r.string(QStringLiteral("title"));
    t.touches = r.string(QStringLiteral("touches"));
    t.on = r.boolean(QStringLiteral("on"));
    t.orgOff = r.boolean(QStringLiteral("orgOff"));
    if (!r.ok())
        return std::nullopt;
    return t;
}

std::optional<ToolboxAgent> decodeAgent(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    foundation::JsonReader r(value.toObject());
    ToolboxAgent a;
    a.name = r.string(QStringLiteral("name"));
    a.title = r.string(QStringLiteral("title"));
    a.mission = r.boolean(QStringLiteral("mission"));
    const QJsonArray tools = r.array(QStringLiteral("tools"));
    if (!r.ok())
        return std::nullopt;
    // One bad tool rejects its agent, and through decode() the whole list, so a list with some
    // switches missing is never shown.
    for (const QJsonValue& v : tools) {
        const auto tool = decodeTool(v);
        if (!tool)
            return std::nullopt;
        a.tools.append(*tool);
    }
    return a;
}

} // namespace

QString ToolboxAgent::shownTitle(const QString& personaName) const
{
    // The title the engine sent for "chat" is ignored: with the persona "Nova" the row reads
    // "Nova, Chat and calls".
    if (name == QLatin1String("chat"))
        return personaName + QStringLiteral(", Chat and calls");
    return title;
}

QString ToolboxAgent::shownTitle() const { return shownTitle(Marlo::name()); }

size_t qHash(const ToolboxTool& t, size_t seed) { return qHashMulti(seed, t.id, t.title, t.touches, t.on, t.orgOff); }

size_t qHash(const ToolboxAgent& a, size_t seed)
{
    seed = qHashMulti(seed, a.name, a.title, a.mission);
    // Tools are folded in one after another, so their order counts, as it does when two lists are
    // compared.
    for (const ToolboxTool& t : a.tools)
        seed = qHash(t, seed);
    return seed;
}

ToolboxModel::ToolboxModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Only the functions left empty get a default, so a caller can replace one and keep the rest.
    if (!deps_.engine)
        deps_.engine = [](const QStringList& args, std::function<void(const Answer&)> done) {
            runEngine(Zephle::root(), Zephle::engineEnv(), args, std::move(done));
        };
    if (!deps_.personaName)
        deps_.personaName = [] { return Marlo::name(); };
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
}

QList<ToolboxAgent> ToolboxModel::decode(const QByteArray& output, const QString& personaName)
{
    // Anything around the object (a warning line, a second object) fails the whole list.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    foundation::JsonReader r(doc.object());
    const QJsonArray list = r.array(QStringLiteral("agents"));
    if (!r.ok())
        return {};
    QList<ToolboxAgent> agents;
    for (const QJsonValue& v : list) {
        const auto agent = decodeAgent(v);
        // The agents decoded so far are given up too; the caller gets a full list or none.
        if (!agent)
            return {};
        if (!agent->tools.isEmpty())
            agents.append(*agent);
    }
    // The name, not the shown title, puts the assistant first. The others compare by code point,
    // so "Zoo" (Z is 90) comes before "apple" (a is 97).
    std::stable_sort(agents.begin(), agents.end(), [&](const ToolboxAgent& a, const ToolboxAgent& b) {
        const bool aChat = a.name == QLatin1String("chat");
        const bool bChat = b.name == QLatin1String("chat");
        if (aChat != bChat)
            return aChat;
        return codePointLess(a.shownTitle(personaName), b.shownTitle(personaName));
    });
    return agents;
}

void ToolboxModel::setLoading(bool loading)
{
    if (loading_ == loading)
        return;
    loading_ = loading;
    emit loadingChanged();
}

// An equal list sends no signal, so a repeated load that finds nothing new leaves listeners
// undisturbed.
void ToolboxModel::publish(const QList<ToolboxAgent>& agents)
{
    if (agents_ == agents)
        return;
    agents_ = agents;
    emit agentsChanged();
}

void ToolboxModel::load()
{
    // Counts overlapping loads. Two loads started together bring it to 2; the first answer leaves
    // 1 and loading stays on, the second leaves 0 and ends it.
    ++pendingLoads_;
    setLoading(true);
    QPointer<ToolboxModel> self(this);
    deps_.engine({QStringLiteral("toolbox")}, [self](const Answer& answer) {
        if (!self)
            return;
        // Only `started` is asked here, not the exit status: whatever a started engine printed
        // goes through decode().
        if (answer.started)
            self->publish(decode(answer.out, self->deps_.personaName()));
        else
            self->deps_.log(QStringLiteral("toolbox: the engine could not be started; the list is unchanged"));
        // Loading ends with the last answer of the loads under way.
        self->pendingLoads_ = std::max(0, self->pendingLoads_ - 1);
        if (self->pendingLoads_ == 0)
            self->setLoading(false);
    });
}

void ToolboxModel::set(const ToolboxAgent& agent, const ToolboxTool& tool, bool on)
{
    // Whole agents are compared, tools and switches included. A copy taken before a later change
    // of that agent matches nothing, and the call ends without asking the engine. The tool below
    // is matched by its id alone.
    const auto a = std::find(agents_.begin(), agents_.end(), agent);
    if (a == agents_.end())
        return;
    const auto t
        = std::find_if(a->tools.begin(), a->tools.end(), [&](const ToolboxTool& x) { return x.id == tool.id; });
    if (t == a->tools.end())
        return;
    t->on = on;
    emit agentsChanged();

    // The answer comes after this call has returned, so the lambda holds copies and not the
    // caller's references.
    const QString name = agent.name;
    const QString id = tool.id;
    const QString word = on ? QStringLiteral("on") : QStringLiteral("off");
    QPointer<ToolboxModel> self(this);
    deps_.engine({QStringLiteral("toolbox"), QStringLiteral("set"), name, id, word},
                 [self, name, id, on, word](const Answer& answer) {
                     if (!self)
                         return;
                     if (!answer.started) {
                         // Nothing reached the engine: the switch shows what is still in effect.
                         for (ToolboxAgent& x : self->agents_) {
                             if (x.name != name)
                                 continue;
                             for (ToolboxTool& y : x.tools) {
                                 // Goes back only while the switch still shows what this request
                                 // set. If turning it on fails, on becomes off; if a later call
                                 // has already turned it off, it is left alone.
                                 if (y.id == id && y.on == on) {
                                     y.on = !on;
                                     emit self->agentsChanged();
                                 }
                             }
                         }
                         self->deps_.log(QStringLiteral("toolbox: ") + name + u' ' + id + u' ' + word
                                         + QStringLiteral(" not sent: the engine could not be started"));
                         return;
                     }
                     // The engine ran, so only it knows what is in effect now. Its list is loaded
                     // again instead of flipping the switch back by guess.
                     if (answer.status != 0) {
                         self->deps_.log(QStringLiteral("toolbox: ") + name + u' ' + id + u' ' + word
                                         + QStringLiteral(" refused (exit=") + QString::number(answer.status) + u')');
                         self->load();
                         return;
                     }
                     // Sent only after exit status 0, so listeners do not act on a change that was
                     // refused or never sent.
                     if (name == QLatin1String("chat"))
                         emit self->chatToolsChanged();
                     self->deps_.log(QStringLiteral("toolbox: ") + name + u' ' + id + u' ' + word);
                 });
}

void ToolboxModel::runEngine(const std::optional<QString>& root, const QProcessEnvironment& env,
                             const QStringList& args, std::function<void(const Answer&)> done,
                             foundation::Scheduler* scheduler, qint64 timeoutMs)
{
    foundation::ProcessRunner::Request request;
    // Without a root there is no program: the runner answers that nothing started.
    if (root)
        request.program = *root + QLatin1Char('/') + Zephle::cliFor(root);
    request.args = args;
    request.environment = env;
    request.outCap = kOutputLimit;
    request.timeLimitMs = timeoutMs;
    request.scheduler = scheduler;
    // An engine past the limit is killed; its end is reported as an answer with a failed status.
    foundation::ProcessRunner::run(std::move(request), nullptr,
                                   [done = std::move(done)](const foundation::ProcessRunner::Result& r) {
                                       // An empty `done` is allowed: the engine still runs and its
                                       // answer is dropped.
                                       if (!done)
                                           return;
                                       Answer a;
                                       a.started = r.started;
                                       a.status = r.status();
                                       a.out = r.out;
                                       done(a);
                                   });
}
