/*
 * Runs the engine program for the app's sidebar choices, the other-account count, the session list
 * and a session's turns, and joins the answers with the user's pins, folders and filters. load()
 * reads the two kept files first and then starts three runs; selecting a session starts a fourth
 * kind. Answers come back through callbacks that compare generation numbers, store the result and
 * emit `changed`. Edits to pins and folders change memory, write the whole file and then announce,
 * while the kept filter choices go to the settings. The find keeps indexes into the turns, so each
 * replacement of the turns restarts it before views are told.
 */
#include "base/history/history_model.h"

#include "base/foundation/clock.h"
#include "base/foundation/engine_request.h"
#include "base/foundation/process_runner.h"
#include "base/foundation/setting.h"
#include "base/foundation/strict_json.h"
#include "base/foundation/wired.h"
#include "base/history/history_folders.h"
#include "base/history/history_pins.h"
#include "base/history/history_settings.h"
#include "base/history/session_lists.h"
#include "base/history/turn_find.h"
#include "platform/defaults.h"

#include <QJsonDocument>
#include <QUuid>
#include <algorithm>

namespace {

// Bound by reference, so reading and writing here goes to the setting objects of history_settings
// themselves.
const Setting<QStringList>& collapsedSetting = history_settings::collapsed;
const Setting<QString>& statusSetting = history_settings::status;
const Setting<bool>& notInAppSetting = history_settings::notInApp;
const Setting<QString>& groupSetting = history_settings::group;
const Setting<QString>& sortSetting = history_settings::sort;
const Setting<QString>& appGroupSetting = history_settings::appGroup;
const Setting<QString>& appSortSetting = history_settings::appSort;
const Setting<bool>& sessionsOpen = history_settings::sessionsOpen;
// Shares one value space with the session ids in the sidebar's tags; selectSidebar tests for it
// before it looks for a session.
const QString pinnedTurnsTag = QStringLiteral("pinned-turns");
// Tells apart the two rows one turn can have in the turn list: "pin:<id>" for the pinned copy,
// "<id>" for the plain one.
const QString pinPrefix = QStringLiteral("pin:");

const QString pinsName = QStringLiteral("history/pins.json");
const QString foldersName = QStringLiteral("history/folders.json");

// Every answer is held whole before it is decoded; a session of many long turns runs to a few
// megabytes, so this is far beyond any real answer.
constexpr qsizetype outputCap = 256 * 1024 * 1024;
// What of the engine's standard error the log keeps, per run.
constexpr qsizetype errCap = 16 * 1024;
// Counted over the raw lines: blank ones are not logged but still use up the count.
constexpr qsizetype errLines = 20;

} // namespace

HistoryModel::Deps HistoryModel::Deps::process() { return wired::make<Deps>("HistoryModel::Deps"); }

// Takes over the kept choices only. The pins and folders files and the engine are left alone until
// load().
HistoryModel::HistoryModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    // Without a settings store the filters keep their built-in values, and later choices last only
    // as long as the model.
    if (platform::Defaults* d = deps_.defaults) {
        const QStringList folded = collapsedSetting.get(*d);
        // The setting holds a list, the model a set, so an id listed twice counts once.
        collapsed_ = QSet<QString>(folded.cbegin(), folded.cend());
        filters_.status = statusSetting.get(*d);
        filters_.notInApp = notInAppSetting.get(*d);
        filters_.groupBy = groupSetting.get(*d);
        filters_.sortBy = sortSetting.get(*d);
        // These two can be absent, since setAppGroup and setAppSort remove the key for no value.
        // They are therefore read with stored(), unlike the four choices above.
        filters_.appGroup = appGroupSetting.stored(*d);
        filters_.appSort = appSortSetting.stored(*d);
    }
}

void HistoryModel::say(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
}

// ---- Engine runs

