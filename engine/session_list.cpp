#include "session_list.h"

#include "claude_code_lists.h"
#include "session_index.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace engine {

namespace {

struct Listed {
    ListedSession session;
    bool read = false;
};

// Reads the transcripts at `unread` on a few threads: a cold listing reads tens of megabytes.
void readAll(QList<Listed>& listed, const QList<std::pair<qsizetype, FileKey>>& unread)
{
    std::atomic<qsizetype> next{0};
    Listed* const entries = listed.data(); // detached once, before the threads share it
    auto work = [&] {
        for (qsizetype i = next++; i < unread.size(); i = next++) {
            Listed& l = entries[unread.at(i).first];
            TranscriptRead r = readTranscript(l.session.path, TranscriptDetail::summary);
            l.read = r.ok;
            l.session.summary = std::move(r.summary);
        }
    };
    const qsizetype threads
        = std::min<qsizetype>({qsizetype(std::max(1u, std::thread::hardware_concurrency())), 4, unread.size()});
    std::vector<std::thread> pool;
    for (qsizetype t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

} // namespace

bool validSessionId(const QString& id)
{
    if (id.isEmpty() || id.size() > 128 || id.startsWith(u'-'))
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'_';
    });
}

QString sessionTitle(const TranscriptSummary& s)
{
    if (!s.title.trimmed().isEmpty())
        return s.title.trimmed();
    QString line = s.first.section(u'\n', 0, 0).trimmed();
    if (line.size() > 80) {
        qsizetype n = 80;
        if (line.at(n - 1).isHighSurrogate())
            --n;
        line = line.left(n).trimmed() + QStringLiteral("…");
    }
    return line;
}

QList<ListedSession> listSessions(const DataHome& home)
{
    const QString projects = ClaudeSetup::fromEnvironment(home).config + QStringLiteral("/projects");
    const QString indexPath = home.home + QStringLiteral("/cache/history-index.json");
    SessionIndex index = SessionIndex::load(indexPath);

    // The transcripts, with the kept figures of those unchanged since the last listing.
    QList<Listed> listed;
    QList<std::pair<qsizetype, FileKey>> unread;
    const QStringList folders = QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        const QString dir = projects + u'/' + folder;
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            const QString path = dir + u'/' + name;
            const auto key = FileKey::of(path);
            if (!key)
                continue;
            std::optional<TranscriptSummary> kept = index.find(path, *key);
            if (!kept)
                unread.append({listed.size(), *key});
            listed.append({{name.chopped(6), path, kept.value_or(TranscriptSummary()), false}, kept.has_value()});
        }
    }
    readAll(listed, unread);
    for (const auto& [at, key] : unread) {
        if (listed.at(at).read)
            index.put(listed.at(at).session.path, key, listed.at(at).session.summary);
    }
    listed.removeIf([](const Listed& l) { return !l.read || l.session.summary.prompts == 0; });
    index.save(indexPath);

    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.session.summary.endMs > b.session.summary.endMs;
    });
    const QString agentsPrefix = home.agentsDir() + u'/';
    QList<ListedSession> out;
    out.reserve(listed.size());
    for (Listed& l : listed) {
        l.session.headless = QDir::cleanPath(l.session.summary.cwd).startsWith(agentsPrefix);
        out.append(std::move(l.session));
    }
    return out;
}

} // namespace engine
