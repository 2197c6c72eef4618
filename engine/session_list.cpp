#include "session_list.h"

#include "claude_code_lists.h"
#include "few_threads.h"
#include "session_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

struct ListedFile {
    ListedSession session;
    QString folder; // the project folder it was found in
    bool read = false;
    std::vector<quint64> records; // every record of a file read now, sorted, for the summaries
};

// Reads the transcripts at `unread` on a few threads: a cold listing reads hundreds of megabytes,
// which the user waits on, so on up to eight as the usage report does.
void readUnread(QList<ListedFile>& listed, const QList<std::pair<qsizetype, FileKey>>& unread)
{
    ListedFile* const entries = listed.data(); // detached once, before the threads share it
    onFewThreads(
        size_t(unread.size()),
        [&](size_t i) {
            ListedFile& l = entries[unread.at(qsizetype(i)).first];
            TranscriptRead r = readTranscript(l.session.path, TranscriptDetail::summary);
            l.read = r.ok;
            l.session.summary = std::move(r.summary);
            l.records = std::move(r.records);
            // A cut transcript's own last times lie past what was read: its last write stands.
            if (l.read && l.session.summary.cut)
                l.session.summary.endMs
                    = std::max(l.session.summary.endMs, unread.at(qsizetype(i)).second.mtimeNs / 1'000'000);
        },
        8);
}

// The escaped bytes of a name that is not UTF-8, for a log line.
QString undecodedName(const QByteArray& name)
{
    QString out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

struct ListingEntry {
    QString name;
    bool folder = false; // a folder, or a link to one
    bool link = false;   // the entry itself is a symbolic link
    // A transcript's own figures (followed through a link); `file` false for anything that is
    // no regular file or could not be looked at.
    bool file = false;
    struct stat st {};
};

// The entries of a folder by name, sorted; names that are not UTF-8 are said once and left out.
// The entry's type comes with the listing on most file systems, so only links (and entries of
// a file system that does not say) cost a look of their own.
QList<ListingEntry> listingOf(const QString& dir)
{
    QList<ListingEntry> out;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return out;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        QStringDecoder decode(QStringDecoder::Utf8);
        const QString name = decode(raw);
        if (decode.hasError() || QFile::encodeName(name) != raw) {
            std::fprintf(stderr, "zephle: history: passed over %s/%s: its name is not UTF-8\n", qPrintable(dir),
                         qPrintable(undecodedName(raw)));
            continue;
        }
        ListingEntry entry{name};
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        entry.link = type == DT_LNK;
        // Looked at beside the folder's own handle: a path from the root would be walked again
        // for each of thousands of transcripts.
        const bool transcript = raw.endsWith(".jsonl");
        if (entry.link || (transcript && type != DT_DIR)) {
            const bool seen = ::fstatat(::dirfd(d), e->d_name, &entry.st, 0) == 0;
            entry.folder = seen && S_ISDIR(entry.st.st_mode);
            entry.file = seen && S_ISREG(entry.st.st_mode);
        } else {
            entry.folder = type == DT_DIR;
        }
        out.append(std::move(entry));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const ListingEntry& a, const ListingEntry& b) { return a.name < b.name; });
    return out;
}

// Where a transcript lives, to tell a link beside its target apart from another file.
struct FileIdentity {
    quint64 device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
size_t qHash(const FileIdentity& i, size_t seed = 0) { return qHashMulti(seed, i.device, i.inode); }

} // namespace

