// history <limit> · session <transcript>… · app-sidebar · app-accounts · app-session <id>
// The history window's lists, read from the transcripts Claude Code writes under
// <config>/projects/<project folder>/<session id>.jsonl (<config> is $CLAUDE_CONFIG_DIR, else
// ~/.claude). `history` lists the newest sessions first, each transcript's figures kept in
// cache/history-index.json so an unchanged file is not read again; sessions this engine ran
// (their folder is an agent's folder in the data home) are marked headless, a session of several
// transcripts carries them as its parts, one that began as a copy of another is a fork, and a
// side task's own transcript is a session started by Claude (session_list.h). `session` lists
// the turns of the given transcripts, oldest first, with the pictures copied out to
// cache/session-images/<session id>/<n>.<type>; a text longer than transcriptTextChars is cut
// there and says how much more the transcript holds.
//
// The Claude desktop app's own records are its Linux stand-in's list file,
// <config home>/Claude/code-sessions.json ($XDG_CONFIG_HOME, else ~/.config):
//   {"account": <the account signed in>,
//    "sidebar": {"group": <its sidebar's grouping>, "sort": <its order>},
//    "sessions": [{"session": <Claude Code's id>, "id": <the app's id>, "account": <its account>}]}
// `app-session` looks a session up there, `app-sidebar` prints the sidebar's two choices and
// `app-accounts` counts the sessions listed under another account than the signed-in one; without
// the file they print {} and {"other": 0}. These never need the data home: the app runs
// app-session with its own environment.
#include "commands.h"

#include "../files.h"
#include "../session_list.h"
#include "../transcript_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <cstdio>

namespace engine {

namespace {

void print(const QJsonDocument& doc)
{
    const QByteArray out = doc.toJson(QJsonDocument::Compact) + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

QJsonObject sessionJson(const ListedSession& l)
{
    const TranscriptSummary& s = l.summary;
    QJsonObject o{{QStringLiteral("id"), l.id},
                  {QStringLiteral("path"), l.path},
                  {QStringLiteral("project"), s.cwd},
                  {QStringLiteral("title"), sessionTitle(s)},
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
    if (l.headless)
        o.insert(QStringLiteral("headless"), true);
    if (!l.parts.isEmpty())
        o.insert(QStringLiteral("parts"), QJsonArray::fromStringList(l.parts));
    if (l.fork)
        o.insert(QStringLiteral("fork"), true);
    if (s.byClaude)
        o.insert(QStringLiteral("byClaude"), true);
    if (s.cut)
        o.insert(QStringLiteral("cut"), true);
    return o;
}

// The kept part of a text, and a line saying how much more the transcript holds.
QString shown(const TranscriptText& t)
{
    if (t.dropped == 0)
        return t.text;
    return t.text + QStringLiteral("\n\n[Cut here: %1 more characters are in the transcript.]").arg(t.dropped);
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

QJsonObject turnJson(const TranscriptTurn& t, QJsonArray images, const QString& note = {})
{
    QString answer = shown(t.answer);
    if (!note.isEmpty())
        answer += (answer.isEmpty() ? QString() : QStringLiteral("\n\n")) + note;
    QJsonObject o{{QStringLiteral("prompt"), shown(t.prompt)},
                  {QStringLiteral("answer"), answer},
                  {QStringLiteral("images"), images},
                  {QStringLiteral("tools"), t.tools},
                  {QStringLiteral("out"), t.out},
                  {QStringLiteral("in"), t.in}};
    if (!t.at.isEmpty())
        o.insert(QStringLiteral("at"), t.at);
    if (!t.also.isEmpty()) {
        QJsonArray also;
        for (const TranscriptText& more : t.also)
            also.append(shown(more));
        o.insert(QStringLiteral("also"), also);
    }
    if (t.working && note.isEmpty())
        o.insert(QStringLiteral("working"), true);
    if (!t.uuid.isEmpty())
        o.insert(QStringLiteral("uuid"), t.uuid);
    if (t.byClaude)
        o.insert(QStringLiteral("byClaude"), true);
    if (t.shortReplies > 0)
        o.insert(QStringLiteral("outShort"), QJsonObject{{QStringLiteral("replies"), t.shortReplies},
                                                         {QStringLiteral("out"), t.shortOut},
                                                         {QStringLiteral("chars"), t.shortChars}});
    return o;
}

// Where the Claude app's Linux stand-in keeps its records.
QJsonObject appRecords()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString config = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = env.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    const auto bytes = readBytes(config + QStringLiteral("/Claude/code-sessions.json"));
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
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

    const QList<ListedSession> listed = listSessions(DataHome::fromEnvironment());
    QJsonArray out;
    for (qsizetype i = 0; i < listed.size() && i < limit; ++i)
        out.append(sessionJson(listed.at(i)));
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
        for (qsizetype i = 0; i < read.turns.size(); ++i) {
            const TranscriptTurn& t = read.turns.at(i);
            // The last turn read of a cut transcript is where the reading stopped, not where
            // the session is.
            const QString note = read.summary.cut && i == read.turns.size() - 1
                                     ? QStringLiteral("[The transcript is longer than %1 MiB: only its first %1 MiB "
                                                      "were read, and its later turns are not shown.]")
                                           .arg(transcriptFileCap >> 20)
                                     : QString();
            out.append(turnJson(t, pictures(t.images, folder, counter), note));
        }
    }
    print(QJsonDocument(out));
    return 0;
}

int appSidebarCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("app-sidebar"), args, 0, {}, {}, &failure))
        return refuse(failure);
    const QJsonObject sidebar = appRecords().value(QStringLiteral("sidebar")).toObject();
    QJsonObject answer;
    for (const char* key : {"group", "sort"}) {
        if (sidebar.value(QLatin1String(key)).isString())
            answer.insert(QLatin1String(key), sidebar.value(QLatin1String(key)));
    }
    print(QJsonDocument(answer));
    return 0;
}