void HistoryModel::run(const QStringList& args, Answer done)
{
    // `done` is told true for a run that started and was not stopped at its limit. The exit code
    // is not looked at, so each caller must let the decoding of `out` decide whether the answer is
    // usable.
    foundation::ProcessRunner::Request request
        = foundation::EngineRequest{deps_.engine, deps_.environment}(args, outputCap, deps_.engineLimitMs);
    request.ownGroup = true;
    // What the engine passed over (a line past its cap, a name it cannot carry) it says on its
    // standard error, and only there: the log keeps it.
    request.errCap = errCap;
    // Only the subcommand goes into the log lines; the paths that follow it for "session" stay
    // out.
    const QString what = args.value(0);
    foundation::ProcessRunner::run(std::move(request), this,
                                   [this, what, done = std::move(done)](const foundation::ProcessRunner::Result& r) {
                                       if (!r.started || r.timedOut) {
                                           say(QStringLiteral("history: helper %1 %2")
                                                   .arg(what, r.timedOut ? QStringLiteral("stopped at its time limit")
                                                                         : QStringLiteral("could not start")));
                                           // Called on failure too, with no output: load() relies
                                           // on it to end the "loading" state.
                                           done(false, {});
                                           return;
                                       }
                                       const QList<QByteArray> said = r.err.split('\n');
                                       for (qsizetype i = 0; i < said.size() && i < errLines; ++i) {
                                           if (!said.at(i).trimmed().isEmpty())
                                               say(QStringLiteral("history: helper %1 said: %2")
                                                       .arg(what, QString::fromUtf8(said.at(i).trimmed())));
                                       }
                                       done(true, r.out);
                                   });
}

// The three runs are started together and may finish in any order. The kept files are read before
// them because applyHistory picks its first session from the pins.
void HistoryModel::load()
{
    readPins();
    readFolders();
    loading_ = true;
    // Counts from 1, so the first load already lies above the "applied" marks, which start at 0.
    // With loads 1 and 2 under way, answer 2 arriving first sets the mark to 2, and answer 1 is
    // then dropped because 1 <= 2. Arriving in order, both are applied.
    const quint64 generation = ++loadGeneration_;
    emit changed();
    run({QStringLiteral("app-sidebar")}, [this, generation](bool ran, const QByteArray& out) {
        // A failed run leaves the mark as it is, so an older load's answer that comes in later can
        // still be used.
        if (!ran || generation <= sidebarApplied_)
            return;
        // Marked before decoding: an answer that turns out unreadable still counts as the newest
        // and shuts out older ones.
        sidebarApplied_ = generation;
        applySidebar(out);
    });
    run({QStringLiteral("app-accounts")}, [this, generation](bool ran, const QByteArray& out) {
        if (!ran || generation <= accountsApplied_)
            return;
        accountsApplied_ = generation;
        applyAccounts(out);
    });
    run({QStringLiteral("history"), QStringLiteral("150")}, [this, generation](bool ran, const QByteArray& out) {
        if (ran && generation > historyApplied_) {
            historyApplied_ = generation;
            applyHistory(out);
        }
        // Stands outside the test above so that a failed run ends the loading as well. It comes
        // after applyHistory, so the sessions are in place when the views see loading end. An
        // older load's answer leaves the flag on.
        if (generation == loadGeneration_ && loading_) {
            loading_ = false;
            emit changed();
        }
    });
}

// An unreadable answer, or a member that is no string, leaves the earlier choice standing. The
// setters also write the value to the settings, so the next start has it before the engine
// answers.
void HistoryModel::applySidebar(const QByteArray& out)
{
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    if (o.value(QLatin1String("group")).isString())
        setAppGroup(o.value(QLatin1String("group")).toString());
    if (o.value(QLatin1String("sort")).isString())
        setAppSort(o.value(QLatin1String("sort")).toString());
}

void HistoryModel::applyAccounts(const QByteArray& out)
{
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    const auto other
        = doc.isObject() ? foundation::integerValue(doc.object().value(QLatin1String("other"))) : std::nullopt;
    // An answer without a usable integer resets the count to 0, whereas a failed run never gets
    // here and keeps the old count.
    otherAccount_ = other.value_or(0);
    emit changed();
}

