/*
 * Keeps the set-up window's state and moves it along two asynchronous paths, with changed()
 * telling the window. On the first, tick() or the window puts a token in token_, use() checks it,
 * and the bridge's answer fills bot_ or problem_; refreshCode() then shows a pairing code until an
 * owner is known. On the second, makeDraft() sends the goal out, missionFrom() turns the answer
 * into draft_ or goalProblem_, and startGoal() saves and announces the draft. checking_ and
 * drafting_ mark a request under way, and both callbacks test that the model still exists before
 * touching it.
 */
#include "base/telegram/marlo_setup_model.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/mission_folder.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/plain_text.h"
#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "base/shell/feature.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/shell/shell_settings.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_reports.h"
#include "platform/defaults.h"
#include "platform/pasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace {

const Setting<QString>& nameSetting = shell_settings::personaName;
const Setting<qint64>& lookSetting = shell_settings::personaLook;
const Setting<double>& updatedSetting = shell_settings::personaUpdated;

QStringList stringList(const QJsonValue& v)
{
    // All or nothing: one entry that is not a string empties the whole list, so ["a", 3] gives no
    // entries rather than "a" alone.
    if (!v.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return {};
        out << e.toString();
    }
    return out;
}

Mission::Sources sourcesOf(const QJsonObject& entry)
{
    Mission::Sources s;
    s.reddit = stringList(entry.value(QLatin1String("reddit")));
    const QJsonValue hn = entry.value(QLatin1String("hn"));
    // An empty or non-string value leaves hn as constructed, so no blank entry is stored.
    if (hn.isString() && !hn.toString().isEmpty())
        s.hn = hn.toString();
    s.web = stringList(entry.value(QLatin1String("web")));
    return s;
}

} // namespace

MarloSetupModel::Deps MarloSetupModel::Deps::process() { return wired::make<Deps>("MarloSetupModel::Deps"); }

MarloSetupModel::MarloSetupModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // These two are used without a check. The other pointers and functions may be unset, and their
    // uses test for that first.
    Q_ASSERT(deps_.defaults && deps_.scheduler);
    name_ = Marlo::name(*deps_.defaults);
    look_ = Marlo::lookIndex(*deps_.defaults);
    // A token already on the clipboard when the window opens is not taken: it may be old.
    lastChange_ = deps_.pasteboard ? deps_.pasteboard->changeCount() : 0;
    // A rename made elsewhere shows in the texts that name the persona.
    connect(deps_.defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == shell_settings::personaName.key)
            emit changed();
    });
    if (deps_.telegram)
        connect(deps_.telegram, &Telegram::changed, this, [this] {
            // The owner may just have become known, so the code is refreshed first and listeners
            // read a code and an owner that agree.
            refreshCode();
            emit changed();
        });
}

// The timer's callback holds a bare this, so it must be cancelled before the object goes.
MarloSetupModel::~MarloSetupModel() { stopWatch(); }

void MarloSetupModel::setName(const QString& name)
{
    // As typed, but no longer than a name is kept: the reader trims it and falls back to "Marlo"
    // when nothing is left, and what is stored is what the field shows.
    name_ = foundation::graphemePrefix(name, Marlo::maxName);
    nameSetting.set(*deps_.defaults, name_);
    emit changed();
}

void MarloSetupModel::setLook(qint64 look)
{
    // Out-of-range picks land on the nearest end: -1 becomes 0, and with five looks 9 would become
    // 4. The setting and the avatar both get the clamped value.
    look_ = std::clamp<qint64>(look, 0, Marlo::looks().size() - 1);
    lookSetting.set(*deps_.defaults, look_);
    updatedSetting.set(*deps_.defaults, deps_.now ? deps_.now() : 0);
    Marlo::writeAvatar(deps_.avatarFile, int(look_));
    emit changed();
}

void MarloSetupModel::setToken(const QString& token)
{
    // Setting the same text emits nothing, so a field that writes its value back on changed() does
    // not loop.
    if (token_ == token)
        return;
    token_ = token;
    emit changed();
}

// Forgets the bot in this window only; the bridge is not told. With bot_ empty, tick() takes
// tokens from the clipboard again, even one copied while the bot was connected and still there.
void MarloSetupModel::clearBot()
{
    bot_.reset();
    code_.reset();
    emit changed();
}

void MarloSetupModel::setGoal(const QString& goal)
{
    if (goal_ == goal)
        return;
    goal_ = goal;
    emit changed();
}

void MarloSetupModel::clearDraft()
{
    draft_.reset();
    emit changed();
}

bool MarloSetupModel::connected() const { return bot_ && deps_.telegram && deps_.telegram->ownerName(); }

