#include "base/enhance/enhance_history.h"

#include "base/enhance/enhance_model.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/stored_file.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString historyStampPattern = QStringLiteral("yyyyMMdd-HHmmss");
constexpr qsizetype historyStampLength = 15;
// The most asks one second can start before a new one is refused a folder.
constexpr int historySameSecondLimit = 99;

EnhanceHistory::Deps historyDeps(EnhanceHistory::Deps d)
{
    if (d.home.isEmpty())
        d.home = Zephle::home();
    if (!d.clock)
        d.clock = &foundation::Clock::system();
    if (!d.trash)
        d.trash = [](const QString& path) { return platform::Desktop::current().opener().trash(path).ok; };
    if (!d.log)
        d.log = [](const QString& line) { Log::line(line); };
    if (!d.exchange)
        d.exchange = [](const QString& a, const QString& b) { return platform::exchangePaths(a, b); };
    return d;
}

QStringList historyNamesNewestFirst(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    std::sort(names.begin(), names.end(), std::greater<QString>());
    return names;
}

// A name read from a listing or handed back by a caller names one folder, never another place.
bool historyPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\0');
}

// A save is put together in a hidden folder of its own, ".ask.tmp-<pid>-<random>", and renamed
// into place whole: a kill leaves the ask as it was, and that folder, which a later save sweeps.
const QString historyTempStart = QStringLiteral(".ask.tmp-");
// A save takes milliseconds: what a writer has not touched for this long is left over, whoever
// holds its pid now.
constexpr qint64 historyLeftoverAgeSeconds = 10 * 60;

std::optional<QString> historyNewTemp(const QString& folder)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = folder + u'/' + historyTempStart + QString::number(::getpid()) + u'-'
                             + QString::number(QRandomGenerator::global()->generate64(), 36);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            // mkdir honours the umask, which may take the owner's bits too.
            ::chmod(QFile::encodeName(path).constData(), 0700);
            return path;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// The pid of the save that fills a hidden folder of ours; none for any other name.
std::optional<pid_t> historyTempWriter(const QString& name)
{
    static const QRegularExpression temp(QStringLiteral("^\\.ask\\.tmp-(\\d{1,9})-[0-9a-z]+$"));
    const QRegularExpressionMatch m = temp.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return pid_t(m.captured(1).toInt());
}

void historyRemove(const QString& path)
{
    if (!QDir(path).removeRecursively())
        QFile::remove(path);
}

// Removes what interrupted saves left in the history: a hidden folder of a save whose writer is
// gone (or untouched for ten minutes), and an ask folder without entry.json, which saves before
// the hidden folders could leave, once untouched for ten minutes. A broken entry.json is kept.
void historySweep(const QString& folder)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const bool untouched = now - qint64(st.st_mtim.tv_sec) > historyLeftoverAgeSeconds;
        if (const std::optional<pid_t> writer = historyTempWriter(name)) {
            const bool gone = ::kill(*writer, 0) != 0 && errno == ESRCH;
            if (gone || untouched)
                historyRemove(path);
            continue;
        }
        struct stat entry {};
        if (untouched && EnhanceHistory::stampTime(name)
            && ::lstat(QFile::encodeName(path + QStringLiteral("/entry.json")).constData(), &entry) != 0
            && errno == ENOENT)
            historyRemove(path);
    }
}

// The new folder of a saved ask goes in under this moment's second, or the next free "-NN" of
// it when that is taken (an ask saved in the same second, perhaps sent since).
std::optional<QString> historyPlaceNew(const QString& folder, const QString& temp, const QString& base)
{
    for (int n = 1; n <= historySameSecondLimit; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'));
        if (platform::renameNoReplace(temp, folder + u'/' + name))
            return name;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return std::nullopt;
    }
    return std::nullopt;
}

