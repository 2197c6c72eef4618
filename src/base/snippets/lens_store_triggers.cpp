// Abbreviations, the trigger table, expansion with its use counter, and a new Claude window
// with a snippet.
#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/file_stamp.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/strict_json.h"
#include "base/snippets/lens_json_file.h"
#include "base/snippets/lens_store.h"

#include <QDir>

#include <algorithm>
#include <limits>

namespace {

// Counted in graphemes, not in QChars: an emoji made of several code points uses up one of the 32.
constexpr qsizetype abbrevLimit = 32;
constexpr double counterWindowSeconds = 300;
constexpr qint64 newWindowPauseMs = 1600;
const QString placeholder = QStringLiteral("{n}");

// For "sig" this is ";sig". Storing, showing and matching all go through here, so they agree on
// what the default is.
QString defaultTrigger(const QString& name) { return u';' + name; }

// The string members of the abbreviations file as last read, kept while its stamp stays put.
struct Abbreviations {
    foundation::FileStamp stamp;
    // True while the stamp is too fresh to prove the content unchanged; the file is then read
    // again even if the stamp is equal.
    bool racy = true;
    // 0 means not read yet. Otherwise it changes only when `byName` does, which is what
    // TriggerTable compares.
    quint64 generation = 0;
    QHash<QString, QString> byName;
};

const Abbreviations& abbreviationsOf(const QString& path)
{
    static QHash<QString, Abbreviations> cache;
    static quint64 generations = 0;
    // The reference returned points into this hash. A call with another path may insert and move
    // the entries, so use it before such a call.
    Abbreviations& a = cache[path];
    // Taken before the file is read: a write in between leaves the older stamp here, and the next
    // call sees the difference and reads again.
    const foundation::FileStamp stamp = foundation::stampOf(path);
    if (a.generation != 0 && !a.racy && a.stamp == stamp)
        return a;
    QHash<QString, QString> byName;
    // A damaged file gives every snippet its default trigger; it is left on disk as it is.
    const LensJsonFile file = LensJsonFile::read(path);
    for (auto it = file.object.begin(); it != file.object.end(); ++it)
        if (it->isString())
            byName.insert(it.key(), it->toString());
    // A file rewritten with the same string members keeps its generation, so the trigger table is
    // not rebuilt. The counter is shared by all paths, so no two contents get the same number.
    if (a.generation == 0 || byName != a.byName)
        a.generation = ++generations;
    a.byName = std::move(byName);
    a.stamp = stamp;
    // The time handed over lies 2 s before now, in nanoseconds.
    a.racy = stamp.racy(foundation::wallNs() - 2'000'000'000);
    return a;
}

// The last list built and the two numbers it was built from. A fresh entry never matches, since
// abbreviationsOf hands out generations from 1 up.
struct TriggerTable {
    quint64 activeVersion = 0;
    quint64 abbreviations = 0;
    QList<LensTrigger> triggers;
};

QString trimmed(const QString& text)
{
    // Cuts only these four characters, fewer than QString::trimmed() does: a no-break space stays.
    // For text of nothing but spaces `from` reaches `to` and the result is empty.
    qsizetype from = 0, to = text.size();
    auto space = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (from < to && space(text[from]))
        ++from;
    while (to > from && space(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

LensOutcome LensStore::setAbbreviation(const QString& name, const QString& typed,
                                       const std::optional<QString>& was) const
{
    const QString path = abbreviationsFile();
    LensJsonFile file = LensJsonFile::read(path);
    // Stops before any change, because a write replaces the whole file and would drop the other
    // snippets' entries.
    if (file.state == LensJsonFile::State::damaged) {
        const QString problem
            = LensJsonFile::damagedProblem(path) + QStringLiteral(" The abbreviation of “%1” was not saved.").arg(name);
        report(problem);
        return LensOutcome::failed(problem);
    }
    QJsonObject& object = file.object;
    if (was && *was != name)
        object.remove(*was);
    const QString abbrev = trimmed(typed);
    // For "sig", typing " ;sig " trims to the default and removes the entry, so a later rename
    // gives the new name's default instead of a stale one.
    if (abbrev.isEmpty() || abbrev == defaultTrigger(name))
        object.remove(name);
    else
        object.insert(name, foundation::graphemePrefix(abbrev, abbrevLimit));
    foundation::makePrivateFolders(userRoot());
    if (!LensJsonFile::write(path, object)) {
        const QString problem
            = QStringLiteral("Could not write %1; the abbreviation of “%2” was not saved.").arg(path, name);
        report(problem);
        return LensOutcome::failed(problem);
    }
    return {};
}

QString LensStore::abbreviation(const QString& name) const
{
    return abbreviationsOf(abbreviationsFile()).byName.value(name, defaultTrigger(name));
}

QList<LensTrigger> LensStore::triggers() const
{
    const ActiveTable& active = activeTable();
    const Abbreviations& abbrevs = abbreviationsOf(abbreviationsFile());
    static QHash<QString, TriggerTable> tables;
    // The key holds both folders, so stores over different libraries keep separate tables.
    TriggerTable& t = tables[folder_ + u'\n' + userRoot()];
    if (t.activeVersion == active.version && t.abbreviations == abbrevs.generation)
        return t.triggers;

    // The length is counted once per row, not again at each comparison of the sort.
    struct Row {
        LensTrigger trigger;
        qsizetype length;
    };
    QList<Row> rows;
    rows.reserve(active.active.size());
    // The active table is a map, so its names come in ascending order.
    for (auto it = active.active.begin(); it != active.active.end(); ++it) {
        const QString abbrev = abbrevs.byName.value(it.key(), defaultTrigger(it.key()));
        rows.append({{abbrev, it.key()}, foundation::graphemeCount(abbrev)});
    }
    // Must stay a stable sort, as that alone keeps equal lengths in name order: ";a", ";b", ";sig"
    // becomes ";sig", ";a", ";b".
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.length > b.length; });
    QList<LensTrigger> out;
    out.reserve(rows.size());
    for (Row& r : rows)
        out.append(std::move(r.trigger));
    t = {active.version, abbrevs.generation, out};
    return out;
}

QStringList LensStore::clashes(const QString& text, const QString& except) const
{
    const QString wanted = text.toLower();
    QStringList out;
    // `except` is left out so that a snippet does not clash with its own trigger.
    for (const LensTrigger& t : triggers())
        if (t.name != except && t.abbrev.toLower() == wanted)
            out.append(t.name);
    return out;
}

std::optional<QString> LensStore::expansion(const QString& name) const
{
    const QMap<QString, Lens>& active = activeTable().active;
    const auto it = active.constFind(name);
    if (it == active.constEnd())
        return std::nullopt;
    // A snippet gone or not read whole pastes nothing rather than an empty text.
    const LensRead snippet = read(*it);
    if (snippet.state != LensRead::State::read)
        return std::nullopt;
    QString body = snippet.parts.body;
    // Without the placeholder the counters file is neither read nor written, and the use is not
    // counted.
    if (!body.contains(placeholder))
        return body;

    const QString path = countersFile();
    LensJsonFile file = LensJsonFile::read(path);
    const double now = (env_.clock ? *env_.clock : foundation::Clock::system()).nowSeconds();
    qint64 n = 1;
    // A missing entry, or one that is not an object, gives an empty object here, and `n` stays 1.
    const QJsonObject last = file.object.value(name).toObject();
    const std::optional<qint64> lastN = foundation::integerValue(last.value(QStringLiteral("n")));
    const QJsonValue lastAt = last.value(QStringLiteral("at"));
    // With a last count of 4 at second 1000, a use at 1299 gives 5 and one at 1300 gives 1. At the
    // largest qint64 the count starts again at 1 instead of overflowing.
    if (lastN && lastAt.isDouble() && now - lastAt.toDouble() < counterWindowSeconds
        && *lastN < std::numeric_limits<qint64>::max())
        n = *lastN + 1;
    if (file.state == LensJsonFile::State::damaged) {
        // The count is not kept, but the other snippets' counts in the file are not lost either.
        report(LensJsonFile::damagedProblem(path) + QStringLiteral(" “%1” counts from 1.").arg(name));
    } else {
        // The time is renewed at each use, so the window runs from the last one: uses 200 s apart
        // go on counting however long the series.
        file.object.insert(name, QJsonObject{{QStringLiteral("n"), n}, {QStringLiteral("at"), now}});
        foundation::makePrivateFolders(userRoot());
        if (!LensJsonFile::write(path, file.object))
            report(QStringLiteral("could not write %1; the count of “%2” repeats.").arg(path, name));
    }
    // One expansion is one use: with a count of 3, "{n} of {n}" becomes "3 of 3".
    return body.replace(placeholder, QString::number(n));
}

std::optional<LensCounter> LensStore::counter(const QString& name) const
{
    // The age is not checked: a count older than 300 s is still returned, though the next
    // expansion would give 1.
    const QJsonObject entry = LensJsonFile::read(countersFile()).object.value(name).toObject();
    const std::optional<qint64> n = foundation::integerValue(entry.value(QStringLiteral("n")));
    const QJsonValue at = entry.value(QStringLiteral("at"));
    if (!n || !at.isDouble())
        return std::nullopt;
    return LensCounter{*n, at.toDouble()};
}

LensOutcome LensStore::resetCounter(const QString& name) const
{
    const QString path = countersFile();
    LensJsonFile file = LensJsonFile::read(path);
    if (file.state == LensJsonFile::State::damaged) {
        const QString problem = LensJsonFile::damagedProblem(path);
        report(problem);
        return LensOutcome::failed(problem);
    }
    // With no entry, expansion() finds no last count and starts at 1. A name without an entry is
    // no error.
    file.object.remove(name);
    foundation::makePrivateFolders(userRoot());
    if (!LensJsonFile::write(path, file.object)) {
        const QString problem = QStringLiteral("Could not write %1; the count of “%2” goes on.").arg(path, name);
        report(problem);
        return LensOutcome::failed(problem);
    }
    return {};
}

void LensStore::openInNewWindow(const QString& name, const LensPasting& via) const
{
    if (!via.available()) {
        report(QStringLiteral("a new Claude window with a snippet: not available in this build"));
        return;
    }
    // If the item was not pressed there is no new window, and a later paste would land in whatever
    // has the focus.
    if (!via.pressMenuItem(QStringLiteral("New Session in New Window")))
        return;
    foundation::Scheduler& scheduler = via.scheduler ? *via.scheduler : foundation::Scheduler::main();
    // The new window takes a moment to take input; the use is counted when it is pasted.
    scheduler.after(newWindowPauseMs, [store = *this, name, paste = via.paste] {
        if (const std::optional<QString> text = store.expansion(name))
            paste(*text);
    });
}

LensPasting& LensPasting::installed()
{
    // One instance for the process, handed out as a changeable reference: what is set on it holds
    // for each later openInNewWindow call that passes no `via`.
    static LensPasting p;
    return p;
}