void MarloSetupModel::refreshCode()
{
    // Stays none unless this window has a bot and no owner is known, which takes a shown code away
    // once the owner writes. This runs on every tick, so it emits only when the code differs.
    std::optional<QString> code;
    if (bot_ && deps_.telegram && !deps_.telegram->ownerName() && deps_.pairingCode)
        code = deps_.pairingCode();
    if (code != code_) {
        code_ = code;
        emit changed();
    }
}

void MarloSetupModel::watchClipboard()
{
    Marlo::writeAvatar(deps_.avatarFile, Marlo::lookIndex(*deps_.defaults));
    // Ends an earlier timer first, so calling this twice still leaves one running.
    stopWatch();
    timer_ = deps_.scheduler->every(watchMs, [this] { tick(); });
    refreshCode();
}

void MarloSetupModel::stopWatch()
{
    if (timer_)
        deps_.scheduler->cancel(timer_);
    // Zero means no timer, which is what watching() reads.
    timer_ = 0;
}

void MarloSetupModel::tick()
{
    // A code that ran out while the owner was away is replaced in view.
    refreshCode();
    if (!deps_.pasteboard)
        return;
    const qint64 count = deps_.pasteboard->changeCount();
    if (count == lastChange_ || bot_ || checking_)
        return; // a change seen while connected or checking is looked at again later
    // Noted before the text is read, so a copy is examined once: with 7 noted, count 8 is looked
    // at now and skipped on later ticks, whatever it held.
    lastChange_ = count;
    const auto text = deps_.pasteboard->string();
    if (!text)
        return;
    const QString trimmed = text->trimmed();
    if (!tokenForm(trimmed))
        return; // anything else copied meanwhile is none of the set-up's business
    // use() reads token_, so the caught text has to be there before the call.
    token_ = trimmed;
    emit changed();
    use();
}

bool MarloSetupModel::tokenForm(const QString& text)
{
    // At least five digits, a colon, then at least 30 letters, digits, underscores or hyphens:
    // five digits and a colon fit with 30 letters after them, not with 29.
    static const QRegularExpression form(QStringLiteral("^\\d{5,}:[A-Za-z0-9_-]{30,}$"));
    return form.match(text.trimmed()).hasMatch();
}

void MarloSetupModel::use()
{
    const QString token = token_.trimmed();
    if (!tokenForm(token)) {
        problem_ = badToken;
        emit changed();
        return;
    }
    // Set before the request goes out: tick() takes nothing from the clipboard while it is true,
    // so no second check starts from there.
    checking_ = true;
    problem_.reset();
    emit changed();
    if (!deps_.telegram) {
        checking_ = false;
        problem_ = refusedToken;
        emit changed();
        return;
    }
    QPointer<MarloSetupModel> self(this);
    // The token is captured as sent, because token_ can be edited before the answer comes.
    deps_.telegram->setUp(token, this, [self, token](std::optional<QString> username) {
        if (!self)
            return;
        self->checking_ = false;
        if (username) {
            self->bot_ = *username;
            // The token is the bot's key: once the bridge keeps it, the clipboard lets it go.
            platform::Pasteboard* board = self->deps_.pasteboard;
            // Cleared only if it still holds this very token, so something copied since is kept.
            // The returned count becomes the last one seen, so tick() does not take the clearing
            // for a new copy.
            if (board && board->string().value_or(QString()).trimmed() == token)
                self->lastChange_ = board->clearContents();
            // Done before refreshCode(), whose own changed() may reach the window while this
            // callback is still running.
            self->token_.clear();
            self->refreshCode();
        } else {
            self->problem_ = refusedToken;
        }
        emit self->changed();
    });
}

void MarloSetupModel::makeDraft()
{
    const QString goal = foundation::trimBlanks(goal_);
    // A call while a draft is under way is dropped, not queued, so two answers never compete for
    // draft_.
    if (goal.isEmpty() || drafting_)
        return;
    drafting_ = true;
    goalProblem_.reset();
    draft_.reset();
    emit changed();
    if (!deps_.draftMission) {
        drafting_ = false;
        goalProblem_ = noGoal;
        emit changed();
        return;
    }
    QPointer<MarloSetupModel> self(this);
    // The goal is captured as sent, since it becomes the brief when the answer has none, even if
    // goal_ was edited meanwhile.
    deps_.draftMission(goal, [self, goal](std::optional<QJsonObject> answer) {
        if (!self)
            return;
        self->drafting_ = false;
        const Drafted d = missionFrom(answer, goal);
        if (d.mission)
            self->draft_ = d.mission;
        else
            self->goalProblem_ = d.problem;
        emit self->changed();
    });
}

