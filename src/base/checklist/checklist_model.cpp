/*
 * Turns engine answers into the board's rows and the user's actions into engine verbs. A load asks
 * for a show, readShow() decodes it through the offload, take() moves the result into the fields,
 * and derive() rebuilds the visible and sorted rows before the signals go out. Actions end in
 * another load instead of patching rows here, so the engine's answer stays the one source.
 * Whatever changes everything_ or filter_ must call derive() before it emits. Callbacks hold a
 * QPointer because the model may be gone when an answer or a prompt comes back.
 */
#include "base/checklist/checklist_model.h"

#include "base/foundation/strict_json.h"

#include <QPointer>

#include <algorithm>

namespace {

// The last component of a path-like name: "/work/parcels/" gives "parcels", "Parcel watch"
// stays whole.
QString checklistShownName(QString name)
{
    // One character is left standing, so "///" ends as "/" and is returned whole below; the cut
    // after the last slash would make it empty.
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    if (name == QLatin1String("/"))
        return name;
    // Without a slash lastIndexOf() gives -1, so the cut starts at 0 and keeps the whole name.
    return name.mid(name.lastIndexOf(u'/') + 1);
}

// A missing key, a null and a number all give none, while an empty string counts as present.
std::optional<QString> checklistText(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<qint64> checklistId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok, 10);
    // Plain decimal digits only: no blanks, no "+", no "0x".
    if (!ok || text.isEmpty() || text.trimmed() != text || text.startsWith(u'+'))
        return std::nullopt;
    return id;
}

} // namespace

ChecklistModel::ChecklistModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), runner_(deps_.engine)
{
    if (!deps_.offload)
        deps_.offload = foundation::poolOffload();
}

// rank() takes its numbers from these positions, so reordering them re-sorts the rows.
const QStringList& ChecklistModel::lists()
{
    static const QStringList order{QStringLiteral("now"), QStringLiteral("detours"), QStringLiteral("backlog"),
                                   QStringLiteral("done"), QStringLiteral("dropped")};
    return order;
}

int ChecklistModel::rank(const QString& list)
{
    const qsizetype at = lists().indexOf(list);
    // The known lists rank 0 to 4, so 9 puts a row of an unknown list after the dropped ones.
    return at < 0 ? 9 : int(at);
}

void ChecklistModel::setPicked(std::optional<qint64> id)
{
    if (picked_ == id)
        return;
    picked_ = id;
    emit changed();
}

// Emits even when the same set is given again, unlike the other setters.
void ChecklistModel::setSelection(const QSet<qint64>& ids)
{
    selection_ = ids;
    picked_ = ids.size() == 1 ? std::optional<qint64>(*ids.cbegin()) : std::nullopt;
    emit changed();
}

void ChecklistModel::setFilter(const std::optional<QString>& repo)
{
    if (filter_ == repo)
        return;
    filter_ = repo;
    derive();
    emit changed();
}

void ChecklistModel::setIdea(const QString& text)
{
    if (idea_ == text)
        return;
    idea_ = text;
    emit changed();
}

// Searches the filtered rows, so a picked row hidden by the filter gives none, yet picked_ is kept
// and the row comes back once the filter lets it through.
std::optional<ChecklistItem> ChecklistModel::item() const
{
    if (!picked_)
        return std::nullopt;
    for (const ChecklistItem& i : items_) {
        if (i.id == *picked_)
            return i;
    }
    return std::nullopt;
}

QStringList ChecklistModel::scope() const
{
    if (mission_)
        return {QStringLiteral("--mission"), *mission_};
    return {QStringLiteral("--repo"), repo_.value_or(QString())};
}

QString ChecklistModel::scopeKey() const
{
    if (mission_)
        return QStringLiteral("mission:") + *mission_;
    return QStringLiteral("repo:") + repo_.value_or(QString());
}

int ChecklistModel::count(const QString& list) const
{
    return int(std::count_if(items_.cbegin(), items_.cend(), [&](const ChecklistItem& i) { return i.list == list; }));
}

// A row without a repo compares as an empty text: a filter holding an empty string shows the
// unassigned rows, while no filter shows everything.
void ChecklistModel::derive()
{
    if (!filter_) {
        items_ = everything_;
    } else {
        items_.clear();
        for (const ChecklistItem& i : std::as_const(everything_)) {
            if (i.repo.value_or(QString()) == *filter_)
                items_.append(i);
        }
    }
    ordered_ = items_;
    // Sorts by list, then started rows first, then by id. Backlog #2, now #4 and a started now #9
    // come out as 9, 4, 2.
    std::stable_sort(ordered_.begin(), ordered_.end(), [](const ChecklistItem& a, const ChecklistItem& b) {
        const int ra = rank(a.list), rb = rank(b.list);
        if (ra != rb)
            return ra < rb;
        if (a.started.has_value() != b.started.has_value())
            return a.started.has_value();
        return a.id < b.id;
    });
}