void HistoryModel::applyHistory(const QByteArray& out)
{
    QString why;
    auto list = HistorySession::listFromJson(out, &why);
    if (!list)
        say(QStringLiteral("history: the session list does not decode (%1)").arg(why));
    // A list that does not decode empties the sessions instead of leaving the previous ones on
    // show; the reason is in the log.
    sessions_ = list.value_or(QList<HistorySession>());
    emit changed();
    // A reload keeps the selected session, as the copy taken when it was selected, and does not
    // ask for its turns again.
    if (selected_)
        return;
    // First choice for the window: the first pinned session, else the first of the main list, else
    // none. pinnedShown() and shown() both read sessions_, so it has to be assigned by now.
    const QList<HistorySession> pinned = pinnedShown();
    if (!pinned.isEmpty()) {
        setSelected(pinned.first());
        return;
    }
    const QList<HistorySession> main = shown();
    setSelected(main.isEmpty() ? std::nullopt : std::optional<HistorySession>(main.first()));
}

void HistoryModel::setSelected(const std::optional<HistorySession>& session)
{
    selected_ = session;
    // Announced by the turns' reset, so no view ever sees the new session with the old turns.
    loadTurns();
}

void HistoryModel::loadTurns()
{
    // Raised also when nothing is selected, so a run still under way for the former session no
    // longer matches and its answer is dropped.
    const quint64 generation = ++turnsGeneration_;
    if (!selected_) {
        turns_.clear();
        restartFind();
        emit changed();
        return;
    }
    turns_.clear();
    turn_.reset();
    // findHits_ holds indexes into turns_, so it is redone before `changed` lets a view call
    // matches() on the emptied list.
    restartFind();
    emit changed();
    QStringList args{QStringLiteral("session")};
    // A session with parts is asked for by all of them: parts a and b give "session a b". One
    // without gives "session" and its own path.
    args += selected_->parts ? *selected_->parts : QStringList{selected_->path};
    // Copied, because selected_ may be another session by the time the answer comes.
    const QString asked = selected_->id;
    run(args, [this, generation, asked](bool ran, const QByteArray& out) {
        // The generation settles repeats that the id cannot: selecting the same session twice
        // makes two runs with one id, and only the second may fill the list. After a failed run
        // the turns stay empty, as cleared above.
        if (!ran || generation != turnsGeneration_ || !selected_ || selected_->id != asked)
            return;
        QString why;
        auto list = HistoryTurn::listFromJson(out, &why);
        if (!list)
            say(QStringLiteral("history: the turns of %1 do not decode (%2)").arg(asked, why));
        QList<HistoryTurn> turns = list.value_or(QList<HistoryTurn>());
        // Puts the newest turn at index 0, where the next lines pick it. Find hits count in this
        // order too, so the reversal must precede restartFind().
        std::reverse(turns.begin(), turns.end());
        turns_ = std::move(turns);
        // Set before the find restarts: with a find text, the first match then takes over from the
        // newest turn. The other way round the match would be lost.
        turn_ = turns_.isEmpty() ? std::nullopt : std::optional<HistoryTurn>(turns_.first());
        // The search follows the new turns, so its counter never points past their matches.
        restartFind();
        emit changed();
    });
}

// ---- Plain state

void HistoryModel::setTurn(const std::optional<HistoryTurn>& turn)
{
    // The row tag is left as it was; turnListTag() falls back to the turn's id when the tag
    // belongs to another turn.
    turn_ = turn;
    emit changed();
}

void HistoryModel::setTurnTag(const std::optional<QString>& tag)
{
    // Like the setters after it, this announces without comparing, also for an equal value. A view
    // that calls one from its `changed` handler must therefore check for a difference first, or it
    // would loop.
    turnTag_ = tag;
    emit changed();
}

void HistoryModel::setDropTarget(const std::optional<QString>& target)
{
    dropTarget_ = target;
    emit changed();
}

void HistoryModel::setShowPinnedTurns(bool on)
{
    showPinnedTurns_ = on;
    emit changed();
}

void HistoryModel::setPinnedPick(const std::optional<PinnedTurn>& pick)
{
    pinnedPick_ = pick;
    emit changed();
}

void HistoryModel::setTab(int tab)
{
    tab_ = tab;
    emit changed();
}

void HistoryModel::setPickedImage(const std::optional<QString>& path)
{
    pickedImage_ = path;
    emit changed();
}

void HistoryModel::setSessionsShown(bool on)
{
    sessionsShown_ = on;
    emit changed();
}

bool HistoryModel::sessionsOpenSetting() const { return deps_.defaults ? sessionsOpen.get(*deps_.defaults) : true; }