MarloSetupModel::Drafted MarloSetupModel::missionFrom(const std::optional<QJsonObject>& answer, const QString& goal)
{
    const QJsonValue title = answer ? answer->value(QLatin1String("title")) : QJsonValue();
    // A missing answer ends here too, because its title is a null value; the dereference below
    // relies on that.
    if (!title.isString() || title.toString().isEmpty())
        return {std::nullopt, noGoal};
    const QJsonObject& a = *answer;
    const QJsonValue brief = a.value(QLatin1String("brief"));
    const QJsonValue agents = a.value(QLatin1String("agents"));
    QList<QJsonObject> entries;
    if (agents.isArray())
        for (const QJsonValue& e : agents.toArray())
            if (e.isObject())
                entries << e.toObject();
    // Four underscores in the title, the brief or an entry reject the answer: "Track parcel ____"
    // yields needsDetail and no mission. Entries are searched as compact JSON, so nested fields
    // count too.
    const QString blank = QStringLiteral("____");
    bool placeholder = title.toString().contains(blank) || (brief.isString() && brief.toString().contains(blank));
    for (const QJsonObject& e : entries)
        placeholder = placeholder || QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)).contains(blank);
    if (placeholder)
        return {std::nullopt, needsDetail};

    Mission m;
    m.title = title.toString();
    m.brief = brief.isString() ? brief.toString() : goal;
    const QJsonValue kind = a.value(QLatin1String("kind"));
    // Another kind, or none, leaves m.kind unset and takes the daily branch below. A watch looks
    // every 4 hours, a task is given no schedule, and the rest run at 08:00.
    if (kind == QJsonValue(QStringLiteral("watch")) || kind == QJsonValue(QStringLiteral("task")))
        m.kind = kind.toString();
    if (m.kind == QLatin1String("watch")) {
        Mission::Schedule s;
        s.everyHours = 4;
        m.schedule = s;
        const QJsonValue until = a.value(QLatin1String("until"));
        m.watch = Mission::Watch{until.isString() ? until.toString() : QString()};
    } else if (!m.kind) {
        Mission::Schedule s;
        s.dailyAt = QStringLiteral("08:00");
        m.schedule = s;
    }
    // A single entry's sources go on the mission itself and its name is dropped. Two or more
    // become satellites; with no entries neither is set.
    if (entries.size() == 1) {
        m.sources = sourcesOf(entries.first());
    } else if (entries.size() > 1) {
        QList<Mission::Satellite> team;
        for (const QJsonObject& e : entries) {
            Mission::Satellite s;
            const QJsonValue name = e.value(QLatin1String("name"));
            s.name = name.isString() ? name.toString() : QStringLiteral("source");
            s.sources = sourcesOf(e);
            team << s;
        }
        m.satellites = team;
    }
    return {m, QString()};
}

QString MarloSetupModel::when(const Mission& mission)
{
    // Lower-cased because announcement() puts it in the middle of a sentence.
    return mission.schedule ? mission.schedule->label().toLower() : QStringLiteral("once, now");
}

QString MarloSetupModel::announcement(const Mission& mission)
{
    return "Your first goal is set: " + mission.title + ", " + when(mission) + ". I'll send what I find here.";
}

std::optional<QString> MarloSetupModel::saveAndPull(AgentStore& store, const Mission& mission)
{
    // A folder no mission holds, named here so the written file can be looked at afterwards: the
    // store logs a failed write but does not answer it.
    const QString home = store.deps().home;
    const QString folder = MissionFolder::freeFolder(home, mission.title);
    store.save(mission, folder, true, false);
    const auto written = foundation::readFile(home + u'/' + folder + QStringLiteral("/mission.json"));
    // A file that exists but does not decode counts as not saved, the same as a missing one.
    if (!written || !Mission::decode(*written))
        return std::nullopt;
    return folder;
}

void MarloSetupModel::startGoal()
{
    if (!draft_)
        return;
    // Comes before the save, which also pulls the mission, so that run meets the feature already
    // switched on.
    if (deps_.switchMissionsOn)
        deps_.switchMissionsOn();
    // Only a mission that is on disk is announced: a goal that was never saved would never report.
    const std::optional<QString> agent = deps_.saveAndPull ? deps_.saveAndPull(*draft_) : std::nullopt;
    // draft_ is kept on failure, so the goal can be started again without a new draft.
    if (!agent) {
        goalProblem_ = notSaved;
        emit changed();
        return;
    }
    // The window promises the first report: it is owed from now on, whatever the digests say.
    if (deps_.awaitFirstReport)
        deps_.awaitFirstReport(*agent);
    started_ = draft_->title;
    startedWatch_ = draft_->kind == QLatin1String("watch");
    goalProblem_.reset();
    emit changed();
    if (deps_.share)
        deps_.share(announcement(*draft_));
}
