// Call links: a one-time https address of the talk page on this machine's overlay-network name,
// carrying a fresh token, and the check of the overlay network both need, asked of its own
// command-line tool.
#include "base/foundation/process_runner.h"
#include "base/phone/phone_talk.h"
#include "base/phone/status_server.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

namespace {

// Finds out whether a phone can reach the talk page over the tailnet, and makes the link when it
// can. The check runs the command-line tool twice, first for its status and then for its serve
// settings, and one static function turns both outputs into either a host or a problem text for
// the user. An asynchronous and a blocking form share the same requests and that same judgement,
// so they agree. A token is made only after the check has answered, and links that go to the log
// are masked first.
const QString port = QString::number(StatusServer::port);

// Gives the first line that is not blank, untrimmed, or "no answer" when there is none, so the
// messages built from it have something to quote.
QString firstLine(const QByteArray& out)
{
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            return line;
    return QStringLiteral("no answer");
}

} // namespace

// The tests run in a fixed order and the first that fails decides the problem: readable status,
// running backend, serve on the port, then a name. Exactly one of host and problem is set in the
// result. Callers rely on the order when they pass an empty `serve` with an unreadable status,
// since that returns before `serve` is looked at.
PhoneTalk::Check PhoneTalk::judge(const QByteArray& status, const QByteArray& serve,
                                  const std::function<void(const QString&)>& log)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(status, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString line = firstLine(status);
        log(QStringLiteral("talk link: Tailscale status didn't answer: ") + line.left(160));
        return {std::nullopt, QStringLiteral("Couldn't ask Tailscale on this computer (it said: ") + line.left(120)
                                  + QStringLiteral("). Is the Tailscale app open?")};
    }
    const QJsonObject o = doc.object();
    const QJsonValue state = o.value(QLatin1String("BackendState"));
    // A missing or non-text state becomes "?", which is not "Running", so it is reported as off
    // rather than let through.
    const QString backend = state.isString() ? state.toString() : QStringLiteral("?");
    if (backend != QLatin1String("Running")) {
        log(QStringLiteral("talk link: Tailscale is ") + backend);
        return {std::nullopt,
                QStringLiteral("Tailscale is off on this computer (") + backend
                    + QStringLiteral("), so your phone can't reach it. Turn it on (menu bar → Tailscale → "
                                     "Connect), then send /talk again.")};
    }
    // The serve status is plain text and is only searched for a colon followed by the port. Empty
    // output, as from a command that printed nothing, therefore ends here with the setup advice.
    if (!QString::fromUtf8(serve).contains(QLatin1Char(':') + port)) {
        log(QStringLiteral("talk link: Tailscale is running, but serve doesn't send HTTPS to :") + port);
        return {std::nullopt, QStringLiteral("The talk page needs HTTPS on your tailnet (Safari only lets a page use "
                                             "the mic over HTTPS). One-time setup, in a terminal on this computer:\n\n"
                                             "tailscale serve --bg ")
                                  + port + QStringLiteral("\n\nThen send /talk again.")};
    }
    const QJsonValue self = o.value(QLatin1String("Self"));
    const QJsonValue name = self.isObject() ? self.toObject().value(QLatin1String("DNSName")) : QJsonValue();
    if (!name.isString() || name.toString().isEmpty()) {
        log(QStringLiteral("talk link: Tailscale has no name for this computer"));
        return {std::nullopt,
                QStringLiteral("Tailscale is on, but it has no name for this computer yet (MagicDNS off?). "
                               "Turn on MagicDNS and HTTPS in the Tailscale admin, then send /talk "
                               "again.")};
    }
    log(QStringLiteral("talk link: Tailscale running, serve on :") + port + QStringLiteral(", host ok"));
    // The tool gives a fully qualified name with a closing dot, which is dropped before the name
    // goes into a URL: "box.net." becomes "box.net".
    QString host = name.toString();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return {host, std::nullopt};
}