QList<FoundTranscript> findTranscripts(const QString& projects)
{
    QList<FoundTranscript> found;
    QHash<FileIdentity, qsizetype> seen;
    // `throughLink`: the file, or a folder on the way below the projects folder, is a link, so
    // the file resolves elsewhere than where it was found.
    auto add = [&](const QString& folder, const QString& dir, const ListingEntry& e, bool throughLink) {
        const QString& name = e.name;
        if (!name.endsWith(QLatin1String(".jsonl")) || name.size() == 6)
            return;
        if (!e.file)
            return;
        const QString path = dir + u'/' + name;
        const struct stat& st = e.st;
        FoundTranscript f{folder,
                          path,
                          name.chopped(6),
                          {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec},
                          throughLink || e.link};
        const FileIdentity identity{quint64(st.st_dev), quint64(st.st_ino)};
        const auto twin = seen.constFind(identity);
        if (twin == seen.constEnd()) {
            seen.insert(identity, found.size());
            found.append(std::move(f));
        } else if (found.at(*twin).link && !f.link) {
            found[*twin] = std::move(f);
        }
    };
    QList<ListingEntry> folders = listingOf(projects);
    folders.removeIf([](const ListingEntry& folder) { return !folder.folder; });
    // Each folder's listing looks at every transcript's size and time: thousands of look-ups
    // each report, shared out over a few threads and taken in order.
    std::vector<QList<ListingEntry>> listings(size_t(folders.size()));
    onFewThreads(listings.size(),
                 [&](size_t i) { listings[i] = listingOf(projects + u'/' + folders.at(qsizetype(i)).name); });
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const ListingEntry& folder = folders.at(i);
        const QString dir = projects + u'/' + folder.name;
        for (const ListingEntry& e : listings[size_t(i)]) {
            if (!e.folder) {
                add(folder.name, dir, e, folder.link);
                continue;
            }
            const QString side = dir + u'/' + e.name + QStringLiteral("/subagents");
            struct stat st {};
            if (::lstat(QFile::encodeName(side).constData(), &st) != 0)
                continue;
            const bool sideLink = S_ISLNK(st.st_mode);
            if (sideLink ? !QFileInfo(side).isDir() : !S_ISDIR(st.st_mode))
                continue;
            for (const ListingEntry& task : listingOf(side))
                if (!task.folder)
                    add(folder.name, side, task, folder.link || e.link || sideLink);
        }
    }
    return found;
}

