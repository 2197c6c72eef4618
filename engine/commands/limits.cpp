// limits
// Takes a fresh reading of the plan's rate limits: a short agent session, with no tools,
// asked for claude's /usage. Its answer is read for the limit windows, each a heading
// ("Current session", "Current week (all models)", "Current week (<model>)"), a line with
// "<n>% used" and a "Resets <when>" line, and for /usage's notes (the "Last …" request
// lines and their indented sub-items). Before it exits, the reading is appended to
// usage/limits.jsonl ({"at", "<window>": pct, …}) and kept whole in usage/limits-last.json,
// which the next usage report carries. When no reading can be made, it says why, once per
// run: "zephle: no limits reading: <reason>", exit 1, and records nothing.
#include "commands.h"

#include "../agent_process.h"
#include "../agent_stream.h"
#include "../claude_command.h"
#include "../files.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

// /usage answers at once; a session that takes longer has gone wrong.
constexpr int kSessionLimitMs = 60'000;

struct Window {
    QString name;
    int pct = 0;
    QString resets;
};

// The window name the app knows for a /usage heading, or none for any other line.
std::optional<QString> windowName(const QString& line)
{
    static const QRegularExpression session(QStringLiteral("^(current session|5-hour limit|5-hour session)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression week(QStringLiteral("^current week \\((.+)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression named(QStringLiteral("^(weekly|week) · (.+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString t = line.trimmed();
    if (session.match(t).hasMatch())
        return QStringLiteral("5-hour limit");
    if (const auto m = week.match(t); m.hasMatch())
        return QStringLiteral("Weekly · ") + m.captured(1).trimmed();
    if (const auto n = named.match(t); n.hasMatch())
        return QStringLiteral("Weekly · ") + n.captured(2).trimmed();
    return std::nullopt;
}

struct Reading {
    QList<Window> windows;
    QStringList notes;
};

Reading readUsage(const QString& answer)
{
    static const QRegularExpression used(QStringLiteral("(\\d{1,3}(?:\\.\\d+)?)\\s*%\\s*used"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression resets(QStringLiteral("^\\s*resets?\\s+(.+?)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    Reading r;
    const QStringList lines = answer.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (const auto name = windowName(line)) {
            Window w{*name, -1, {}};
            // The percentage and the reset time follow within the next few lines.
            for (qsizetype j = i + 1; j < lines.size() && j <= i + 3 && !windowName(lines.at(j)); ++j) {
                if (const auto m = used.match(lines.at(j)); m.hasMatch() && w.pct < 0)
                    w.pct = qRound(m.captured(1).toDouble());
                else if (const auto r2 = resets.match(lines.at(j)); r2.hasMatch() && w.resets.isEmpty())
                    w.resets = r2.captured(1);
            }
            if (w.pct >= 0 && w.pct <= 100) {
                r.windows.removeIf([&](const Window& seen) { return seen.name == w.name; });
                r.windows << w;
            }
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String("Last "))) {
            r.notes << line.trimmed();
            for (qsizetype j = i + 1;
                 j < lines.size() && lines.at(j).startsWith(QLatin1String("  ")) && !lines.at(j).trimmed().isEmpty();
                 ++j)
                r.notes << "  " + lines.at(j).trimmed();
        }
    }
    return r;
}

// The agent's answer to /usage, or the reason there is none.
std::optional<QString> askUsage(const DataHome& home, QString* why)
{
    const auto claude = findClaude(QProcessEnvironment::systemEnvironment());
    if (!claude) {
        *why = QStringLiteral("claude not found");
        return std::nullopt;
    }
    ClaudeCommand command;
    command.noTools = true;
    // Its own folder, so these sessions are told apart from the agents' work.
    const QString workdir = home.home + "/usage/limits-check";
    QDir().mkpath(workdir);
    QProcess p;
    p.setProgram(*claude);
    p.setArguments(command.arguments());
    p.setWorkingDirectory(workdir);
    bindToEngine(p);
    p.start();
    if (!p.waitForStarted(10'000)) {
        *why = QStringLiteral("claude could not be started");
        return std::nullopt;
    }
    const QJsonObject message{
        {"type", "user"},
        {"message",
         QJsonObject{{"role", "user"}, {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "/usage"}}}}}}};
    p.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    p.closeWriteChannel();

    AgentStream stream;
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    const auto take = [&] {
        while (p.canReadLine())
            stream.feed(p.readLine().trimmed());
        errors = (errors + p.readAllStandardError()).right(4000);
    };
    while (p.state() != QProcess::NotRunning && !stream.result) {
        p.waitForReadyRead(100);
        take();
        if (clock.elapsed() > kSessionLimitMs) {
            killAgent(p);
            *why = QStringLiteral("claude did not answer within %1 s").arg(kSessionLimitMs / 1000);
            return std::nullopt;
        }
    }
    if (!p.waitForFinished(5000))
        killAgent(p);
    take();
    for (const QByteArray& rest : p.readAllStandardOutput().split('\n'))
        stream.feed(rest.trimmed());
    if (!stream.result) {
        *why = p.exitCode() != 0 ? QStringLiteral("claude ended with status %1 and no answer").arg(p.exitCode())
                                 : QStringLiteral("claude gave no answer");
        return std::nullopt;
    }
    const QString answer = stream.result->value("result").toString();
    if (stream.result->value("is_error").toBool()) {
        QStringList texts = stream.errorTexts;
        texts << QString::fromUtf8(errors);
        const QString first = answer.section(QLatin1Char('\n'), 0, 0).simplified().left(120);
        *why = errorKind(stream.reportedError, texts) + (first.isEmpty() ? QString() : ": " + redactSecrets(first));
        return std::nullopt;
    }
    return answer;
}

// One line at the end of usage/limits.jsonl, whole, after any earlier line.
bool appendLine(const QString& path, const QByteArray& line)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        noteWriteFailure(path, errno);
        return false;
    }
    QByteArray data = line;
    const auto before = readBytes(path);
    if (before && !before->isEmpty() && !before->endsWith('\n'))
        data.prepend('\n');
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            noteWriteFailure(path, errno);
            ::close(fd);
            return false;
        }
        done += n;
    }
    if (::close(fd) != 0) {
        noteWriteFailure(path, errno);
        return false;
    }
    return true;
}

} // namespace

int limitsCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("limits"), args, 0, {}, {}, &failure))
        return refuse(failure);
    const DataHome home = DataHome::fromEnvironment();

    QString why;
    const auto answer = askUsage(home, &why);
    const Reading reading = answer ? readUsage(*answer) : Reading();
    if (answer && reading.windows.isEmpty())
        why = QStringLiteral("/usage showed no limits");
    if (reading.windows.isEmpty())
        return refuse({1, "no limits reading: " + why});

    const qint64 at = QDateTime::currentSecsSinceEpoch();
    QJsonObject line{{"at", double(at)}};
    QJsonArray windows;
    for (const Window& w : reading.windows) {
        line.insert(w.name, w.pct);
        windows.append(QJsonObject{{"name", w.name}, {"pct", w.pct}, {"resets", w.resets}});
    }
    QJsonObject last{{"at", double(at)}, {"windows", windows}};
    if (!reading.notes.isEmpty())
        last.insert("notes", QJsonArray::fromStringList(reading.notes));

    // The usage window and the schedule clock may both check at once.
    const QString dir = home.home + "/usage";
    QDir().mkpath(dir);
    QLockFile lock(dir + "/.limits.lock");
    lock.setStaleLockTime(0);
    if (!lockWithin(lock, 10'000))
        return refuse({1, lock.error() == QLockFile::LockFailedError
                              ? QStringLiteral("no limits reading: another check holds the limits file")
                              : QStringLiteral("no limits reading: cannot make the limits file's lock")});
    if (!appendLine(dir + "/limits.jsonl", QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n')
        || !writeAtomic(dir + "/limits-last.json", QJsonDocument(last).toJson(QJsonDocument::Compact) + '\n'))
        return refuse({1, QStringLiteral("no limits reading: cannot write usage/limits.jsonl")});
    return 0;
}

} // namespace engine