namespace {

// The tool as given, or found on the path when given as a bare name; empty when there is none
// that can run.
QString phoneTalkLinkProgram(const QString& tool)
{
    const QString program = tool.contains(QLatin1Char('/')) ? tool : QStandardPaths::findExecutable(tool);
    return !program.isEmpty() && QFileInfo(program).isExecutable() ? program : QString();
}

// Both forms of the check answer through this when no tool can run, so the log line and the advice
// are the same for each.
PhoneTalk::Check phoneTalkLinkNoTool(const std::function<void(const QString&)>& log)
{
    log(QStringLiteral("talk link: no tailscale command on this machine"));
    return {std::nullopt,
            QStringLiteral("Calls need Tailscale on this computer and your phone, so only your devices can "
                           "reach it. Install it from tailscale.com, sign in on both, then send /talk "
                           "again.")};
}

foundation::ProcessRunner::Request phoneTalkLinkRequest(const QString& program, const QStringList& args)
{
    foundation::ProcessRunner::Request r;
    r.program = program;
    r.args = args;
    // Starts from the system environment so the tool keeps its usual variables. The added one
    // makes the macOS app's binary act as the command-line tool instead of opening the app.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAILSCALE_BE_CLI"), QStringLiteral("1"));
    r.environment = env;
    r.input = QByteArray();
    r.outCap = 1024 * 1024;
    r.errCap = 64 * 1024;
    // A tool that hangs is stopped, and what it printed so far is judged.
    r.timeLimitMs = 5000;
    return r;
}

const QStringList phoneTalkLinkStatusArgs{QStringLiteral("status"), QStringLiteral("--json")};
const QStringList phoneTalkLinkServeArgs{QStringLiteral("serve"), QStringLiteral("status")};

} // namespace

// Unreadable input needs no test of its own: each missing JSON value reads as an empty object,
// string or array, and `add` drops blanks, so the list comes out empty. With DNSName "Box.Net."
// and HostName "Box" the result is "box.net" and "box", the repeated "box" being left out.
QStringList PhoneTalk::tailnetNames(const QByteArray& status)
{
    const QJsonObject self = QJsonDocument::fromJson(status).object().value(QLatin1String("Self")).toObject();
    QStringList out;
    const auto add = [&out](const QString& name) {
        const QString n = name.trimmed().toLower();
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    };
    QString dns = self.value(QLatin1String("DNSName")).toString();
    if (dns.endsWith(QLatin1Char('.')))
        dns.chop(1);
    add(dns);
    // The short name MagicDNS answers on the tailnet is the DNS name's first label.
    if (dns.contains(QLatin1Char('.')))
        add(dns.section(QLatin1Char('.'), 0, 0));
    add(self.value(QLatin1String("HostName")).toString());
    for (const QJsonValue& ip : self.value(QLatin1String("TailscaleIPs")).toArray()) {
        const QString a = ip.toString();
        // A colon marks an IPv6 address, which a Host line writes in brackets to keep it apart
        // from the port.
        add(a.contains(QLatin1Char(':')) ? QLatin1Char('[') + a + QLatin1Char(']') : a);
    }
    return out;
}

// Without a tool, `done` runs before this returns; otherwise it runs when the command ends. Only
// standard output is parsed, so warnings on the error stream do not disturb the JSON.
void PhoneTalk::askTailnetNames(const QString& tool, std::function<void(QStringList)> done)
{
    const QString program = phoneTalkLinkProgram(tool);
    if (program.isEmpty()) {
        done({});
        return;
    }
    foundation::ProcessRunner::run(
        phoneTalkLinkRequest(program, phoneTalkLinkStatusArgs), nullptr,
        [done](const foundation::ProcessRunner::Result& status) { done(tailnetNames(status.out)); });
}