namespace {

void mergeLater(TranscriptSummary& into, const TranscriptSummary& later)
{
    if (into.cwd.isEmpty())
        into.cwd = later.cwd;
    if (!later.title.isEmpty())
        into.title = later.title;
    if (into.prompts == 0)
        into.first = later.first;
    into.prompts += later.prompts;
    into.images += later.images;
    into.requests += later.requests;
    into.tokens.in += later.tokens.in;
    into.tokens.out += later.tokens.out;
    into.tokens.cacheWrite += later.tokens.cacheWrite;
    into.tokens.cacheRead += later.tokens.cacheRead;
    if (later.startMs >= 0 && (into.startMs < 0 || later.startMs < into.startMs))
        into.startMs = later.startMs;
    into.endMs = std::max(into.endMs, later.endMs);
    into.leaf = later.leaf;
    into.cut = into.cut || later.cut;
}

// Whether `a` started before `b`: by its first time, then by its path.
bool startedBefore(const ListedFile& a, const ListedFile& b)
{
    const qint64 x = a.session.summary.startMs < 0 ? std::numeric_limits<qint64>::max() : a.session.summary.startMs;
    const qint64 y = b.session.summary.startMs < 0 ? std::numeric_limits<qint64>::max() : b.session.summary.startMs;
    return x != y ? x < y : a.session.path < b.session.path;
}

// One project folder's transcripts as sessions: forks marked, parts joined (see the header).
QList<ListedSession> sessionsOf(QList<ListedFile*> files)
{
    std::sort(files.begin(), files.end(),
              [](const ListedFile* a, const ListedFile* b) { return startedBefore(*a, *b); });
    QSet<const ListedFile*> forks;
    QHash<QString, const ListedFile*> firstWithHead;
    for (const ListedFile* l : files) {
        const QString& head = l->session.summary.head;
        if (head.isEmpty())
            continue;
        if (firstWithHead.contains(head))
            forks.insert(l);
        else
            firstWithHead.insert(head, l);
    }
    // A transcript goes on with the one whose last record its first record follows; of several
    // that follow the same record, the first started goes on and the others branch off.
    QHash<QString, ListedFile*> byLeaf;
    for (ListedFile* l : files)
        if (!l->session.summary.leaf.isEmpty())
            byLeaf.insert(l->session.summary.leaf, l);
    QHash<const ListedFile*, ListedFile*> next;
    QSet<const ListedFile*> continues;
    for (ListedFile* l : files) {
        const TranscriptSummary& s = l->session.summary;
        if (s.headParent.isEmpty() || forks.contains(l))
            continue;
        ListedFile* before = byLeaf.value(s.headParent);
        if (!before || before == l || before->session.summary.byClaude != s.byClaude)
            continue;
        if (next.contains(before)) {
            forks.insert(l);
            continue;
        }
        next.insert(before, l);
        continues.insert(l);
    }
    QList<ListedSession> out;
    for (ListedFile* l : files) {
        if (continues.contains(l))
            continue;
        ListedSession session = l->session;
        session.fork = forks.contains(l);
        QSet<const ListedFile*> visited{l};
        for (ListedFile* part = next.value(l); part && !visited.contains(part); part = next.value(part)) {
            visited.insert(part);
            if (session.parts.isEmpty())
                session.parts.append(session.path);
            session.parts.append(part->session.path);
            session.id = part->session.id;
            session.path = part->session.path;
            mergeLater(session.summary, part->session.summary);
        }
        out.append(std::move(session));
    }
    return out;
}

// Claude Code writes a summary of a conversation into whichever transcript it has open, naming
// the conversation's last record: it titles the session that holds that record. A file read now
// keeps, beside its tips, the records a known summary names, so that a later listing finds them
// without reading it again; then each session takes the last summary written of it.
// Gives each file's summary title, by its place in `listed`.
QHash<qsizetype, QString> summaryTitles(QList<ListedFile>& listed)
{
    std::unordered_set<quint64> named;
    for (const ListedFile& l : std::as_const(listed))
        for (const TranscriptTitle& t : l.session.summary.titles)
            named.insert(t.leaf);
    ListedFile* const entries = listed.data();
    onFewThreads(size_t(listed.size()), [&](size_t i) {
        ListedFile& l = entries[i];
        if (!named.empty()) {
            QList<TranscriptMark>& marks = l.session.summary.marks;
            for (const quint64 uuid : l.records)
                if (named.count(uuid) && std::none_of(marks.cbegin(), marks.cend(), [uuid](const TranscriptMark& m) {
                        return m.uuid == uuid;
                    }))
                    marks.append({uuid, false});
        }
        l.records = {};
    });
    if (named.empty())
        return {};
    // Where each record named lies: a record copied into a second file (a resume, a fork) is
    // the one where it ends the conversation, else the first listed.
    struct Place {
        qsizetype file = -1;
        TranscriptMark mark;
    };
    std::unordered_map<quint64, Place> places;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (!listed.at(i).read)
            continue;
        for (const TranscriptMark& m : listed.at(i).session.summary.marks) {
            if (!named.count(m.uuid))
                continue;
            const auto [at, fresh] = places.try_emplace(m.uuid, Place{i, m});
            if (!fresh && m.tip && !at->second.mark.tip)
                at->second = {i, m};
        }
    }
    // Of the summaries naming a session, the one written last wins (Claude Code writes a new one
    // as the conversation goes on): by its transcript's last time, then its place.
    struct Best {
        qint64 writtenMs = -1;
        qsizetype carrier = -1, position = -1;
        QString text;
    };
    QHash<qsizetype, Best> best;
    for (qsizetype c = 0; c < listed.size(); ++c) {
        const ListedFile& carrier = listed.at(c);
        if (!carrier.read)
            continue;
        const QList<TranscriptTitle>& titles = carrier.session.summary.titles;
        for (qsizetype p = 0; p < titles.size(); ++p) {
            const auto place = places.find(titles.at(p).leaf);
            if (place == places.end() || titles.at(p).text.trimmed().isEmpty())
                continue;
            const Best candidate{carrier.session.summary.endMs, c, p, titles.at(p).text};
            Best& b = best[place->second.file];
            if (std::tie(candidate.writtenMs, candidate.carrier, candidate.position)
                > std::tie(b.writtenMs, b.carrier, b.position))
                b = candidate;
        }
    }
    QHash<qsizetype, QString> out;
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        out.insert(it.key(), it->text);
    return out;
}