void ChecklistModel::run(const QStringList& args, bool json, std::function<void(const ChecklistRunner::Outcome&)> done)
{
    ++running_;
    QPointer<ChecklistModel> self(this);
    runner_.run(args, json, this, [self, done = std::move(done)](const ChecklistRunner::Outcome& o) {
        if (!self)
            return;
        // Lowered before done runs, so a follow-up run started there is not counted on top of this
        // finished one.
        --self->running_;
        done(o);
    });
}

void ChecklistModel::load(const std::optional<QString>& repo, const std::optional<QString>& mission)
{
    if (repo || mission) {
        repo_ = repo;
        mission_ = mission;
    }
    if (!repo_ && !mission_)
        return;
    // Each load takes the next number. If loads 5 and 6 overlap and 5 answers last, it finds 6
    // here and its rows are not taken.
    const quint64 generation = ++loadGeneration_;
    QPointer<ChecklistModel> self(this);
    // Counted as running from the start, so nobody sees a quiet board between the engine's
    // answer and its rows.
    ++reading_;
    run(scope() + QStringList{QStringLiteral("--"), QStringLiteral("show")}, true,
        [self, generation](const ChecklistRunner::Outcome& o) {
            if (!self)
                return;
            // The decoding step fills this and the closing step reads it; shared ownership keeps
            // it alive for both, whatever becomes of the model.
            auto show = std::make_shared<Show>();
            // A run that did not start passes on empty output, which reads as unreadable, so
            // take() keeps the old rows and shows the failure.
            const QByteArray out = o.started ? o.out : QByteArray();
            const std::optional<QString> failure = o.failure;
            self->deps_.offload(
                self, [show, out] { *show = readShow(out); },
                [self, generation, show, failure] {
                    if (!self)
                        return;
                    // Lowered for an outdated answer too, or running() would stay above zero for
                    // good.
                    --self->reading_;
                    if (generation == self->loadGeneration_)
                        self->take(*show, failure);
                    else
                        emit self->changed(); // the count of runs moved
                });
        });
}

// Static because it may run on another thread: it must touch no member of the model. A readable
// answer may still lack rows, when "items" is missing or one row fails; a bad "repos" just becomes
// an empty list.
ChecklistModel::Show ChecklistModel::readShow(const QByteArray& out)
{
    Show s;
    const auto answer = out.isEmpty() ? std::nullopt : foundation::parseObject(out);
    if (!answer)
        return s;
    s.readable = true;
    s.name = checklistText(*answer, QStringLiteral("name"));
    s.workspace = checklistText(*answer, QStringLiteral("workspace"));
    s.repo = checklistText(*answer, QStringLiteral("repo"));
    s.repos = foundation::stringListValue(answer->value(QStringLiteral("repos"))).value_or(QStringList());
    if (answer->contains(QStringLiteral("items")))
        s.rows = ChecklistItem::listFromJson(answer->value(QStringLiteral("items")));
    return s;
}

void ChecklistModel::take(const Show& s, const std::optional<QString>& failure)
{
    // Read before the flag is set: the preset from the repo tag belongs to the first answer, and
    // later reloads keep the filter the user chose.
    const bool first = !filterSet_;
    filterSet_ = true;
    const QString unreadable = QStringLiteral("The checklist's answer could not be read.");
    if (!s.readable) {
        // Nothing to show for it: the board stays as it was, saying why.
        problem_ = failure ? failure->trimmed() : unreadable;
        emit changed();
        emit loaded();
        return;
    }
    // A missing name keeps the earlier one, whereas the workspace, tag and repos below are
    // replaced even by nothing.
    if (s.name)
        name_ = checklistShownName(*s.name);
    workspace_ = s.workspace;
    repoTag_ = s.repo;
    repos_ = s.repos;
    if (first && !showAll && repoTag_)
        filter_ = repoTag_;
    if (s.rows)
        everything_ = *s.rows;
    // A failure is reported even when its output held good rows; those rows are still shown.
    if (failure)
        problem_ = failure->trimmed();
    else if (!s.rows)
        problem_ = everything_.isEmpty() ? unreadable
                                         : unreadable + QStringLiteral(" These are the rows of an earlier load.");
    else
        problem_.clear();
    derive();
    emit changed();
    emit loaded();
}

bool ChecklistModel::drop(const QStringList& ids, const QString& list)
{
    dropNext(ids, list);
    return true;
}