// A saved ask again: its new folder takes the old one's place in one swap, and the old one goes
// only then. Where the file system cannot swap two folders, the new files replace the old one by
// one, the record last, and only then do the pictures past the new count go: a kill there can
// leave new pictures beside the old record, never a record without its pictures.
bool historyReplace(const EnhanceHistory::Deps& d, const QString& temp, const QString& dir)
{
    // Cleared since its first save: the work comes back under the same name.
    if (platform::renameNoReplace(temp, dir))
        return true;
    if (errno != EEXIST && errno != ENOTEMPTY)
        return false;
    if (d.exchange(temp, dir)) {
        historyRemove(temp);
        return true;
    }
    if (errno != EINVAL)
        return false;
    QStringList files = QDir(temp).entryList({QStringLiteral("picture-*")}, QDir::Files, QDir::Name);
    files << QStringLiteral("entry.json");
    for (const QString& f : files) {
        if (::rename(QFile::encodeName(temp + u'/' + f).constData(), QFile::encodeName(dir + u'/' + f).constData())
            != 0)
            return false;
    }
    platform::syncFolder(dir);
    for (const QString& f : QDir(dir).entryList({QStringLiteral("picture-*")}, QDir::Files | QDir::System)) {
        if (!files.contains(f))
            QFile::remove(dir + u'/' + f);
    }
    historyRemove(temp);
    return true;
}

std::optional<QString> historyBetween(const QString& open, const QString& close, const QString& text)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    if (end < 0)
        return std::nullopt;
    return text.mid(from, end - from).trimmed();
}

bool historyLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Trims the white space that is not a line break from both ends.
QString historyTrimBlanks(QStringView line)
{
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && line[from].isSpace())
        ++from;
    while (to > from && line[to - 1].isSpace())
        --to;
    return line.sliced(from, to - from).toString();
}

} // namespace

namespace EnhanceHistory {

QString Deps::folder() const { return home + QStringLiteral("/enhance/history"); }
QString Deps::clearedFile() const { return home + QStringLiteral("/enhance/cleared.txt"); }
QString Deps::runs() const { return home + QStringLiteral("/agents/enhance/runs"); }

std::optional<QDateTime> stampTime(const QString& name)
{
    const QDateTime t = QDateTime::fromString(name.left(historyStampLength), historyStampPattern);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString stamp(const QDateTime& at) { return at.toLocalTime().toString(historyStampPattern); }

void save(EnhanceModel& model, bool sent) { save(Deps{}, model, sent); }

void save(const Deps& given, EnhanceModel& model, bool sent)
{
    if (model.draft().trimmed().isEmpty() && model.result().isEmpty() && model.shots().isEmpty())
        return;
    const Deps d = historyDeps(given);
    const QDateTime now = d.clock->now();
    if (!foundation::makePrivateFolders(d.folder()))
        return;
    historySweep(d.folder());

    std::optional<QString> kept = model.entry();
    if (kept && !historyPlainName(*kept))
        kept.reset();
    bool wasSent = false;
    if (kept) {
        if (const auto bytes = foundation::stored::whole(d.folder() + u'/' + *kept + QStringLiteral("/entry.json"))) {
            if (const auto previous = Entry::fromJson(*bytes))
                wasSent = previous->sent;
        }
    }

    const std::optional<QString> temp = historyNewTemp(d.folder());
    if (!temp)
        return;
    bool written = true;
    const QList<EnhanceShot>& shots = model.shots();
    for (qsizetype i = 0; i < shots.size() && written; ++i)
        written = foundation::writeFileAtomically(*temp + QStringLiteral("/picture-%1.png").arg(i + 1), shots[i].png);
    Entry e;
    e.ask = model.draft();
    e.notes = model.notes();
    e.result = model.result();
    e.at = now;
    e.sent = sent || wasSent;
    written = written && foundation::writeFileAtomically(*temp + QStringLiteral("/entry.json"), e.toJson());
    if (!written) {
        historyRemove(*temp);
        return;
    }

    if (kept) {
        if (!historyReplace(d, *temp, d.folder() + u'/' + *kept)) {
            historyRemove(*temp);
            return;
        }
    } else {
        const std::optional<QString> name = historyPlaceNew(d.folder(), *temp, stamp(now));
        if (!name) {
            historyRemove(*temp);
            return;
        }
        model.setEntry(*name);
    }
    platform::syncFolder(d.folder());
}

QList<Item> recent(int limit) { return recent(Deps{}, limit); }

QList<Item> recent(const Deps& given, int limit)
{
    const Deps d = historyDeps(given);
    QStringList saved;
    for (const QString& name : historyNamesNewestFirst(d.folder())) {
        if (stampTime(name))
            saved.append(name);
    }
    const QString cleared
        = QString::fromUtf8(
              foundation::stored::whole(d.clearedFile(), foundation::stored::wordLimit).value_or(QByteArray()))
              .trimmed();
    const QString boundary = saved.isEmpty() ? QStringLiteral("99999999-999999") : saved.last();

    QList<Item> items;
    for (const QString& name : saved) {
        const auto bytes = foundation::stored::whole(d.folder() + u'/' + name + QStringLiteral("/entry.json"));
        const std::optional<Entry> e = bytes ? Entry::fromJson(*bytes) : std::nullopt;
        if (!e)
            continue;
        items.append(Item{name, title(e->ask.isEmpty() ? e->result : e->ask), stampTime(name).value_or(e->at), false});
    }

    // Runs from the time of the saved asks on are covered by the history itself; at most as
    // many input.md files are read as the list can still use.
    const qsizetype enough = qsizetype(std::max(limit, 0)) + saved.size();
    for (const QString& name : historyNamesNewestFirst(d.runs())) {
        if (!(name < boundary) || !(name > cleared))
            continue;
        if (items.size() >= enough)
            break;
        const std::optional<QDateTime> at = stampTime(name);
        if (!at)
            continue;
        const std::optional<RunAsk> ask = run(d, name);
        if (!ask || ask->ask.isEmpty())
            continue;
        items.append(Item{name, title(ask->ask), *at, true});
    }

    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.at > b.at; });
    if (items.size() > limit)
        items.resize(std::max(limit, 0));
    return items;
}