std::optional<QString> HistoryModel::sidebarTag() const
{
    // Tested first because the selected session is kept while the pinned answers show, so both can
    // hold at once.
    if (showPinnedTurns_)
        return pinnedTurnsTag;
    if (selected_)
        return selected_->id;
    return std::nullopt;
}

void HistoryModel::selectSidebar(const std::optional<QString>& tag)
{
    // No tag never equals the pinned one, so a cleared selection goes on below and deselects the
    // session.
    if (tag == pinnedTurnsTag) {
        showPinnedTurns_ = true;
        pinnedPick_ = pinnedTurns_.isEmpty() ? std::nullopt : std::optional<PinnedTurn>(pinnedTurns_.first());
        emit changed();
        return;
    }
    showPinnedTurns_ = false;
    std::optional<HistorySession> found;
    if (tag) {
        for (const HistorySession& s : sessions_)
            if (s.id == *tag) {
                found = s;
                break;
            }
    }
    // An id that is not in the list clears the selection. No `changed` is needed here, as
    // setSelected() announces through loadTurns().
    setSelected(found);
}

std::optional<QString> HistoryModel::turnListTag() const
{
    if (!turn_)
        return std::nullopt;
    // With turn "t1" shown, a tag "pin:t1" is given back as it is, keeping the pinned row
    // selected. A leftover "pin:t0", or no tag, gives "t1".
    const QString key = turn_->id();
    if (turnTag_ == pinPrefix + key)
        return turnTag_;
    return key;
}

void HistoryModel::selectTurnRow(const std::optional<QString>& tag)
{
    turnTag_ = tag;
    turn_.reset();
    if (tag) {
        // "pin:t1" and "t1" both look up "t1", while turnTag_ keeps the full tag so the list knows
        // which of the two rows was picked.
        const QString key = tag->startsWith(pinPrefix) ? tag->mid(pinPrefix.size()) : *tag;
        for (const HistoryTurn& t : turns_)
            if (t.id() == key) {
                // Held as a copy, so it stays valid when turns_ is replaced.
                turn_ = t;
                break;
            }
    }
    emit changed();
}

void HistoryModel::selectPinned(const std::optional<QString>& id)
{
    pinnedPick_.reset();
    if (id) {
        for (const PinnedTurn& p : pinnedTurns_)
            if (p.id() == *id) {
                pinnedPick_ = p;
                break;
            }
    }
    emit changed();
}

QList<std::pair<QString, HistoryTurn>> HistoryModel::pictures() const
{
    // A path held by two turns appears twice, once with each.
    QList<std::pair<QString, HistoryTurn>> out;
    for (const HistoryTurn& t : turns_)
        for (const QString& path : t.images)
            out.append({path, t});
    return out;
}

void HistoryModel::showTurnOf(const QString& picture)
{
    for (const HistoryTurn& t : turns_)
        if (t.images.contains(picture)) {
            turn_ = t;
            // The plain id, so the turn's own row is selected and not its pinned copy. If no turn
            // holds the picture, nothing changes and nothing is announced.
            turnTag_ = t.id();
            emit changed();
            return;
        }
}

void HistoryModel::clearFilters()
{
    // Goes through the setters so that the defaults are also written to the settings; `changed` is
    // emitted once for each. The show-runs choice and the app's own group and sort stay.
    setStatus(QStringLiteral("active"));
    setNotInApp(false);
    setGroupBy(QStringLiteral("app"));
    setSortBy(QStringLiteral("app"));
}

void HistoryModel::setSearch(const QString& text)
{
    // The search and the show-runs choice are not written to a setting, so a new model starts
    // without them.
    filters_.search = text;
    emit changed();
}

void HistoryModel::setShowRuns(bool on)
{
    filters_.showRuns = on;
    emit changed();
}

void HistoryModel::setStatus(const QString& status)
{
    filters_.status = status;
    if (deps_.defaults)
        statusSetting.set(*deps_.defaults, status);
    emit changed();
}

void HistoryModel::setNotInApp(bool on)
{
    filters_.notInApp = on;
    if (deps_.defaults)
        notInAppSetting.set(*deps_.defaults, on);
    emit changed();
}

