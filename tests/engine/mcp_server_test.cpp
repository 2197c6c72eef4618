// The engine's MCP server, spoken to as claude speaks to it: one JSON-RPC message per line
// on a real "zephle mcp <agent>" process, its web reads answered by the scripted curl.
#include "engine_home.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Runs one server process and talks to it in lock step: a message goes out as one line, then
// next() reads one line back. request() adds an id and checks it on the answer, call() unpacks a
// tool result on top of that, and finish() closes the input, so nothing can be sent after it.
// Malformed messages and notifications go through sendRaw(), which does not wait for an answer.
class McpClient {
public:
    McpClient(const EngineHome& h, const QString& agent)
    {
        p_.setProcessEnvironment(h.env());
        p_.start(engineBinary, {"mcp", agent});
        p_.waitForStarted(10000);
    }
    ~McpClient()
    {
        // A test that does not call finish(), or whose server outlives it, still has its process
        // ended here.
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }

    void sendRaw(const QByteArray& line)
    {
        // The newline is what ends a message, so the text passed in must not hold one itself.
        p_.write(line + '\n');
        p_.waitForBytesWritten(5000);
    }
    // The next message, or an empty object when none comes in time.
    QJsonObject next(int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine()) {
            // Waiting in slices of 100 ms lets a dead server end the wait early instead of using
            // up the full time. The last canReadLine() is needed because the final line can arrive
            // together with the exit, and it must still be read. Half a line does not count as a
            // message.
            if (t.elapsed() > ms
                || (!p_.waitForReadyRead(100) && p_.state() == QProcess::NotRunning && !p_.canReadLine()))
                return {};
        }
        const QByteArray line = p_.readLine();
        EXPECT_TRUE(line.endsWith('\n'));
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        EXPECT_TRUE(doc.isObject()) << line.constData();
        // Text that is not an object fails the check above and comes back as an empty object, the
        // same as a timeout.
        return doc.object();
    }
    QJsonObject request(int id, const QString& method, const QJsonObject& params = {})
    {
        QJsonObject m{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
        // An empty params object is left out altogether, so ping and tools/list are sent without
        // that member.
        if (!params.isEmpty())
            m.insert("params", params);
        // Compact output has no line breaks, which the one-message-per-line framing depends on.
        sendRaw(QJsonDocument(m).toJson(QJsonDocument::Compact));
        const QJsonObject answer = next();
        EXPECT_EQ(answer.value("jsonrpc").toString(), "2.0");
        // The id shows that this line answers this request and is not left over from an earlier
        // one. The default of -1 makes a missing id, or the empty object of a timeout, fail here.
        EXPECT_EQ(answer.value("id").toInt(-1), id);
        return answer;
    }
    // tools/call: the text and the error flag of its result.
    std::pair<QString, bool> call(int id, const QString& tool, const QJsonObject& arguments)
    {
        // A protocol error carries "error" and no "result", so it fails the checks below. Calls
        // expected to be refused that way use request() or sendRaw() instead.
        const QJsonObject result
            = request(id, "tools/call", {{"name", tool}, {"arguments", arguments}}).value("result").toObject();
        const QJsonArray content = result.value("content").toArray();
        EXPECT_EQ(content.size(), 1);
        EXPECT_EQ(content.first().toObject().value("type").toString(), "text");
        // toBool() turns a missing flag into false, which would read as success, so its type is
        // checked first.
        EXPECT_TRUE(result.value("isError").isBool());
        return {content.first().toObject().value("text").toString(), result.value("isError").toBool()};
    }
    int finish()
    {
        p_.closeWriteChannel();
        // -100 marks a server still running 10 seconds after its input closed; the destructor then
        // kills it.
        if (!p_.waitForFinished(10000))
            return -100;
        return p_.exitCode();
    }

private:
    QProcess p_;
};

// Keeps the order of the answer, so comparisons with it also check the order in which tools are
// listed. An answer without a tool list gives an empty one.
QStringList toolNames(const QJsonObject& listAnswer)
{
    QStringList names;
    for (const QJsonValue& v : listAnswer.value("result").toObject().value("tools").toArray())
        names << v.toObject().value("name").toString();
    return names;
}

