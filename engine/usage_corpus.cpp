#include "usage_corpus.h"

#include "claude_code_lists.h"
#include "few_threads.h"
#include "session_list.h"
#include "usage_id_set.h"
#include "usage_index.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <thread>
#include <vector>

namespace engine {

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

QByteArray UsageCorpus::stamp(const DataHome& home)
{
    const QString projects = ClaudeSetup::fromEnvironment(home).config + QStringLiteral("/projects");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(projects.toUtf8());
    hash.addData(QFileInfo(projects).isDir() ? "\1" : "\0");
    for (const FoundTranscript& f : findTranscripts(projects)) {
        hash.addData(f.path.toUtf8());
        const qint64 key[2] = {f.key.size, f.key.mtimeNs};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(key), sizeof key));
    }
    return hash.result().toHex();
}

UsageCorpus UsageCorpus::read(const DataHome& home)
{
    const QString projects = ClaudeSetup::fromEnvironment(home).config + QStringLiteral("/projects");
    const QString indexPath = home.home + QStringLiteral("/cache/usage-index.bin");
    UsageIndex index = UsageIndex::load(indexPath);

    const QList<FoundTranscript> found = findTranscripts(projects);
    std::vector<qsizetype> unread;
    for (qsizetype i = 0; i < found.size(); ++i)
        if (!index.has(found.at(i).path, found.at(i).key))
            unread.push_back(i);
    std::vector<std::optional<UsageFigures>> read(unread.size());
    onFewThreads(unread.size(), [&](size_t i) { read[i] = UsageFigures::read(found.at(unread[i]).path); });
    for (size_t i = 0; i < unread.size(); ++i)
        if (read[i])
            index.put(found.at(unread[i]).path, found.at(unread[i]).key, std::move(*read[i]));
    read.clear();
    // The index is written on a worker while the replies met before are marked here: both only
    // read it.
    std::thread saving([&index, &indexPath] { index.save(indexPath); });
    std::vector<const UsageFigures*> kept(size_t(found.size()));
    size_t replies = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        kept[size_t(i)] = index.find(found.at(i).path);
        replies += kept[size_t(i)] ? kept[size_t(i)]->replies.size() : 0;
    }
    // Each reply once across all transcripts: the first to hold it keeps it. The ids are shared
    // out by their hash among a few threads, each walking every transcript in order with a set
    // of its own share: a set of the whole history would be larger than the caches.
    std::vector<char> again(replies, 0);
    constexpr size_t shards = 4;
    onFewThreads(shards, [&](size_t shard) {
        UsageIdSet seen(replies / shards);
        size_t at = 0;
        for (const UsageFigures* f : kept) {
            if (!f)
                continue;
            for (const UsageReply& r : f->replies) {
                if ((r.id >> 60) % shards == shard && !seen.insert(r.id))
                    again[at] = 1;
                ++at;
            }
        }
    });
    saving.join();

    const QString dataPrefix = home.home + u'/';
    const QString checkFolder = home.home + QStringLiteral("/usage/limits-check");
    const QString oursKey = projectKey(home.home) + u'-';
    const QString checkKey = projectKey(checkFolder);
    UsageCorpus corpus;
    corpus.found = QFileInfo(projects).isDir();
    size_t at = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (!kept[size_t(i)])
            continue;
        UsageTranscript t;
        t.folder = found.at(i).folder;
        t.id = found.at(i).id;
        t.figures = std::move(*index.take(found.at(i).path));
        const QString cwd = t.figures.cwd.isEmpty() ? QString() : QDir::cleanPath(t.figures.cwd);
        t.check = cwd.isEmpty() ? t.folder == checkKey : cwd == checkFolder;
        t.ours = t.check || (cwd.isEmpty() ? t.folder.startsWith(oursKey) : cwd.startsWith(dataPrefix));
        std::vector<UsageReply>& r = t.figures.replies;
        size_t left = 0;
        for (size_t j = 0; j < r.size(); ++j, ++at)
            if (!again[at])
                r[left++] = r[j];
        r.resize(left);
        corpus.transcripts.append(std::move(t));
    }
    return corpus;
}

} // namespace engine