void HistoryModel::setGroupBy(const QString& value)
{
    filters_.groupBy = value;
    if (deps_.defaults)
        groupSetting.set(*deps_.defaults, value);
    emit changed();
}

void HistoryModel::setSortBy(const QString& value)
{
    filters_.sortBy = value;
    if (deps_.defaults)
        sortSetting.set(*deps_.defaults, value);
    emit changed();
}

// No value removes the key instead of storing an empty text, so that the next start finds nothing
// kept. setAppSort does the same.
void HistoryModel::setAppGroup(const std::optional<QString>& value)
{
    filters_.appGroup = value;
    if (deps_.defaults) {
        if (value)
            appGroupSetting.set(*deps_.defaults, *value);
        else
            deps_.defaults->remove(appGroupSetting.key);
    }
    emit changed();
}

void HistoryModel::setAppSort(const std::optional<QString>& value)
{
    filters_.appSort = value;
    if (deps_.defaults) {
        if (value)
            appSortSetting.set(*deps_.defaults, *value);
        else
            deps_.defaults->remove(appSortSetting.key);
    }
    emit changed();
}

void HistoryModel::setCollapsed(const QSet<QString>& ids)
{
    collapsed_ = ids;
    // A set has no fixed order, so the same ids may be written in a different order each time.
    if (deps_.defaults)
        collapsedSetting.set(*deps_.defaults, QStringList(ids.cbegin(), ids.cend()));
    emit changed();
}

// ---- Derived lists

QDateTime HistoryModel::now() const { return deps_.clock->now(); }

QList<HistorySession> HistoryModel::shown() const
{
    return SessionLists::shown(sessions_, pinnedSessions_, folders_, inFolder_, filters_);
}

// Built on shown(), so a session left out there cannot turn up in a group.
QList<SessionGroup> HistoryModel::groups() const { return SessionLists::groups(shown(), filters_, deps_.clock->now()); }

// Starts from all loaded sessions and not from shown(), with the filters handed along.
QList<HistorySession> HistoryModel::sessionsIn(const HistoryFolder& folder) const
{
    return SessionLists::inFolder(folder, sessions_, pinnedSessions_, inFolder_, filters_);
}

QString HistoryModel::group() const { return SessionLists::group(filters_); }
QString HistoryModel::sort() const { return SessionLists::sort(filters_); }
bool HistoryModel::filtered() const { return SessionLists::filtered(filters_); }

// ---- Pins

void HistoryModel::togglePin(const HistorySession& session)
{
    // A new pin goes to the front: pinning b when a is pinned gives b, a.
    if (const qsizetype at = pinnedSessions_.indexOf(session.id); at >= 0)
        pinnedSessions_.removeAt(at);
    else
        pinnedSessions_.prepend(session.id);
    savePins();
    emit changed();
}

void HistoryModel::togglePin(const HistoryTurn& turn)
{
    if (!selected_)
        return;
    // The pin's id is made from the session and the turn together. Pins are compared by that id,
    // not by their whole content.
    const PinnedTurn pin = PinnedTurn::of(*selected_, turn);
    const QString id = pin.id();
    const auto found
        = std::find_if(pinnedTurns_.begin(), pinnedTurns_.end(), [&](const PinnedTurn& p) { return p.id() == id; });
    if (found != pinnedTurns_.end())
        pinnedTurns_.erase(found);
    else
        pinnedTurns_.prepend(pin);
    // Has to come before `changed`, as isPinned() looks only at pinnedIds_.
    pinsChanged();
    savePins();
    emit changed();
}

bool HistoryModel::isPinned(const HistoryTurn& turn) const
{
    if (!selected_)
        return false;
    // The emptiness test spares building a PinnedTurn for each turn asked about when nothing is
    // pinned; the result is the same.
    return !pinnedIds_.isEmpty() && pinnedIds_.contains(PinnedTurn::of(*selected_, turn).id());
}

// Rebuilds the id set from pinnedTurns_. Any code that alters that list must call this afterwards,
// or isPinned() answers from the old pins.
void HistoryModel::pinsChanged()
{
    pinnedIds_.clear();
    for (const PinnedTurn& p : pinnedTurns_)
        pinnedIds_.insert(p.id());
}

