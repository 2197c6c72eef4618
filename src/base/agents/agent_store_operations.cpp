// The store's operations that change missions, agents and runs on disk: saving a mission, the
// pause and archive markers, the shelf of deleted missions, per-member models and efforts,
// team objectives, seen and rating marks, deleting conversations, the mode and the pasted
// screenshot.
#include "base/agents/agent_store.h"

#include "base/agents/agent_engine.h"

#include "base/agents/mission_folder.h"
#include "base/agents/teams_file.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/epoch_seconds.h"
#include "base/foundation/strict_json.h"
#include "base/foundation/swift_number.h"
#include "base/shell/log.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMission = QStringLiteral("mission.json");
const QString kPersona = QStringLiteral("persona.md");
const QString kDone = QStringLiteral("done");
const QString kArchived = QStringLiteral("archived");
const QString kShelved = QStringLiteral("shelved");
const QString kShelf = QStringLiteral("_trash");

// A name that stands for exactly one entry of a folder: no separators, not "." or "..".
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(0));
}

// Something is there, a dangling link included.
bool occupied(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A marker inside an existing folder; a folder that has gone is not made again by it.
bool writeMarker(const QString& dir, const QString& name, const QByteArray& bytes)
{
    return isFolder(dir) && foundation::writeFileAtomically(dir + u'/' + name, bytes);
}

void removeFile(const QString& path) { QFile::remove(path); }

// An empty marker says all by being there, so it is made in place: the atomic write's two syncs
// per run held a first visit to a mission for tens of milliseconds.
bool touchMarker(const QString& dir, const QString& name)
{
    if (!isFolder(dir))
        return false;
    const int fd = ::open(QFile::encodeName(dir + u'/' + name).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

QString AgentStore::ownFolder(const Agent& agent) const
{
    // Markers and memory live in the data home, also for an agent whose persona is built in:
    // the engine root is the installed program's and is never written.
    return deps_.home + u'/' + agent.name;
}

QString AgentStore::shelf() const { return deps_.home + u'/' + kShelf; }

QString AgentStore::ownTeamsFile() const { return TeamsFile::besideAgents(deps_.home); }

QString AgentStore::timeText() const { return foundation::swiftDescription(deps_.clock->nowMs() / 1000.0); }

void AgentStore::setTrasher(Trasher trasher) { trasher_ = std::move(trasher); }

void AgentStore::setAgentShower(std::function<void(const Agent&)> show) { showAgent_ = std::move(show); }

bool AgentStore::trashPath(const QString& path) const
{
    if (trasher_)
        return trasher_(path);
    return platform::Desktop::current().opener().trash(path).ok;
}

// ---------------------------------------------------------------------------------------------
// Saving

void AgentStore::save(const Mission& mission, const std::optional<QString>& folder, bool pullNow, bool keepState)
{
    const QString name = folder ? *folder : MissionFolder::freeFolder(deps_.home, mission.title);
    if (!plainName(name) || name == kShelf) {
        deps_.log(QStringLiteral("mission: could not save ") + name);
        return;
    }
    const QString dir = deps_.home + u'/' + name;
    // What the user wrote by hand and got wrong is theirs to mend; a save from a form or a
    // record read before the file broke would lose it for good.
    const QString file = dir + u'/' + kMission;
    if (occupied(file) && !isFolder(file)) {
        const auto existing = foundation::readFile(file);
        if (!existing || !Mission::decode(*existing)) {
            deps_.log(QStringLiteral("mission: ") + name
                      + QStringLiteral("/mission.json does not decode; not saving over it"));
            return;
        }
    }
    foundation::makePrivateFolders(dir); // a failure shows at the write

    const QByteArray bytes = mission.encode();
    // Whole or not at all: the engine reads this file while the app writes it.
    if (bytes.isEmpty() || !isFolder(dir) || !foundation::writeFileAtomically(file, bytes)) {
        deps_.log(QStringLiteral("mission: could not save ") + name);
        return;
    }
    if (!keepState)
        removeFile(dir + u'/' + kDone); // saving resumes a paused mission

    QPointer<AgentStore> self(this);
    auto ended = [self, name, mission, pullNow](std::optional<QString>) {
        if (self)
            self->missionInitEnded(name, mission, pullNow);
    };
    if (deps_.launcher) {
        zephle({QStringLiteral("mission-init"), name}, ended);
    } else {
        zephle({QStringLiteral("mission-init"), name}); // logs that nothing could start
        ended(std::nullopt);
    }
    deps_.log(QStringLiteral("mission saved: ") + name);
}

void AgentStore::missionInitEnded(const QString& folder, const Mission& mission, bool pullNow)
{
    // The engine gives a new mission its persona, without which no refresh lists it. When the
    // engine could not do that (none installed, or it failed), a plain one stands in, so the
    // saved mission is there to see and edit; the engine completes it at its next mission-init.
    const QString dir = deps_.home + u'/' + folder;
    const bool prepared = occupied(dir + u'/' + kPersona);
    if (!prepared && occupied(dir + u'/' + kMission)) {
        const QString title = mission.title.simplified();
        QString summary;
        for (const QString& line : mission.brief.split(u'\n'))
            if (!(summary = line.simplified()).isEmpty())
                break;
        if (summary.isEmpty())
            summary = title;
        const QString persona = QStringLiteral("# ") + title + QStringLiteral("\n\n> ") + summary + u'\n';
        if (writeMarker(dir, kPersona, persona.toUtf8()))
            deps_.log(QStringLiteral("mission: ") + folder
                      + QStringLiteral(" was not prepared by the engine; listed with a plain persona"));
    }
    refresh();
    // A mission the engine did not prepare would not pull either.
    if (!pullNow || !prepared)
        return;
    const auto it = std::find_if(agents_.cbegin(), agents_.cend(), [&](const Agent& a) { return a.name == folder; });
    if (it == agents_.cend())
        return;
    zephle(QStringList{QStringLiteral("pull"), it->name} + AgentEngine::modelArgs(QStringLiteral("agents")));
}

// ---------------------------------------------------------------------------------------------
// Pause and archive

void AgentStore::setActive(const Agent& agent, bool active)
{
    if (!plainName(agent.name))
        return;
    const QString dir = ownFolder(agent);
    if (active)
        removeFile(dir + u'/' + kDone);
    else
        writeMarker(dir, kDone, "paused\n");
    refresh();
}

void AgentStore::archive(const Agent& agent)
{
    if (!plainName(agent.name))
        return;
    writeMarker(ownFolder(agent), kArchived, timeText().toUtf8());
    refresh();
}

void AgentStore::unarchive(const Agent& agent)
{
    if (!plainName(agent.name))
        return;
    removeFile(ownFolder(agent) + u'/' + kArchived);
    refresh();
}

// ---------------------------------------------------------------------------------------------
// The shelf

std::optional<QString> AgentStore::moveFolder(const QString& name, const QString& from, const QString& to)
{
    if (!plainName(name) || !occupied(from + u'/' + name)) {
        deps_.log(QStringLiteral("mission: couldn't move ") + name + QStringLiteral(": there is no such folder"));
        return std::nullopt;
    }
    foundation::makePrivateFolders(to);
    QString dest = to + u'/' + name;
    if (occupied(dest)) {
        const QString stamped = dest + u'-' + QString::number(deps_.clock->nowMs() / 1000);
        dest = stamped;
        // Two of the same name in one second: count on rather than replace one.
        for (int n = 2; occupied(dest); ++n)
            dest = stamped + u'-' + QString::number(n);
    }
    if (!platform::renameNoReplace(from + u'/' + name, dest)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        deps_.log(QStringLiteral("mission: couldn't move ") + name + QStringLiteral(": ") + why);
        return std::nullopt;
    }
    return dest;
}

void AgentStore::trash(const Agent& agent)
{
    const auto dest = moveFolder(agent.name, deps_.home, shelf());
    if (!dest)
        return; // still where it was, archived as it was
    writeMarker(*dest, kShelved, timeText().toUtf8());
    // Off the archive only once it has really gone, so a failed move never brings an archived
    // mission back among the active ones.
    removeFile(*dest + u'/' + kArchived);
    refresh();
}

void AgentStore::restore(const QString& name, const QString& shelfDir)
{
    if (!plainName(name) || name == kShelf)
        return;
    if (occupied(deps_.home + u'/' + name)) {
        deps_.log(QStringLiteral("mission: ") + name + QStringLiteral(" already exists; not restoring over it"));
        return;
    }
    const auto dest = moveFolder(name, shelfDir, deps_.home);
    if (!dest)
        return;
    removeFile(*dest + u'/' + kShelved);
    refresh();
}

void AgentStore::deleteNow(const QString& name)
{
    if (plainName(name) && occupied(shelf() + u'/' + name))
        trashPath(shelf() + u'/' + name);
    emit changed();
}

QList<AgentStore::Shelved> AgentStore::shelved(const QString& shelfDir) const
{
    QStringList names
        = QDir(shelfDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QList<Shelved> out;
    for (const QString& name : std::as_const(names)) {
        if (!name.startsWith(QLatin1String("mission-")))
            continue;
        const QString dir = shelfDir + u'/' + name;
        std::optional<Mission> mission;
        if (const auto bytes = foundation::readFile(dir + u'/' + kMission))
            mission = Mission::decode(*bytes);
        std::optional<QDateTime> date;
        if (const auto text = Run::readText(dir + u'/' + kShelved)) {
            bool ok = false;
            const double seconds = text->trimmed().toDouble(&ok);
            if (const QDateTime at = foundation::epochMoment(seconds, QTimeZone::utc()); ok && at.isValid())
                date = at;
        }
        Shelved s;
        s.name = name;
        s.title = mission ? mission->title : name;
        s.icon = mission && mission->icon && !mission->icon->isEmpty() ? *mission->icon : QStringLiteral("newspaper");
        s.kind = mission && mission->kind && !mission->kind->isEmpty() ? *mission->kind : QStringLiteral("orbit");
        s.date = date;
        out.append(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const Shelved& a, const Shelved& b) {
        if (!b.date)
            return a.date.has_value();
        return a.date && *a.date > *b.date;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Model and effort per member

namespace {

using Field = std::optional<QString> Mission::*;
using SatelliteField = std::optional<QString> Mission::Satellite::*;

std::optional<QString> memberValue(const Agent& agent, const std::optional<QString>& member, Field field,
                                   SatelliteField satField)
{
    if (!agent.mission)
        return std::nullopt;
    const Mission& m = *agent.mission;
    if (!member)
        return m.*field;
    if (!m.satellites)
        return std::nullopt;
    for (const Mission::Satellite& s : *m.satellites)
        if (s.name == *member)
            return s.*satField;
    return std::nullopt;
}

// The mission with the value set where it belongs; none for an agent without a mission.
std::optional<Mission> withMemberValue(const Agent& agent, const std::optional<QString>& member, const QString& value,
                                       Field field, SatelliteField satField)
{
    if (!agent.mission)
        return std::nullopt;
    Mission m = *agent.mission;
    const std::optional<QString> stored = value.isEmpty() ? std::nullopt : std::optional(value);
    if (member && m.satellites) {
        for (Mission::Satellite& s : *m.satellites) {
            if (s.name == *member) {
                s.*satField = stored;
                return m;
            }
        }
    }
    m.*field = stored;
    return m;
}

} // namespace

std::optional<QString> AgentStore::model(const Agent& of, const std::optional<QString>& member) const
{
    return memberValue(of, member, &Mission::model, &Mission::Satellite::model);
}

std::optional<QString> AgentStore::effort(const Agent& of, const std::optional<QString>& member) const
{
    return memberValue(of, member, &Mission::effort, &Mission::Satellite::effort);
}

void AgentStore::setModel(const Agent& agent, const std::optional<QString>& member, const QString& model)
{
    if (const auto m = withMemberValue(agent, member, model, &Mission::model, &Mission::Satellite::model))
        save(*m, agent.name, false, true);
}

void AgentStore::setEffort(const Agent& agent, const std::optional<QString>& member, const QString& effort)
{
    if (const auto m = withMemberValue(agent, member, effort, &Mission::effort, &Mission::Satellite::effort))
        save(*m, agent.name, false, true);
}

// ---------------------------------------------------------------------------------------------
// Memory, seen and rating marks, conversations

std::optional<QString> AgentStore::memory(const Agent& agent) const
{
    if (!plainName(agent.name))
        return std::nullopt;
    const auto text = Run::readText(ownFolder(agent) + QStringLiteral("/memory.md"));
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

namespace {
// A run folder of this store's: agents/<agent>/runs/<id> in its agents folder. Run values
// come from the store, but a marker is never written anywhere else.
bool runFolderIn(const QString& home, const QString& dir)
{
    const QString clean = QDir::cleanPath(dir);
    if (!clean.startsWith(home + u'/'))
        return false;
    const QStringList parts = clean.mid(home.size() + 1).split(u'/');
    return parts.size() == 3 && parts[1] == QLatin1String("runs") && plainName(parts[0]) && plainName(parts[2]);
}
} // namespace

void AgentStore::markSeen(const QList<Run>& runs)
{
    QList<const Run*> kept;
    for (const Run& r : runs)
        if (r.status == QLatin1String("done") && !r.seen && runFolderIn(deps_.home, r.dir))
            kept.append(&r);
    if (kept.isEmpty())
        return;
    QSet<QString> marked;
    for (const Run* r : std::as_const(kept))
        if (touchMarker(r->dir, QStringLiteral("seen")))
            marked.insert(r->dir);
    if (marked.isEmpty())
        return;
    // What was just written is published at once, with no read of the home on this thread; the
    // reader reads those runs again next time. A read that was under way saw the home before
    // the marks, so it is numbered below this publish and dropped when it lands.
    settle();
    {
        QMutexLocker lock(&slot_->mutex);
        for (const QString& dir : std::as_const(marked))
            slot_->reader.forgetRun(dir);
        published_ = ++slot_->reads;
    }
    // An agent's runs are read from one runs folder: only the lists from a folder with a mark
    // are looked through, not every run of the home.
    QSet<QString> folders;
    for (const QString& dir : std::as_const(marked))
        folders.insert(dir.left(dir.lastIndexOf(u'/')));
    QMap<QString, QList<Run>> now = runs_;
    QSet<QString> agents;
    for (auto it = runs_.constBegin(); it != runs_.constEnd(); ++it) {
        if (it->isEmpty())
            continue;
        const QString& first = it->first().dir;
        if (!folders.contains(first.left(first.lastIndexOf(u'/'))))
            continue;
        for (qsizetype i = 0; i < it->size(); ++i)
            if (!it->at(i).seen && marked.contains(it->at(i).dir)) {
                now[it.key()][i].seen = true; // only the lists with a mark are copied
                agents.insert(it.key());
            }
    }
    publishRuns(std::move(now), marked, agents);
    if (reading_)
        again_ = true;
}

void AgentStore::rate(const Run& run, const QString& verdict)
{
    if (runFolderIn(deps_.home, run.dir))
        writeMarker(run.dir, QStringLiteral("rating"), (verdict + u'\n').toUtf8());
    deps_.log(QStringLiteral("rated ") + run.id + QStringLiteral(": ") + verdict);
    refresh();
}

void AgentStore::deleteConversation(const Conversation& conversation)
{
    for (const Run& turn : conversation.turns) {
        if (turn.status == QLatin1String("working") || !runFolderIn(deps_.home, turn.dir))
            continue;
        if (occupied(turn.dir))
            trashPath(turn.dir);
        forgetRun(turn.dir);
    }
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Mode and screenshot

void AgentStore::setMode(const std::optional<QString>& mode)
{
    if (!deps_.modeFile.isEmpty()) {
        foundation::makePrivateFolders(QFileInfo(deps_.modeFile).absolutePath());
        foundation::writeFileAtomically(deps_.modeFile, (mode.value_or(QString()) + u'\n').toUtf8());
    }
    publishMode(mode);
    deps_.log(QStringLiteral("mode ") + (mode ? *mode : QStringLiteral("none")));
}

void AgentStore::attach(const QByteArray& png)
{
    const auto chat = std::find_if(agents_.cbegin(), agents_.cend(),
                                   [](const Agent& a) { return a.name == QLatin1String("chat"); });
    if (chat == agents_.cend() && agents_.isEmpty()) {
        deps_.log(QStringLiteral("no agent to take the screenshot"));
        return;
    }
    const Agent target = chat != agents_.cend() ? *chat : agents_.first();
    setPendingImage(PendingImage{target.name, png});
    raiseNewChatRequest();
    deps_.log(QStringLiteral("screenshot waiting in ") + target.name);
    if (showAgent_)
        showAgent_(target);
}
