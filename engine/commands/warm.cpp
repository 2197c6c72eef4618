// warm <enhance|guide> [--resume <session id>] [--model <m>]
// Starts the agent at once and prints "ready"; then takes one request line on standard input
// ({"text", "image"?, "context"?}), makes its run folder, prints the folder's path followed by
// " working" and carries the run itself. End of input before a request ends the process.
#include "commands.h"

#include "../agent_process.h"
#include "../files.h"
#include "../live_runs.h"
#include "../worker.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace engine {

namespace {

// A request names its picture and context by path; its text is a prompt, never this long.
constexpr qsizetype kRequestLimit = 16 * 1024 * 1024;

// Standard input up to the first line break (without it), or what came before end of input.
// None when nothing came at all, or the line is too long to be a request.
std::optional<QByteArray> requestLine(bool* tooLong)
{
    QByteArray line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (c == '\n')
            return line;
        if (line.size() >= kRequestLimit) {
            *tooLong = true;
            return std::nullopt;
        }
        line.append(c);
    }
    if (line.trimmed().isEmpty())
        return std::nullopt;
    return line;
}

// "image" and "context": a path, or none when absent, null or empty.
bool optionalPath(const QJsonObject& o, const char* key, std::optional<QString>* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    if (!v.toString().isEmpty())
        *out = v.toString();
    return true;
}

} // namespace

int warmCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("warm"), args, 1, {QStringLiteral("<enhance|guide>")},
                                       {QStringLiteral("--resume"), QStringLiteral("--model")}, &failure);
    if (!cl)
        return refuse(failure);
    const QString& name = cl->operands.at(0);
    if (name != QLatin1String("enhance") && name != QLatin1String("guide"))
        return refuse({2, QStringLiteral("warm takes enhance or guide")});

    const DataHome home = DataHome::fromEnvironment();
    const auto agent = loadAgent(home, name);
    if (!agent)
        return refuse({1, "no agent named " + name});
    const std::optional<QString> resume = cl->nonEmpty(QStringLiteral("--resume"));
    RunRequest request
        = chatRequest(home, *agent, QString(), QStringLiteral("chat"), cl->nonEmpty(QStringLiteral("--model")), resume);

    // A run an earlier warm process carried and was killed with is settled first.
    LiveRuns(home, name).workingRuns();
    // This process will carry a run and leads a process group of its own, so `stop` ends it
    // alone; its agent ends with it.
    ::setpgid(0, 0);
    // The point of a warm process: the agent is up before the request comes.
    QProcess claude;
    if (!startAgent(request.job, claude))
        return refuse({1, QStringLiteral("claude not found or could not be started")});
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    bool tooLong = false;
    const std::optional<QByteArray> line = requestLine(&tooLong);
    if (!line) {
        endAgent(claude, 2000);
        if (tooLong)
            return refuse({1, QStringLiteral("the request is too long")});
        return 0;
    }

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*line, &error);
    const QJsonObject o = doc.object();
    std::optional<QString> image;
    std::optional<QString> context;
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !o.value(QLatin1String("text")).isString()
        || !optionalPath(o, "image", &image) || !optionalPath(o, "context", &context)) {
        endAgent(claude, 2000);
        return refuse({1, QStringLiteral("the request is not a JSON object with a text")});
    }
    for (const auto& [file, what] : {std::pair{image, "image"}, std::pair{context, "context"}}) {
        if (file && !(QFileInfo(*file).isFile() && QFileInfo(*file).isReadable())) {
            endAgent(claude, 2000);
            return refuse({1, QStringLiteral("cannot read the request's %1 file").arg(QLatin1String(what))});
        }
    }
    request.input = o.value(QLatin1String("text")).toString();
    request.imageFile = image;
    request.contextFile = context;

    // An agent that ended while it waited is started again rather than failing the request.
    if (claude.state() == QProcess::NotRunning && !startAgent(request.job, claude))
        return refuse({1, QStringLiteral("claude not found or could not be started")});

    QString why;
    const auto run = prepareRun(home, request, &why);
    if (!run) {
        endAgent(claude, 2000);
        return refuse({1, why});
    }
    // This process carries the run: its pid is the run's.
    if (!finishStart(*run, ::getpid(), request.input)) {
        discardRun(*run);
        endAgent(claude, 2000);
        return refuse({1, QStringLiteral("cannot write the run folder")});
    }
    // The app deletes the request's files on this line; they were copied above.
    printStarted(home, *run);
    return carryRun(run->dir(), claude);
}

} // namespace engine