void HistoryModel::unpin(const PinnedTurn& pin)
{
    // Taken before the removal, since `pin` may refer to an element of pinnedTurns_ itself and
    // would not outlive it.
    const QString id = pin.id();
    pinnedTurns_.removeIf([&](const PinnedTurn& p) { return p.id() == id; });
    pinsChanged();
    // An answer no longer pinned is not shown as one.
    if (pinnedPick_ && pinnedPick_->id() == id)
        pinnedPick_.reset();
    savePins();
    emit changed();
}

// Of the filters only the search text is passed on, so the status and the other choices do not
// hide a pinned session.
QList<HistorySession> HistoryModel::pinnedShown() const
{
    return SessionLists::pinnedShown(sessions_, pinnedSessions_, filters_.search);
}

QList<HistoryTurn> HistoryModel::pinnedHere() const
{
    // Follows the order of the turns, newest first, and not the order in which they were pinned.
    QList<HistoryTurn> out;
    for (const HistoryTurn& t : turns_) {
        if (isPinned(t))
            out.append(t);
    }
    return out;
}

// ---- Folders

QString HistoryModel::newFolder(const QString& name)
{
    // Sessions refer to a folder by this id, so two folders may have the same name. The name is
    // taken as given; trimming is typedName()'s part.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    folders_.append(HistoryFolder{id, name});
    saveFolders();
    emit changed();
    return id;
}

void HistoryModel::rename(const HistoryFolder& folder, const QString& name)
{
    // Compares the whole folder: a caller still holding the name "A" after a rename to "B" finds
    // nothing, and no file is written. The id never changes, so the filed sessions stay with the
    // folder.
    const auto found = std::find(folders_.begin(), folders_.end(), folder);
    if (found == folders_.end())
        return;
    found->name = name;
    saveFolders();
    emit changed();
}

void HistoryModel::deleteFolder(const HistoryFolder& folder)
{
    folders_.removeIf([&](const HistoryFolder& f) { return f.id == folder.id; });
    // Drops the entries that point to the folder, so its sessions become unfiled; the sessions
    // themselves stay listed.
    inFolder_.removeIf([&](const QHash<QString, QString>::iterator it) { return it.value() == folder.id; });
    saveFolders();
    emit changed();
}

void HistoryModel::move(const QStringList& ids, const std::optional<QString>& folderId)
{
    for (const QString& id : ids) {
        // Taking out is not limited to loaded sessions: an id without an entry is simply passed
        // over.
        if (!folderId) {
            inFolder_.remove(id);
            continue;
        }
        // A drop carries any text; only a session this window lists can be filed.
        const bool known
            = std::any_of(sessions_.cbegin(), sessions_.cend(), [&](const HistorySession& s) { return s.id == id; });
        // The hash holds one folder per session, so filing again moves the session out of its
        // former folder.
        if (known)
            inFolder_.insert(id, *folderId);
    }
    // Opens a collapsed target so the filed sessions can be seen. setCollapsed() takes the whole
    // set, hence the changed copy, and also writes the setting.
    if (folderId && collapsed_.contains(*folderId)) {
        QSet<QString> open = collapsed_;
        open.remove(*folderId);
        setCollapsed(open);
    }
    // One write after the loop, however many sessions were moved.
    saveFolders();
    emit changed();
}

void HistoryModel::unfile(const QStringList& ids)
{
    for (const QString& id : ids)
        inFolder_.remove(id);
    saveFolders();
    emit changed();
}

std::optional<HistoryFolder> HistoryModel::folderOf(const HistorySession& session) const
{
    return SessionLists::folderOf(session, folders_, inFolder_);
}

std::optional<QString> HistoryModel::typedName(const QString& text)
{
    // Narrows the range [from, to) from both ends. Tab, space, "My work", space is 10 characters:
    // from stops at 2, to at 9, and the 7 between are kept. For blank text the first loop runs up
    // to `to`, so the range is empty and there is no name.
    qsizetype from = 0, to = text.size();
    auto blank = [&](qsizetype i) { return text.at(i) == u' ' || text.at(i) == u'\t'; };
    while (from < to && blank(from))
        ++from;
    while (to > from && blank(to - 1))
        --to;
    if (from == to)
        return std::nullopt;
    return text.mid(from, to - from);
}

