/*
 * Answers JSON-RPC messages one at a time: each line read from standard input goes to one Server
 * object, and what it has to say goes out as one line on standard output. The server checks the
 * envelope first, then the method, then the parameters of a tool call, and answers at the first of
 * these that fails. The tool list is fixed when the server is built, and both listing and calling
 * go by it. A slow tool call holds up the messages behind it, since nothing runs in parallel.
 */
#include "mcp_server.h"

#include "claude_command.h"
#include "data_home.h"
#include "own_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

// The protocol revisions this server speaks, newest first.
const QStringList kVersions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"), QStringLiteral("2024-11-05")};
// A message is a request, never a document: a line longer than this is not read as one.
constexpr qsizetype kMcpLineLimit = 4 * 1024 * 1024;

// The numbers are fixed by JSON-RPC 2.0, and clients tell the failures apart by them.
enum Code { ParseError = -32700, InvalidRequest = -32600, MethodNotFound = -32601, InvalidParams = -32602 };

void send(const QJsonObject& message)
{
    // Compact JSON escapes line breaks inside strings, so the one added here is the only one and
    // marks the end of the message. The flush matters because stdout on a pipe is buffered in
    // full: without it the client would wait for an answer still held here.
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void reply(const QJsonValue& id, const QJsonObject& result)
{
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void fail(const QJsonValue& id, int code, const QString& message)
{
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", QJsonObject{{"code", code}, {"message", message}}}});
}

// The next line of standard input without its line break; none at end of input. A line
// over the limit comes back empty with `tooLong` set, its bytes dropped.
std::optional<QByteArray> nextLine(bool* tooLong)
{
    // Both statics outlive the call: one read may bring several lines, or half of one, and the
    // rest has to be there next time.
    static QByteArray pending;
    static bool skipping = false;
    char buffer[4096];
    for (;;) {
        const qsizetype nl = pending.indexOf('\n');
        if (nl >= 0) {
            // While skipping, the bytes before the break are only the tail of a line whose start
            // was already dropped.
            const QByteArray line = skipping ? QByteArray() : pending.left(nl);
            *tooLong = skipping;
            skipping = false;
            pending.remove(0, nl + 1);
            return line;
        }
        // Reached only when no line break is pending. During a skip the buffer fills and is
        // cleared again the same way, so memory stays near the limit however long the line is.
        if (pending.size() > kMcpLineLimit) {
            pending.clear();
            skipping = true;
        }
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input and a read error end alike. A last line without its break is still
        // delivered, and emptying the buffer makes the following call return none.
        if (n <= 0) {
            if (skipping || pending.trimmed().isEmpty())
                return std::nullopt;
            *tooLong = false;
            return std::exchange(pending, QByteArray());
        }
        pending.append(buffer, n);
    }
}

class Server {
public:
    explicit Server(const QString& agent) : home_(DataHome::fromEnvironment()), tools_(ownToolsOf(home_, agent)) {}

    void handle(const QByteArray& line)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError)
            return fail(QJsonValue::Null, ParseError, QStringLiteral("Parse error"));
        // For an array this is an empty object, so the lookups below find nothing and the isObject
        // test refuses it; a batch thus gets one Invalid Request.
        const QJsonObject m = doc.object();
        const QJsonValue id = m.value("id");
        const bool notification = !m.contains("id");
        const bool validId = id.isString() || id.isDouble();
        if (!doc.isObject() || m.value("jsonrpc") != QLatin1String("2.0") || !m.value("method").isString()
            || (!notification && !validId)) {
            // An object without an id is a notification and gets no answer even when malformed.
            // With "id": 5 and no method the error carries 5; with "id": null or "id": [] it
            // carries null.
            if (!notification || !doc.isObject())
                fail(validId ? id : QJsonValue(QJsonValue::Null), InvalidRequest, QStringLiteral("Invalid Request"));
            return;
        }
        if (notification)
            return; // "notifications/initialized", cancellations: nothing to answer
        const QString method = m.value("method").toString();
        const QJsonObject params = m.value("params").toObject();
        if (method == QLatin1String("initialize"))
            return initialize(id, params);
        if (method == QLatin1String("ping"))
            return reply(id, {});
        if (method == QLatin1String("tools/list"))
            return list(id);
        // The raw value is passed on, so that call() can tell missing params from an empty object.
        if (method == QLatin1String("tools/call"))
            return call(id, m.value("params"));
        fail(id, MethodNotFound, "Method not found: " + method);
    }

private:
    void initialize(const QJsonValue& id, const QJsonObject& params)
    {
        // A revision in the list is echoed; an unknown or missing one is answered with the newest,
        // and the client decides whether to go on.
        const QString asked = params.value("protocolVersion").toString();
        reply(id, {{"protocolVersion", kVersions.contains(asked) ? asked : kVersions.first()},
                   {"capabilities", QJsonObject{{"tools", QJsonObject{{"listChanged", false}}}}},
                   {"serverInfo", QJsonObject{{"name", "zephle"}, {"version", "1.0"}}}});
    }

    void list(const QJsonValue& id)
    {
        QJsonArray tools;
        for (const QString& t : tools_)
            tools.append(ownToolDescription(t));
        reply(id, {{"tools", tools}});
    }

    void call(const QJsonValue& id, const QJsonValue& params)
    {
        const QJsonObject p = params.toObject();
        const QString name = p.value("name").toString();
        const QJsonValue args = p.value("arguments");
        if (!params.isObject() || !p.value("name").isString())
            return fail(id, InvalidParams, QStringLiteral("tools/call needs a tool name"));
        // Checked against the agent's own list, so a tool that exists but is not offered to this
        // agent is refused here, before callOwnTool.
        if (!tools_.contains(name))
            return fail(id, InvalidParams, "Unknown tool: " + name);
        if (!args.isUndefined() && !args.isNull() && !args.isObject())
            return fail(id, InvalidParams, QStringLiteral("The arguments are not an object"));
        const ToolAnswer answer = callOwnTool(home_, name, args.toObject());
        // A tool's own failure is a normal result with isError set, so its text reaches the model;
        // protocol errors are kept for malformed calls.
        reply(id, {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", answer.text}}}},
                   {"isError", answer.error}});
    }

    // Declared before tools_ because members are initialised in this order and the tool list is
    // worked out from home_.
    DataHome home_;
    QStringList tools_;
};

} // namespace

int runMcpServer(const QString& agent)
{
    Server server(agent);
    bool tooLong = false;
    while (const auto line = nextLine(&tooLong)) {
        // An overlong line arrives as an empty but present value, so the loop goes on. Its id was
        // dropped with it, hence null.
        if (tooLong) {
            fail(QJsonValue::Null, InvalidRequest, QStringLiteral("The message is too long"));
            continue;
        }
        if (!line->trimmed().isEmpty())
            server.handle(*line);
    }
    return 0;
}

} // namespace engine