// Pairs of address text and the file that answers it. r/rust has no row here, and the refusal test
// expects reading it to end in a 404.
const QList<std::pair<QString, QString>> kRoutes{
    {"https://www.reddit.com/r/cpp/hot.json", "reddit_cpp_hot.json"},
    {"https://hn.algolia.com/api/v1/search?", "hn_search.json"},
    {"https://geocoding-api.open-meteo.com/v1/search?name=Lisbon", "geocode_lisbon.json"},
    {"https://api.open-meteo.com/v1/forecast?latitude=38.7167&longitude=-9.1333", "forecast.json"},
};

TEST(McpServer, SpeaksTheProtocolAndServesTheAgentsOwnTools)
{
    EngineHome h;
    h.addAgent("scout");
    h.useFakeCurl(kRoutes);
    McpClient c(h, "scout");

    const QJsonObject init = c.request(1, "initialize",
                                       {{"protocolVersion", "2025-06-18"},
                                        {"capabilities", QJsonObject()},
                                        {"clientInfo", QJsonObject{{"name", "claude-code"}, {"version", "2"}}}});
    const QJsonObject result = init.value("result").toObject();
    EXPECT_EQ(result.value("protocolVersion").toString(), "2025-06-18");
    EXPECT_TRUE(result.value("capabilities").toObject().contains("tools"));
    EXPECT_EQ(result.value("serverInfo").toObject().value("name").toString(), "zephle");
    // A notification gets no answer: the next line answers the ping.
    c.sendRaw(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    // Had the server answered the notification, that line would be read here and fail the check
    // for id 2.
    EXPECT_EQ(c.request(2, "ping").value("result").toObject(), QJsonObject());

    const QJsonObject list = c.request(3, "tools/list");
    EXPECT_EQ(toolNames(list), (QStringList{"reddit", "hacker_news", "weather"}));
    for (const QJsonValue& v : list.value("result").toObject().value("tools").toArray()) {
        const QJsonObject t = v.toObject();
        EXPECT_FALSE(t.value("description").toString().isEmpty());
        EXPECT_EQ(t.value("inputSchema").toObject().value("type").toString(), "object");
    }

    auto [text, error] = c.call(4, "reddit", {{"subreddit", "r/cpp"}});
    EXPECT_FALSE(error) << qPrintable(text);
    // The text is compared whole, line breaks and indents included. The escapes are the UTF-8
    // bytes of a middle dot, hence fromUtf8.
    EXPECT_EQ(
        text,
        QString::fromUtf8(
            "r/cpp, hot:\n\n"
            "1. C++26 reflection is in\n"
            "   812 points \xc2\xb7 140 comments \xc2\xb7 "
            "https://www.reddit.com/r/cpp/comments/abc/cpp26_reflection_is_in/\n"
            "   https://isocpp.org/blog/reflection\n\n"
            "2. Weekly questions thread\n"
            "   12 points \xc2\xb7 3 comments \xc2\xb7 https://www.reddit.com/r/cpp/comments/def/weekly_questions/"));

    std::tie(text, error) = c.call(5, "hacker_news", {{"query", "qt release"}, {"limit", 2}});
    EXPECT_FALSE(error) << qPrintable(text);
    EXPECT_TRUE(text.startsWith("Hacker News, stories about \"qt release\":\n\n1. Qt 6.9 released\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("https://news.ycombinator.com/item?id=4343")) << qPrintable(text);

    std::tie(text, error) = c.call(6, "weather", {{"place", "Lisbon"}});
    EXPECT_FALSE(error) << qPrintable(text);
    // The literal is split before the C because a hex escape takes in every hex digit that
    // follows: written together, \xb0C would be read as one number.
    EXPECT_TRUE(text.startsWith("Weather for Lisbon, Portugal:\n\nNow: overcast, 14.2 \xc2\xb0"
                                "C"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("2026-12-16: light rain, 10 to 15 \xc2\xb0"
                              "C, 80% chance of rain"))
        << qPrintable(text);

    // Every read went out as HTTPS only, with the query words encoded into the address.
    const QStringList calls = h.curlCalls();
    // One read each for reddit and Hacker News and two for the weather, which needs a place lookup
    // before the forecast. This must be an ASSERT, as calls.at(1) below needs the entry to exist.
    ASSERT_EQ(calls.size(), 4);
    for (const QString& call : calls)
        EXPECT_TRUE(call.contains("--proto =https")) << qPrintable(call);
    EXPECT_TRUE(calls.at(1).contains("query=qt%20release")) << qPrintable(calls.at(1));
    EXPECT_EQ(c.finish(), 0) << "end of input ends the server";
}

TEST(McpServer, RefusesWhatItCannotServe)
{
    EngineHome h;
    h.addAgent("scout");
    h.useFakeCurl(kRoutes);
    McpClient c(h, "scout");

    // The codes are those of JSON-RPC: -32700 for text that does not parse, -32600 for an invalid
    // request, -32601 for an unknown method and -32602 for bad parameters. An unknown tool such as
    // Bash counts as a bad parameter, since tools/call itself exists.
    struct Refusal {
        QByteArray line;
        int code;
    } protocol[] = {
        {"this is not json", -32700},
        {R"({"jsonrpc":"2.0","id":7})", -32600},
        {R"({"jsonrpc":"1.0","id":8,"method":"ping"})", -32600},
        {R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})", -32601},
        {R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"Bash","arguments":{}}})", -32602},
        {R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"reddit","arguments":"cpp"}})", -32602},
    };
    // All lines go to the same process, so each answer also shows that the server survived the
    // refusal before it.
    for (const Refusal& r : protocol) {
        SCOPED_TRACE(r.line.constData());
        c.sendRaw(r.line);
        const QJsonObject answer = c.next();
        EXPECT_EQ(answer.value("error").toObject().value("code").toInt(), r.code);
        EXPECT_FALSE(answer.contains("result"));
    }

    // Inputs that would reach an address are checked; a failed read is the tool's error.
    const struct {
        const char* tool;
        QJsonObject arguments;
        // A piece of the error text that names the rejected input or the failure.
        const char* says;
    } tools[] = {
        {"reddit", {{"subreddit", "../../api/me"}}, "subreddit"},
        {"reddit", {{"subreddit", "cpp"}, {"limit", 500}}, "limit"},
        {"reddit", {{"subreddit", "cpp"}, {"sort", "controversial"}}, "sort"},
        {"reddit", {{"subreddit", "rust"}}, "404"},
        {"weather", {{"latitude", 95}, {"longitude", 0}}, "latitude"},
        {"weather", {}, "location is not known"},
    };
    // Starting at 20 keeps these ids apart from 7 to 11 in the raw lines above.
    int id = 20;
    for (const auto& t : tools) {
        SCOPED_TRACE(t.says);
        const auto [text, error] = c.call(id++, t.tool, t.arguments);
        // Unlike the protocol errors above, these come back as ordinary results with isError set.
        EXPECT_TRUE(error);
        EXPECT_TRUE(text.contains(QLatin1String(t.says))) << qPrintable(text);
    }
    // Of the six calls, five must stop at the input check; only r/rust is well formed and reaches
    // curl.
    EXPECT_EQ(h.curlCalls().size(), 1) << "only the well-formed read went out";
    EXPECT_EQ(c.finish(), 0);
}