// ---- Find

void HistoryModel::setFind(const QString& text)
{
    find_ = text;
    restartFind();
    emit changed();
}

// Every change of the turns or the text comes here, so the hits are never stale.
void HistoryModel::restartFind()
{
    // Back to "no current match", so the step of 1 below lands on the first hit. Emits nothing;
    // the callers announce once their own state is complete.
    findIndex_ = -1;
    findHits_ = TurnFind::matches(turns_, find_);
    if (!find_.isEmpty())
        stepFind(1);
}

QList<HistoryTurn> HistoryModel::matches() const
{
    QList<HistoryTurn> out;
    // The hits are positions in turns_ and hold only for the list they were found in.
    for (const qsizetype i : findHits_)
        out.append(turns_.at(i));
    return out;
}

void HistoryModel::stepFind(int step)
{
    findIndex_ = TurnFind::step(findIndex_, step, findHits_.size());
    // A negative index means there is no match, and the shown turn then stays. With hits 0 and 3,
    // stepping on from the first shows turns_ entry 3, and the next step wraps to entry 0.
    if (findIndex_ >= 0) {
        const HistoryTurn& t = turns_.at(findHits_.at(findIndex_));
        turn_ = t;
        turnTag_ = t.id();
    }
}

// The public form of stepFind(), which itself stays silent so that restartFind() can use it
// without an extra signal.
void HistoryModel::nextMatch(int step)
{
    stepFind(step);
    emit changed();
}

QString HistoryModel::findCounter() const { return TurnFind::counter(findIndex_, findHits_.size()); }

// ---- The two files

KeptFile& HistoryModel::pinsFile()
{
    // Made on first use and then kept, so that a markUnusable() from reading reaches the same
    // object that later writes. The clock is asked at each call of the lambda, not now.
    if (!pinsFile_) {
        const QString path = deps_.dataFile ? deps_.dataFile(pinsName) : QString();
        pinsFile_.emplace(
            path, [this] { return deps_.clock->nowMs(); }, deps_.log);
    }
    return *pinsFile_;
}

KeptFile& HistoryModel::foldersFile()
{
    if (!foldersFile_) {
        const QString path = deps_.dataFile ? deps_.dataFile(foldersName) : QString();
        foldersFile_.emplace(
            path, [this] { return deps_.clock->nowMs(); }, deps_.log);
    }
    return *foldersFile_;
}

void HistoryModel::readPins()
{
    KeptFile& file = pinsFile();
    // Without bytes the pins in memory stay, which matters on a reload.
    const auto bytes = file.read();
    if (!bytes)
        return;
    QString why;
    const auto pins = HistoryPins::fromJson(*bytes, &why);
    if (!pins) {
        // The pins in memory are kept here too, and the file object is told why its content could
        // not be used.
        file.markUnusable(QStringLiteral("does not decode (%1)").arg(why));
        return;
    }
    // The file's content replaces both lists whole, it is not merged. No signal here: load() emits
    // after both files are read.
    pinnedSessions_ = pins->sessions;
    pinnedTurns_ = pins->turns;
    pinsChanged();
}

void HistoryModel::readFolders()
{
    KeptFile& file = foldersFile();
    const auto bytes = file.read();
    if (!bytes)
        return;
    QString why;
    const auto read = HistoryFolders::fromJson(*bytes, &why);
    if (!read) {
        file.markUnusable(QStringLiteral("does not decode (%1)").arg(why));
        return;
    }
    // The folders and the entries that point to them come from one file and are replaced together.
    folders_ = read->folders;
    inFolder_ = read->sessions;
}

void HistoryModel::savePins()
{
    // Both kinds of pins share the file, so each save writes both lists in full. A failed write is
    // only logged, and the change stays in memory.
    if (!pinsFile().write(HistoryPins{pinnedSessions_, pinnedTurns_}.toJson()))
        say(QStringLiteral("history: could not write %1").arg(pinsFile().path()));
}

void HistoryModel::saveFolders()
{
    // Written whole, as the pins are, with the same handling of a failed write.
    if (!foldersFile().write(HistoryFolders{folders_, inFolder_}.toJson()))
        say(QStringLiteral("history: could not write %1").arg(foldersFile().path()));
}