// Claude Code's own side files, not sessions of anyone's: the warm-ups it starts two at a time
// (a side task's file, `agent-*.jsonl`, whose first prompt is "Warmup") and the summarizer of a compaction.
bool helperFile(const ListedFile& l)
{
    const TranscriptSummary& s = l.session.summary;
    const bool sideFile = s.byClaude || l.session.id.startsWith(QLatin1String("agent-"));
    return l.session.id.startsWith(QLatin1String("agent-acompact"))
           || (sideFile && s.first.trimmed() == QLatin1String("Warmup"));
}

// A second copy of a session word for word (the same file in another project folder): every
// figure the same.
bool sameCopy(const ListedSession& a, const ListedSession& b)
{
    const TranscriptSummary &x = a.summary, &y = b.summary;
    return a.id == b.id && a.parts.isEmpty() && b.parts.isEmpty() && x.head == y.head && x.leaf == y.leaf
           && x.cwd == y.cwd && x.first == y.first && x.prompts == y.prompts && x.images == y.images
           && x.requests == y.requests && x.tokens.in == y.tokens.in && x.tokens.out == y.tokens.out
           && x.tokens.cacheWrite == y.tokens.cacheWrite && x.tokens.cacheRead == y.tokens.cacheRead
           && x.startMs == y.startMs && x.endMs == y.endMs;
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
    QList<ListedFile> listed;
    QList<std::pair<qsizetype, FileKey>> unread;
    for (const FoundTranscript& f : findTranscripts(projects)) {
        std::optional<TranscriptSummary> kept = index.find(f.path, f.key);
        if (!kept)
            unread.append({listed.size(), f.key});
        listed.append(
            {{f.id, f.path, {}, kept.value_or(TranscriptSummary()), false, false}, f.folder, kept.has_value(), {}});
    }
    readUnread(listed, unread);
    const QHash<qsizetype, QString> titles = summaryTitles(listed);
    for (const auto& [at, key] : unread) {
        if (listed.at(at).read)
            index.put(listed.at(at).session.path, key, listed.at(at).session.summary);
    }
    // Written beside the rest of the listing, which no longer touches the index: a cold
    // listing's index is megabytes.
    const std::jthread saving([&index, &indexPath] { index.save(indexPath); });
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        TranscriptSummary& s = listed[it.key()].session.summary;
        if (s.title.isEmpty())
            s.title = *it;
    }

    QHash<QString, QList<ListedFile*>> byFolder;
    QStringList folders;
    for (ListedFile& l : listed) {
        if (!l.read || helperFile(l))
            continue;
        if (!byFolder.contains(l.folder))
            folders.append(l.folder);
        byFolder[l.folder].append(&l);
    }
    QList<ListedSession> out;
    for (const QString& folder : std::as_const(folders))
        out.append(sessionsOf(byFolder.value(folder)));
    out.removeIf([](const ListedSession& l) { return l.summary.prompts == 0; });
    // A copy word for word in a second project folder is the same session: listed once, where
    // the usage report counts its replies (the first in path order).
    QHash<QString, qsizetype> firstOfId;
    QList<ListedSession> once;
    for (ListedSession& l : out) {
        const auto seen = firstOfId.constFind(l.id);
        if (seen != firstOfId.constEnd() && sameCopy(once.at(*seen), l))
            continue;
        if (seen == firstOfId.constEnd())
            firstOfId.insert(l.id, once.size());
        once.append(std::move(l));
    }
    out = std::move(once);
    std::stable_sort(out.begin(), out.end(),
                     [](const ListedSession& a, const ListedSession& b) { return a.summary.endMs > b.summary.endMs; });
    const QString agentsPrefix = home.agentsDir() + u'/';
    for (ListedSession& l : out)
        l.headless = QDir::cleanPath(l.summary.cwd).startsWith(agentsPrefix);
    return out;
}

} // namespace engine
