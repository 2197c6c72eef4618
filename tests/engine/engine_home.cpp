/*
 * Builds a private home in a temporary folder and runs the engine there against a fake agent, then
 * reads back what both left on disk. The constructor lays out the folders and the environment, the
 * setup methods change that environment or add files, and run() hands it to the engine process.
 * Work can go on after run() returns, so a test takes the run id from the printed line and polls
 * the status file before it looks at results. Processes are recognised through /proc by the
 * ZEPHLE_HOME they carry, which is also how the destructor finds what to kill.
 */
#include "engine_home.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace enginetest {

namespace {
// Captures the agent, then the run id with its optional two-digit suffix:
// "agents/chat/runs/20250914-083005-02 working\n" gives "chat" and "20250914-083005-02". The
// anchor at the start means that output with other text ahead of the line gives no match.
const QRegularExpression
    startedLine(QStringLiteral("^agents/([^/ ]+)/runs/([0-9]{8}-[0-9]{6}(?:-[0-9]{2})?) working\n$"));
}

QString EngineResult::runId() const
{
    const auto m = startedLine.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(2) : QString();
}

QString EngineResult::agent() const
{
    const auto m = startedLine.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1) : QString();
}

EngineHome::EngineHome()
{
    QDir().mkpath(home() + "/.local/bin");
    QDir().mkpath(dataHome() + "/agents");
    QFile::copy(fakeDir + "/fake_claude", home() + "/.local/bin/claude");
    QFile::setPermissions(home() + "/.local/bin/claude",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // The machine's own ZEPHLE_ and FAKE_ variables are left out, so settings of whoever runs the
    // tests cannot steer the engine or the fake.
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    for (const QString& k : sys.keys()) {
        if (!k.startsWith(QLatin1String("ZEPHLE_")) && !k.startsWith(QLatin1String("FAKE_")))
            env_.insert(k, sys.value(k));
    }
    // Inserted after the copy, so that these values replace the machine's own.
    env_.insert("HOME", home());
    env_.insert("ZEPHLE_HOME", dataHome());
    // The app's engine environment replaces PATH the same way.
    env_.insert("PATH", home() + "/.local/bin:/usr/bin:/bin");
    env_.insert("FAKE_CLAUDE_ARGS", scratch("claude-args"));
    useScript("default");
}

EngineHome::~EngineHome()
{
    // Anything still running from this home belongs to a test that failed or ended early.
    for (int round = 0; round < 2; ++round) {
        // The second round catches children that were forked while the first was still scanning.
        // The temporary folder is removed after this body, once the kills are sent.
        for (const qint64 pid : liveProcesses())
            ::kill(pid_t(pid), SIGKILL);
    }
}

QList<qint64> EngineHome::liveProcesses() const
{
    // Entries in environ end with a NUL; including it keeps a home whose path merely begins with
    // this one from matching.
    const QByteArray mark = "ZEPHLE_HOME=" + QFile::encodeName(dataHome()) + '\0';
    QList<qint64> out;
    QDirIterator procs("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        // Names in /proc that are not numbers convert to 0 and are skipped below.
        const qint64 pid = QFileInfo(dir).fileName().toLongLong();
        if (pid <= 0 || !read(dir + "/environ").contains(mark))
            continue;
        const QByteArray stat = read(dir + "/stat");
        // The command name stands in parentheses and may itself hold spaces or ')', so the state
        // is found from the last one: in "42 (a) b) S 1" that is index 8, and the state 'S' is at
        // 10.
        const qsizetype close = stat.lastIndexOf(')');
        const char state = close > 0 && close + 2 < stat.size() ? stat.at(close + 2) : '?';
        if (state != 'Z' && state != 'X')
            out << pid;
    }
    return out;
}

QList<qint64> EngineHome::agentProcesses() const
{
    // Looked for anywhere in the arguments, because a script started through its #! line has the
    // interpreter first.
    const QByteArray agent = QFile::encodeName(home() + "/.local/bin/claude") + '\0';
    QList<qint64> out;
    for (const qint64 pid : liveProcesses()) {
        if (read(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(agent))
            out << pid;
    }
    return out;
}

void EngineHome::useScript(const QString& name) { env_.insert("FAKE_CLAUDE_SCRIPT", fakeDir + "/scripts/" + name); }

void EngineHome::useScriptText(const QByteArray& script)
{
    write(scratch("script"), script);
    env_.insert("FAKE_CLAUDE_SCRIPT", scratch("script"));
}

void EngineHome::removeFake()
{
    QFile::remove(home() + "/.local/bin/claude");
    // A real claude installed on this machine must not be found either.
    env_.insert("PATH", home() + "/.local/bin");
}

void EngineHome::useFakeCurl(const QList<std::pair<QString, QString>>& routes)
{
    QFile::copy(fakeDir + "/fake_curl", home() + "/.local/bin/curl");
    QFile::setPermissions(home() + "/.local/bin/curl", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One route a line: the prefix, a space, then the full path of the fixture file.
    QByteArray lines;
    for (const auto& [prefix, file] : routes)
        lines += prefix.toUtf8() + ' ' + (fakeDir + "/web/" + file).toUtf8() + '\n';
    write(scratch("curl-routes"), lines);
    env_.insert("FAKE_CURL_ROUTES", scratch("curl-routes"));
    env_.insert("FAKE_CURL_ARGS", scratch("curl-args"));
}

QStringList EngineHome::curlCalls() const
{
    return QString::fromUtf8(read(scratch("curl-args"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void EngineHome::addAgent(const QString& name, const QByteArray& mission, const QByteArray& agentJson)
{
    QDir().mkpath(agentDir(name));
    write(agentDir(name) + "/persona.md", "# " + name.toUtf8() + "\n\n> The " + name.toUtf8() + " agent.\n");
    // An empty argument writes no file at all, which is not the same as an empty one.
    if (!mission.isEmpty())
        write(agentDir(name) + "/mission.json", mission);
    if (!agentJson.isEmpty())
        write(agentDir(name) + "/agent.json", agentJson);
}

EngineResult EngineHome::run(const QStringList& args) const
{
    QProcess p;
    p.setProcessEnvironment(env_);
    // A wrapper {"strace", "-f"} with args {"history", "5"} starts strace with "-f", the engine's
    // path, "history", "5".
    if (wrapper_.isEmpty())
        p.start(engineBinary, args);
    else
        p.start(wrapper_.first(), wrapper_.mid(1) + QStringList{engineBinary} + args);
    EngineResult r;
    // A program that does not start, or runs past the limit below, leaves the code at -1 and both
    // outputs empty.
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    // -2 marks an engine ended by a crash or signal, apart from its own exit codes and from -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QStringList EngineHome::claudeArgs() const
{
    QStringList out;
    const QByteArray raw = read(scratch("claude-args"));
    qsizetype start = 0;
    // Each argument ends with a NUL, so empty ones are kept: "a\0\0b\0" gives "a", "" and "b".
    // Bytes after the last NUL are dropped.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '\0') {
            out << QString::fromUtf8(raw.mid(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

QString EngineHome::claudeCwd() const { return QString::fromUtf8(read(scratch("claude-args.cwd"))).trimmed(); }

QByteArray EngineHome::claudeStdin() const { return read(scratch("claude-args.stdin")); }

QByteArray EngineHome::read(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one; check that it exists where the
    // difference matters.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool EngineHome::write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

bool EngineHome::waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tried before the clock is looked at, so it runs at least once, and once
    // more after the last sleep.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QString EngineHome::waitForEnd(const QString& agent, const QString& id) const
{
    const QString status = runDir(agent, id) + "/status";
    // A missing status file reads as empty and ends the wait at once with an empty result; after a
    // timeout the result is still "working".
    waitFor([&] { return read(status).trimmed() != "working"; });
    return QString::fromUtf8(read(status)).trimmed();
}

QStringList EngineHome::runIds(const QString& agent) const
{
    QStringList ids = QDir(agentDir(agent) + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Ids begin with date and time in fixed width, so name order is time order.
    ids.sort();
    return ids;
}

bool groupAlive(qint64 pgid)
{
    // Zombies count as gone: they have ended, and only their reaping may lag.
    QDirIterator procs("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        const QByteArray stat = EngineHome::read(dir + "/stat");
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // Counted after the command name, field 0 is the state, 1 the parent and 2 the process
        // group: "42 (sh) S 1 40" belongs to group 40.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields.at(0) == "Z" || fields.at(0) == "X")
            continue;
        if (QFileInfo(dir).fileName().toLongLong() == pgid || fields.at(2).toLongLong() == pgid)
            return true;
    }
    return false;
}

std::optional<QString> optionValue(const QStringList& args, const QString& option)
{
    const qsizetype i = args.indexOf(option);
    // An option in last place has no value; otherwise the next argument is taken even if it looks
    // like an option.
    if (i < 0 || i + 1 >= args.size())
        return std::nullopt;
    return args.at(i + 1);
}

} // namespace enginetest