TEST(McpServer, OffersOnlyWhatTheSwitchesAndThePolicyLeave)
{
    EngineHome h;
    h.addAgent("scout");
    ASSERT_EQ(h.run({"toolbox", "set", "scout", "weather", "off"}).code, 0);
    {
        // The block ends this server before the policy is written, so each list comes from a
        // process started after the change it tests.
        McpClient c(h, "scout");
        EXPECT_EQ(toolNames(c.request(1, "tools/list")), (QStringList{"reddit", "hacker_news"}));
        // A tool that is switched off is refused with the same code as a name the server does not
        // know.
        EXPECT_EQ(c.request(2, "tools/call", {{"name", "weather"}, {"arguments", QJsonObject{{"place", "Lisbon"}}}})
                      .value("error")
                      .toObject()
                      .value("code")
                      .toInt(),
                  -32602);
    }
    ASSERT_TRUE(h.write(h.dataHome() + "/policy.json", R"({"deny_tools": ["reddit"]})"));
    {
        McpClient c(h, "scout");
        // The weather switch is still off, so switch and policy add up and one tool is left.
        EXPECT_EQ(toolNames(c.request(1, "tools/list")), QStringList{"hacker_news"});
    }
    // The enhancer works without tools, its server included.
    McpClient c(h, "enhance");
    EXPECT_EQ(toolNames(c.request(1, "tools/list")), QStringList());
}

} // namespace