void PhoneTalk::tailnetCheck(std::function<void(Check)> done) const
{
    // The callbacks below hold copies of the log function, program and `done`, never `this`, so
    // the check can finish after the service is gone.
    const auto log = deps_.log;
    const QString program = phoneTalkLinkProgram(deps_.tailscale);
    if (program.isEmpty()) {
        done(phoneTalkLinkNoTool(log));
        return;
    }
    foundation::ProcessRunner::run(phoneTalkLinkRequest(program, phoneTalkLinkStatusArgs), nullptr,
                                   [program, log, done](const foundation::ProcessRunner::Result& status) {
                                       const QByteArray statusOut = status.out + status.err;
                                       // Without a readable status the serve command is not
                                       // started, and judge() stops at its first test.
                                       if (!QJsonDocument::fromJson(statusOut).isObject()) {
                                           done(judge(statusOut, {}, log));
                                           return;
                                       }
                                       foundation::ProcessRunner::run(
                                           phoneTalkLinkRequest(program, phoneTalkLinkServeArgs), nullptr,
                                           [statusOut, log, done](const foundation::ProcessRunner::Result& serve) {
                                               done(judge(statusOut, serve.out + serve.err, log));
                                           });
                                   });
}

// Takes the same steps as tailnetCheck() but waits for each command in turn, so the caller can be
// blocked for about two time limits, 5 seconds each.
PhoneTalk::Check PhoneTalk::tailnetCheckNow(const QString& tool, const std::function<void(const QString&)>& log)
{
    const QString program = phoneTalkLinkProgram(tool);
    if (program.isEmpty())
        return phoneTalkLinkNoTool(log);
    const foundation::ProcessRunner::Result status
        = foundation::ProcessRunner::runNow(phoneTalkLinkRequest(program, phoneTalkLinkStatusArgs));
    const QByteArray statusOut = status.out + status.err;
    if (!QJsonDocument::fromJson(statusOut).isObject())
        return judge(statusOut, {}, log);
    const foundation::ProcessRunner::Result serve
        = foundation::ProcessRunner::runNow(phoneTalkLinkRequest(program, phoneTalkLinkServeArgs));
    return judge(statusOut, serve.out + serve.err, log);
}

void PhoneTalk::callLink(std::function<void(std::optional<QString> url, QString message)> done)
{
    // The check may answer after the service was destroyed; then `done` is not called at all.
    QPointer<PhoneTalk> self(this);
    tailnetCheck([self, done](Check check) {
        if (!self)
            return;
        if (!check.host) {
            done(std::nullopt, check.problem.value_or(QStringLiteral("Couldn't make a call link.")));
            return;
        }
        // The token is made only now that a host is known, so a failed check leaves the current
        // link as it was. Both the URL and the message carry the token in full, so a caller that
        // logs either must mask it.
        const QString url = QStringLiteral("https://") + *check.host + QStringLiteral("/talk?t=") + self->newToken();
        done(url, QStringLiteral("Talk to ") + self->deps_.marloName()
                      + QStringLiteral(" live (only you can open this, for 10 minutes):\n") + url);
    });
}

QString PhoneTalk::masked(const QString& text, const std::optional<QString>& token)
{
    // An empty token must return early, because replacing an empty string would insert the mark
    // between all the characters. Otherwise every occurrence is shortened: "abcd1234" becomes
    // "abcd…".
    if (!token || token->isEmpty())
        return text;
    QString out = text;
    return out.replace(*token, token->left(4) + QStringLiteral("…"));
}

void PhoneTalk::logTestLinks()
{
    QPointer<PhoneTalk> self(this);
    callLink([self](std::optional<QString>, QString message) {
        if (!self)
            return;
        // The token opens the call: the log, which anyone helping with a problem may read,
        // gets only its first characters.
        self->deps_.log(QStringLiteral("phone link: ") + masked(message, self->token_));
        // Checks again because callLink() hands back only a message here. When there is a host,
        // nothing more is done, as another newToken() would replace the token of the link just
        // logged; without one, a link for this computer alone is logged.
        self->tailnetCheck([self](Check check) {
            if (!self || check.host)
                return;
            const QString token = self->newToken();
            self->deps_.log(masked(QStringLiteral("phone link (this computer): http://localhost:") + port
                                       + QStringLiteral("/talk?t=") + token,
                                   token));
        });
    });
}