int appSessionCommand(const QStringList& args)
{
    Failure failure;
    const auto cl
        = CommandLine::parse(QStringLiteral("app-session"), args, 1, {QStringLiteral("<session id>")}, {}, &failure);
    if (!cl)
        return refuse(failure);
    const QString& wanted = cl->operands.at(0);
    // Never echoed: the id comes from a transcript.
    if (!validSessionId(wanted))
        return refuse({1, QStringLiteral("app-session: that is not a session id")});

    QJsonObject answer;
    const QJsonObject known = appRecords();
    const QJsonValue signedIn = known.value(QStringLiteral("account"));
    for (const QJsonValue& v : known.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject entry = v.toObject();
        if (entry.value(QStringLiteral("session")).toString() != wanted
            || !entry.value(QStringLiteral("id")).isString())
            continue;
        const QJsonValue account = entry.value(QStringLiteral("account"));
        // Without both accounts the session counts as this account's.
        const bool here = !account.isString() || !signedIn.isString() || account == signedIn;
        answer = {{QStringLiteral("here"), here}, {QStringLiteral("id"), entry.value(QStringLiteral("id"))}};
        break;
    }
    print(QJsonDocument(answer));
    return 0;
}

int appAccountsCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("app-accounts"), args, 0, {}, {}, &failure))
        return refuse(failure);
    // Sessions of another account count only where both accounts are known, as app-session
    // tells them apart.
    const QJsonObject known = appRecords();
    const QJsonValue signedIn = known.value(QStringLiteral("account"));
    qint64 other = 0;
    if (signedIn.isString()) {
        for (const QJsonValue& v : known.value(QStringLiteral("sessions")).toArray()) {
            const QJsonValue account = v.toObject().value(QStringLiteral("account"));
            if (account.isString() && account != signedIn)
                ++other;
        }
    }
    print(QJsonDocument(QJsonObject{{QStringLiteral("other"), other}}));
    return 0;
}

} // namespace engine