void clear() { clear(Deps{}); }

void clear(const Deps& given)
{
    const Deps d = historyDeps(given);
    if (QFileInfo::exists(d.folder()))
        d.trash(d.folder());
    foundation::writeFileAtomically(d.clearedFile(), (stamp(d.clock->now()) + u'\n').toUtf8());
    d.log(QStringLiteral("enhance: recent asks cleared"));
}

QString title(const QString& text)
{
    QString line;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !historyLineBreak(text[i]))
            continue;
        line = historyTrimBlanks(QStringView(text).sliced(start, i - start));
        start = i + 1;
        // A line of blanks has no words to show either.
        if (!line.isEmpty())
            break;
    }
    if (line.isEmpty())
        return QStringLiteral("(no words)");
    if (foundation::graphemeCount(line) > 60)
        return foundation::graphemePrefix(line, 57) + QStringLiteral("\u2026");
    return line;
}

std::optional<RunAsk> run(const QString& name) { return run(Deps{}, name); }

std::optional<RunAsk> run(const Deps& given, const QString& name)
{
    if (!historyPlainName(name))
        return std::nullopt;
    const Deps d = historyDeps(given);
    const auto bytes = foundation::stored::whole(d.runs() + u'/' + name + QStringLiteral("/input.md"));
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    static const QRegularExpression label(QStringLiteral("^") + QString::fromUtf8("\xF0\x9F\x96\xBC")
                                          + QStringLiteral(" \\d+:\\s*"));
    RunAsk out;
    const QString block
        = historyBetween(QStringLiteral("<notes>"), QStringLiteral("</notes>"), text).value_or(QString());
    for (const QString& line : block.split(u'\n', Qt::SkipEmptyParts)) {
        QString note = line;
        const QRegularExpressionMatch m = label.match(note);
        if (m.hasMatch())
            note.remove(0, m.capturedLength());
        out.notes.append(note);
    }
    out.ask = historyBetween(QStringLiteral("<ask>"), QStringLiteral("</ask>"), text).value_or(QString());
    return out;
}

} // namespace EnhanceHistory