// Handles the ids in order. act() only starts a verb, so several may be under way at once, each
// ending in its own reload, of which the newest counts. With a backlog row #3 and a done row #5
// dropped on "detours", #3 is accepted with "--to detours" and #5 gets the alert.
void ChecklistModel::dropNext(QStringList ids, QString to)
{
    while (!ids.isEmpty()) {
        const QString text = ids.takeFirst();
        const auto id = checklistId(text);
        if (!id)
            continue;
        // Looks among the visible rows as they are now, which a reload during a prompt may have
        // changed; an id no longer there is skipped.
        const auto row
            = std::find_if(items_.cbegin(), items_.cend(), [&](const ChecklistItem& i) { return i.id == *id; });
        if (row == items_.cend() || row->list == to)
            continue;
        const QString from = row->list;
        const QString n = QString::number(*id);
        const bool accepted = from == QLatin1String("now") || from == QLatin1String("detours");
        const bool toAccepted = to == QLatin1String("now") || to == QLatin1String("detours");
        if (from == QLatin1String("backlog") && toAccepted) {
            act({QStringLiteral("accept"), n}, {QStringLiteral("--to"), to});
        } else if (accepted && toAccepted) {
            act({QStringLiteral("move"), n}, {QStringLiteral("--to"), to});
        } else if (accepted && to == QLatin1String("done")) {
            act({QStringLiteral("done"), n});
        } else if ((from == QLatin1String("done") || from == QLatin1String("dropped")) && to == QLatin1String("now")) {
            act({QStringLiteral("reopen"), n});
        } else if (to == QLatin1String("dropped")) {
            // The rest waits for the reason: prompts come one after another, in the drop's order.
            QPointer<ChecklistModel> self(this);
            // ids has already lost this row, so the callback goes on with exactly the ones left.
            deps_.prompts.ask(QStringLiteral("Why drop it?"), QString(), QStringLiteral("Drop"),
                              [self, n, ids, to](std::optional<QString> why) {
                                  if (!self)
                                      return;
                                  // Cancelling spares this row alone; the rest still get their
                                  // turn.
                                  if (why && !why->isEmpty())
                                      self->act({QStringLiteral("drop"), n}, {QStringLiteral("--why"), *why});
                                  self->dropNext(ids, to);
                              });
            return;
        } else {
            deps_.prompts.alert(QStringLiteral("Can't move #%1 there").arg(n),
                                to == QLatin1String("backlog")
                                    ? QStringLiteral("Accepted items stay accepted. Drop it instead, with a reason.")
                                    : QStringLiteral("Reopen it into Now first."));
        }
    }
}

// Flags go before the "--" and the verb with its words after it: moving #7 to now in /work/a sends
// "--repo /work/a --to now -- move 7".
void ChecklistModel::act(const QStringList& words, const QStringList& flags)
{
    QPointer<ChecklistModel> self(this);
    run(scope() + flags + QStringList{QStringLiteral("--")} + words, false, [self](const ChecklistRunner::Outcome& o) {
        if (!self)
            return;
        if (o.failure)
            self->deps_.prompts.alert(QStringLiteral("Not done"), *o.failure);
        // Reloads after a failure too, since the rows on screen may be what was out of date.
        self->load();
    });
}

void ChecklistModel::addIdea()
{
    const QString text = ChecklistPrompts::trimmed(idea_);
    if (text.isEmpty())
        return;
    setIdea(QString());
    QStringList flags;
    // An empty filter means the rows without a repo, so the idea is then given to none.
    if (filter_ && !filter_->isEmpty())
        flags << QStringLiteral("--for") << *filter_;
    act({QStringLiteral("add"), text}, flags);
}

void ChecklistModel::actMany(QList<qint64> ids, std::function<QStringList(const QString&)> words,
                             const QStringList& flags)
{
    std::sort(ids.begin(), ids.end());
    actNext(ids, std::move(words), flags, {});
}

// One step of the chain: it takes the first id, runs its verb and calls itself from the callback
// with what is left. The state travels in the arguments, and a failure is noted without stopping
// the chain. It uses run() because act() would alert and reload after every row.
void ChecklistModel::actNext(QList<qint64> ids, std::function<QStringList(const QString&)> words, QStringList flags,
                             QStringList failures)
{
    // An empty list given to actMany() lands here at once, so it still clears the ticks and
    // reloads.
    if (ids.isEmpty()) {
        if (!failures.isEmpty())
            deps_.prompts.alert(QString::number(failures.size()) + QStringLiteral(" not done"), failures.join(u'\n'));
        // Clears the picked row as well.
        setSelection({});
        load();
        return;
    }
    const qint64 id = ids.takeFirst();
    const QStringList verb = words(QString::number(id));
    QPointer<ChecklistModel> self(this);
    run(scope() + flags + QStringList{QStringLiteral("--")} + verb, false,
        [self, id, ids, words, flags, failures](const ChecklistRunner::Outcome& o) mutable {
            if (!self)
                return;
            if (o.failure)
                failures << QStringLiteral("#%1: %2").arg(id).arg(o.failure->trimmed());
            self->actNext(ids, words, flags, failures);
        });
}
