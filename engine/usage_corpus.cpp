#include "usage_corpus.h"

#include "claude_code_lists.h"
#include "few_threads.h"
#include "local_days.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace engine {

namespace {

QString projectsOf(const DataHome& home)
{
    return ClaudeSetup::fromEnvironment(home).config + QStringLiteral("/projects");
}

// Whether every quarter hour of `sums` lies within one local day, so its sum can go to that day.
// A kept number out of bounds is damage to the entry's part: told so, and not summed by day.
bool quartersKeepToDays(std::span<const UsageSum> sums, const UsageEntry& e, LocalDays& days)
{
    for (const UsageSum& s : sums) {
        if (!usageSound(s, e.models.size())) {
            UsageIndex::distrust(e);
            return false;
        }
        if (!days.oneDay(s.atMs, s.atMs + usageQuarterMs - 1))
            return false;
    }
    return true;
}

// The same of quarter hours of lines (`minute` the first of each).
bool quartersKeepToDays(std::span<const UsageMinute> quarters, const UsageEntry& e, LocalDays& days)
{
    for (const UsageMinute& q : quarters) {
        if (!usageSound(q)) {
            UsageIndex::distrust(e);
            return false;
        }
        if (!days.oneDay(q.minute * 60'000, q.minute * 60'000 + usageQuarterMs - 1))
            return false;
    }
    return true;
}

} // namespace

UsageCorpus::~UsageCorpus()
{
    if (saving_ && saving_->joinable())
        saving_->join();
}

void UsageCorpus::dropAtExit(UsageCorpus corpus)
{
    if (corpus.saving_ && corpus.saving_->joinable())
        corpus.saving_->join();
    // Held from a pointer that is never freed: still reachable at exit, so a leak checker would
    // not count it (none runs the engine today).
    static auto* const dropped = new std::vector<UsageCorpus>();
    dropped->push_back(std::move(corpus));
}

QString UsageCorpus::projectKey(const QString& path)
{
    QString key = path;
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            c = u'-';
    }
    return key;
}

QList<FoundTranscript> UsageCorpus::list(const DataHome& home) { return findTranscripts(projectsOf(home)); }

QByteArray UsageCorpus::stamp(const DataHome& home, const QList<FoundTranscript>& found)
{
    const QString projects = projectsOf(home);
    // BLAKE2b, several times as fast as SHA-256 here: thousands of paths are hashed at every
    // report, the unchanged one too. Each path below the projects folder as its UTF-16 with its
    // length, gathered first: one call instead of thousands.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(projects.toUtf8());
    hash.addData(QFileInfo(projects).isDir() ? "\1" : "\0");
    QByteArray all;
    all.reserve(found.size() * 160);
    for (const FoundTranscript& f : found) {
        const QStringView path = f.path.startsWith(projects) ? QStringView(f.path).mid(projects.size()) : f.path;
        const qint64 key[3] = {path.size(), f.key.size, f.key.mtimeNs};
        all.append(reinterpret_cast<const char*>(key), sizeof key);
        all.append(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    }
    hash.addData(all);
    return hash.result().toHex();
}

UsageCorpus UsageCorpus::read(const DataHome& home, const QList<FoundTranscript>& found, bool keptIndex,
                              qint64 neededFrom)
{
    const QString projects = projectsOf(home);
    const QString indexFolder = home.home + QStringLiteral("/cache/usage-index");
    // The index of earlier builds, read and written whole at every change.
    QFile::remove(home.home + QStringLiteral("/cache/usage-index.bin"));
    UsageCorpus corpus;
    corpus.index_ = std::make_shared<UsageIndex>(keptIndex ? UsageIndex::load(indexFolder) : UsageIndex());
    UsageIndex& index = *corpus.index_;

    std::vector<qsizetype> unread;
    const qint64 oldestNs
        = neededFrom < 0 ? std::numeric_limits<qint64>::min() : (neededFrom - writtenAfterMs) * 1'000'000;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (index.has(found.at(i).path, found.at(i).key))
            continue;
        // A file the index holds as it was before is read: what the index says of it, and of
        // the replies other files repeat from it, is of that file.
        if (found.at(i).key.mtimeNs < oldestNs && !index.find(found.at(i).path))
            corpus.passedOver.append(found.at(i).id);
        else
            unread.push_back(i);
    }
    // A first report reads every transcript, hundreds of megabytes: on as many cores as there are,
    // up to eight.
    std::vector<std::optional<UsageFigures>> read(unread.size());
    onFewThreads(
        unread.size(), [&](size_t i) { read[i] = UsageFigures::read(found.at(unread[i]).path); }, 8);
    for (size_t i = 0; i < unread.size(); ++i)
        if (read[i])
            index.put(found.at(unread[i]).path, found.at(unread[i]).key, std::move(*read[i]));
    read.clear();
    QStringList order;
    order.reserve(found.size());
    std::vector<const UsageEntry*> kept(size_t(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i) {
        kept[size_t(i)] = index.find(found.at(i).path);
        if (kept[size_t(i)])
            order.append(found.at(i).path);
    }
    index.markRepeats(order);
    index.markShared(order);
    // The parts that changed are written on a worker while the count goes on: both only read
    // the index.
    corpus.saving_ = std::make_shared<std::thread>([&index, indexFolder] { index.save(indexFolder); });

    const QString dataPrefix = home.home + u'/';
    const QString checkFolder = home.home + QStringLiteral("/usage/limits-check");
    const QString oursKey = projectKey(home.home) + u'-';
    const QString checkKey = projectKey(checkFolder);
    corpus.exact_ = std::make_shared<std::vector<std::vector<UsageSum>>>();
    corpus.again_ = std::make_shared<std::vector<std::vector<char>>>();
    corpus.found = QFileInfo(projects).isDir();
    corpus.transcripts.reserve(kept.size());
    LocalDays days;
    QHash<QString, QString> cleaned;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const UsageEntry* e = kept[size_t(i)];
        if (size_t(i) + prefetchAhead < kept.size() && kept[size_t(i) + prefetchAhead]) {
            const UsageEntry& ahead = *kept[size_t(i) + prefetchAhead];
            prefetch(ahead.quarters);
            prefetch(ahead.sums);
        }
        if (!e)
            continue;
        UsageTranscript t;
        t.folder = found.at(i).folder;
        t.id = found.at(i).id;
        t.figures = e;
        // A project's transcripts name the same folder: each is cleaned once.
        auto clean = cleaned.constFind(e->cwd);
        if (clean == cleaned.constEnd())
            clean = cleaned.insert(e->cwd, e->cwd.isEmpty() ? QString() : QDir::cleanPath(e->cwd));
        const QString& cwd = *clean;
        t.check = cwd.isEmpty() ? t.folder == checkKey : cwd == checkFolder;
        t.ours = t.check || (cwd.isEmpty() ? t.folder.startsWith(oursKey) : cwd.startsWith(dataPrefix));
        if (!e->repeats.empty()) {
            std::vector<char> again(e->replies.size(), 0);
            for (const quint32 place : e->repeats)
                again[place] = 1;
            corpus.again_->push_back(std::move(again));
            t.again = corpus.again_->back().data();
        }
        t.lines = quartersKeepToDays(e->quarters, *e, days) ? e->quarters : e->minutes;
        if (!t.again && quartersKeepToDays(e->sums, *e, days)) {
            t.sums = e->sums;
        } else {
            corpus.exact_->push_back(usageSumsOf(e->replies.data(), e->replies.size(), t.again));
            t.sums = corpus.exact_->back();
        }
        corpus.transcripts.push_back(std::move(t));
    }
    return corpus;
}

} // namespace engine
