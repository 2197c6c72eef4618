// history <limit> · session <transcript>… · app-sidebar · app-accounts
// The history window's lists, read from the transcripts Claude Code writes under
// <config>/projects/<project folder>/<session id>.jsonl (<config> is $CLAUDE_CONFIG_DIR, else
// ~/.claude). `history` lists the newest sessions first, each transcript's figures kept in
// cache/history-index.json so an unchanged file is not read again; sessions this engine ran
// (their folder is an agent's folder in the data home) are marked headless. `session` lists the
// turns of the given transcripts, oldest first, with the pictures copied out to
// cache/session-images/<session id>/<n>.<type>. The Claude desktop app keeps no sidebar choices
// or accounts on this system: `app-sidebar` prints {} and `app-accounts` {"other": 0}.
#include "commands.h"

#include "../claude_code_lists.h"
#include "../files.h"
#include "../session_index.h"
#include "../transcript_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace engine {

namespace {

void print(const QJsonDocument& doc)
{
    const QByteArray out = doc.toJson(QJsonDocument::Compact) + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

// A session id that can name a folder: letters, digits, "-" and "_" (Claude Code's ids are UUIDs).
bool validSessionId(const QString& id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'_';
    });
}

// The session's own title, else the first line of its first prompt.
QString titleOf(const TranscriptSummary& s)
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

struct Listed {
    QString id;
    QString path;
    TranscriptSummary summary;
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
            TranscriptRead r = readTranscript(l.path, TranscriptDetail::summary);
            l.read = r.ok;
            l.summary = std::move(r.summary);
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

QJsonObject sessionJson(const Listed& l, const QString& agentsPrefix)
{
    const TranscriptSummary& s = l.summary;
    QJsonObject o{{QStringLiteral("id"), l.id},
                  {QStringLiteral("path"), l.path},
                  {QStringLiteral("project"), s.cwd},
                  {QStringLiteral("title"), titleOf(s)},
                  {QStringLiteral("first"), s.first},
                  {QStringLiteral("prompts"), s.prompts},
                  {QStringLiteral("images"), s.images},
                  {QStringLiteral("requests"), s.requests},
                  {QStringLiteral("tokens"), QJsonObject{{QStringLiteral("in"), s.tokens.in},
                                                         {QStringLiteral("out"), s.tokens.out},
                                                         {QStringLiteral("cache_write"), s.tokens.cacheWrite},
                                                         {QStringLiteral("cache_read"), s.tokens.cacheRead}}}};
    if (s.startMs >= 0)
        o.insert(QStringLiteral("start"), transcriptTimeText(s.startMs));
    if (s.endMs >= 0)
        o.insert(QStringLiteral("end"), transcriptTimeText(s.endMs));
    if (QDir::cleanPath(s.cwd).startsWith(agentsPrefix))
        o.insert(QStringLiteral("headless"), true);
    return o;
}

QString extension(const QString& mediaType)
{
    if (mediaType == QLatin1String("image/jpeg") || mediaType == QLatin1String("image/jpg"))
        return QStringLiteral("jpg");
    if (mediaType == QLatin1String("image/gif"))
        return QStringLiteral("gif");
    if (mediaType == QLatin1String("image/webp"))
        return QStringLiteral("webp");
    return QStringLiteral("png");
}

// Copies a turn's pictures into the cache and gives their paths; a picture whose data does not
// decode is left out.
QJsonArray pictures(const QList<TranscriptImageData>& images, const QString& folder, int& counter)
{
    QJsonArray paths;
    if (folder.isEmpty() || images.isEmpty() || !QDir().mkpath(folder))
        return paths;
    for (const TranscriptImageData& image : images) {
        const int n = ++counter;
        const auto result = QByteArray::fromBase64Encoding(image.base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!result || result.decoded.isEmpty())
            continue;
        const QByteArray& decoded = result.decoded;
        const QString path = folder + u'/' + QString::number(n) + u'.' + extension(image.mediaType);
        const QFileInfo kept(path);
        if ((!kept.isFile() || kept.size() != decoded.size()) && !writeAtomic(path, decoded, 0600))
            continue;
        paths.append(path);
    }
    return paths;
}

QJsonObject turnJson(const TranscriptTurn& t, QJsonArray images)
{
    QJsonObject o{{QStringLiteral("prompt"), t.prompt}, {QStringLiteral("answer"), t.answer},
                  {QStringLiteral("images"), images},   {QStringLiteral("tools"), t.tools},
                  {QStringLiteral("out"), t.out},       {QStringLiteral("in"), t.in}};
    if (!t.at.isEmpty())
        o.insert(QStringLiteral("at"), t.at);
    if (!t.also.isEmpty())
        o.insert(QStringLiteral("also"), QJsonArray::fromStringList(t.also));
    if (t.working)
        o.insert(QStringLiteral("working"), true);
    if (!t.uuid.isEmpty())
        o.insert(QStringLiteral("uuid"), t.uuid);
    return o;
}

} // namespace

int historyCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("history"), args, 1, {QStringLiteral("<limit>")}, {}, &failure);
    if (!cl)
        return refuse(failure);
    bool number = false;
    const int limit = cl->operands.at(0).toInt(&number);
    if (!number || limit < 0)
        return refuse(
            {2, QStringLiteral("history: the limit must be a whole number, not \"%1\"").arg(cl->operands.at(0))});

    const DataHome home = DataHome::fromEnvironment();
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
            listed.append({name.chopped(6), path, kept.value_or(TranscriptSummary()), kept.has_value()});
        }
    }
    readAll(listed, unread);
    for (const auto& [at, key] : unread) {
        if (listed.at(at).read)
            index.put(listed.at(at).path, key, listed.at(at).summary);
    }
    listed.removeIf([](const Listed& l) { return !l.read || l.summary.prompts == 0; });
    index.save(indexPath);

    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.summary.endMs > b.summary.endMs; });
    const QString agentsPrefix = home.agentsDir() + u'/';
    QJsonArray out;
    for (qsizetype i = 0; i < listed.size() && i < limit; ++i)
        out.append(sessionJson(listed.at(i), agentsPrefix));
    print(QJsonDocument(out));
    return 0;
}

int sessionCommand(const QStringList& args)
{
    const DataHome home = DataHome::fromEnvironment();
    QJsonArray out;
    for (const QString& location : args) {
        const QFileInfo info(location);
        if (!info.isFile() || info.suffix() != QLatin1String("jsonl"))
            continue;
        const TranscriptRead read = readTranscript(info.absoluteFilePath(), TranscriptDetail::pictures);
        if (!read.ok)
            continue;
        const QString id = info.completeBaseName();
        const QString folder
            = validSessionId(id) ? home.home + QStringLiteral("/cache/session-images/") + id : QString();
        int counter = 0;
        for (const TranscriptTurn& t : read.turns)
            out.append(turnJson(t, pictures(t.images, folder, counter)));
    }
    print(QJsonDocument(out));
    return 0;
}

int appSidebarCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("app-sidebar"), args, 0, {}, {}, &failure))
        return refuse(failure);
    print(QJsonDocument(QJsonObject()));
    return 0;
}

int appAccountsCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("app-accounts"), args, 0, {}, {}, &failure))
        return refuse(failure);
    print(QJsonDocument(QJsonObject{{QStringLiteral("other"), 0}}));
    return 0;
}

} // namespace engine
