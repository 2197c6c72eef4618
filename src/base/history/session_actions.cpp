/*
 * Sends a past session on to the Claude app, a terminal, the file manager or the pasteboard
 * through the platform services held in deps_. Open in Claude is the longest path: it runs the
 * engine asynchronously, reads the output into a Known, and then opens a link or shows a dialog,
 * two of which can lead on to resumeInTerminal. The static functions only turn text into links,
 * shell lines and scripts, and the acting methods build on them. The opener, dialogs, scripts and
 * pasteboard may each be null, and a step that needs a null one is skipped.
 */
#include "base/history/session_actions.h"

#include "base/foundation/wired.h"
#include "platform/dialogs.h"
#include "platform/opener.h"
#include "platform/pasteboard.h"
#include "platform/pim.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString terminalLog = QStringLiteral("history: Terminal: ");

// toPercentEncoding works on UTF-8 and gives plain ASCII, so fromLatin1 loses nothing. "a&b"
// becomes "a%26b" and so stays one query value.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

} // namespace

SessionActions::Deps SessionActions::Deps::process() { return wired::make<Deps>("SessionActions::Deps"); }

SessionActions::SessionActions(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

SessionActions& SessionActions::shared()
{
    // Made once and never deleted, so the bare pointer held by the lambdas from hooks() stays good
    // until the process ends.
    static auto* actions = new SessionActions(Deps::process());
    return *actions;
}

// The lambdas hold a bare `this`: for an instance other than the shared one, the hooks must not be
// called after it is gone. openDraxel is left empty here for its own owner to fill.
SessionActionHooks SessionActions::hooks()
{
    SessionActionHooks h;
    h.openInClaude = [this](const HistorySession& s) { openInClaude(s); };
    h.newSession = [this](const HistorySession& s) { newSession(s); };
    h.copyId = [this](const HistorySession& s) { copyId(s); };
    h.reveal = [this](const HistorySession& s) { reveal(s); };
    h.terminal = [this](const HistorySession& s) { resumeInTerminal(s); };
    h.terminalOnly = [this] { return noClaudeApp(); };
    return h;
}

// "here": false is tested first and wins over an id: {"here":false,"id":"x"} gives otherAccount
// with no id, while {"id":"x"} gives known with "x". Output that is empty, not JSON or not an
// object ends as unknown, the default kind, and openInClaude then offers the import.
SessionActions::Known SessionActions::answer(const QByteArray& engineOutput)
{
    const QJsonDocument doc = QJsonDocument::fromJson(engineOutput);
    if (!doc.isObject())
        return {};
    const QJsonObject o = doc.object();
    const QJsonValue here = o.value(QStringLiteral("here"));
    if (here.isBool() && !here.toBool())
        return {Known::otherAccount, {}};
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (id.isString())
        return {Known::known, id.toString()};
    return {};
}

QString SessionActions::continueLink(const QString& appId)
{
    return QStringLiteral("claude://code/continue?session=") + encoded(appId);
}

QString SessionActions::resumeLink(const QString& sessionId)
{
    return QStringLiteral("claude://resume?session=") + encoded(sessionId);
}

// The folder is encoded before the URL is parsed, so fromEncoded must be used to take the escapes
// as they are: "/a b" travels as "%2Fa%20b".
QUrl SessionActions::newSessionLink(const QString& folder)
{
    // Every character a query value could be misread by ("&", "=", "+", "#", blanks) is encoded.
    return QUrl::fromEncoded(QByteArrayLiteral("claude://code/new?folder=") + QUrl::toPercentEncoding(folder),
                             QUrl::StrictMode);
}

// The ranges are spelled out because Qt's own letter test would also let through letters outside
// ASCII. "ab-1_C" passes; "", "-x" and "a b" do not, and 128 characters is the longest length
// accepted.
bool SessionActions::isSessionId(const QString& id)
{
    if (id.isEmpty() || id.size() > 128 || id.startsWith(u'-'))
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'_';
    });
}

std::optional<QString> SessionActions::resumeCommand(const QString& sessionId)
{
    // The id goes into a shell line: only the form Claude Code gives its sessions, which
    // needs no quoting and cannot be read as an option.
    if (!isSessionId(sessionId))
        return std::nullopt;
    return QStringLiteral("claude --resume ") + sessionId;
}

// Within single quotes the shell treats only the quote itself as special. Each one is therefore
// written as close, escaped quote, reopen: it's becomes 'it'\''s'.
QString SessionActions::shellQuoted(const QString& text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

// "&&" keeps the command from running in the wrong folder when cd fails. The folder "/a b" gives:
// cd -- '/a b' && claude --resume ab1. The command is inserted unquoted, so it must already be
// valid shell text.
QString SessionActions::terminalLine(const QString& command, const QString& folder, bool folderExists)
{
    if (!folderExists)
        return command;
    // "--" ends cd's options: a folder named "-" or "-P" is a folder, not an option.
    return QStringLiteral("cd -- ") + shellQuoted(folder) + QStringLiteral(" && ") + command;
}

QString SessionActions::terminalScript(const QString& line)
{
    QString escaped = line;
    // Backslashes must be doubled before the quotes are escaped. The other way round, the
    // backslash just added before a quote would be doubled too, and the quote would end the
    // AppleScript string early.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("tell application \"Terminal\"\nactivate\ndo script \"") + escaped
           + QStringLiteral("\"\nend tell");
}

bool SessionActions::open(const QString& url)
{
    // Strict parsing turns malformed text into an invalid URL instead of repairing it. A relative
    // text such as "abc" can still be valid, hence the separate scheme test.
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || !deps_.opener)
        return false;
    return deps_.opener->open(u);
}

// Without an opener this is false as well, so openInClaude still asks the engine, and the missing
// opener shows only when open() returns false.
bool SessionActions::noClaudeApp() const
{
    return deps_.opener && deps_.opener->takes(QStringLiteral("claude")) == false;
}

void SessionActions::openInClaude(const HistorySession& session)
{
    // Nothing would take the link: the engine need not be asked where it would go.
    if (noClaudeApp()) {
        showNoClaudeApp(session);
        return;
    }
    foundation::ProcessRunner::Request request
        = deps_.engine({QStringLiteral("app-session"), session.id}, 64 * 1024, deps_.lookupLimitMs);
    // No engine root: nothing to ask, and nothing is said.
    if (request.program.isEmpty())
        return;
    request.ownGroup = true;
    request.scheduler = deps_.scheduler;
    // The session is captured by value because the caller's reference may be gone when the answer
    // arrives.
    foundation::ProcessRunner::run(request, this, [this, session](const foundation::ProcessRunner::Result& r) {
        if (!r.started)
            return;
        // A time-out has to return before the output is read: answer() would take empty or cut-off
        // output for unknown and offer an import that nothing has called for.
        if (r.timedOut) {
            // Dividing by 1000.0 keeps fractions: a limit of 1500 ms is logged as 1.5 s.
            if (deps_.log)
                deps_.log(QStringLiteral("history: app-session gave no answer within %1 s")
                              .arg(deps_.lookupLimitMs / 1000.0));
            return;
        }
        const Known known = answer(r.out);
        switch (known.kind) {
        case Known::otherAccount:
            showOtherAccount(session);
            return;
        case Known::known:
            // This link takes the id the engine reported, not session.id; the import link in
            // showImport is the one that takes the session's own id.
            if (!open(continueLink(known.id)))
                notOpened(session);
            return;
        case Known::unknown:
            showImport(session);
            return;
        }
    });
}

void SessionActions::showOtherAccount(const HistorySession& session)
{
    offerTerminal(session, otherAccountMessage,
                  QStringLiteral("The Claude app keeps one sidebar per account, so it can't open it while you're "
                                 "signed in to this one. You can go on with it in Terminal instead: same "
                                 "conversation, on your current login."));
}

void SessionActions::offerTerminal(const HistorySession& session, const QString& message, const QString& informative)
{
    if (!deps_.dialogs)
        return;
    platform::Alert alert;
    alert.message = message;
    alert.informative = informative;
    alert.buttons = {QStringLiteral("Resume in Terminal"), QStringLiteral("Cancel")};
    // `chosen` is the button's place in the list above, so the 0 here and the order of the buttons
    // must change together. Any other choice leaves everything as it was.
    deps_.dialogs->show(alert, [this, session](int chosen) {
        if (chosen == 0)
            resumeInTerminal(session);
    });
}

void SessionActions::showImport(const HistorySession& session)
{
    if (!deps_.dialogs)
        return;
    platform::Alert alert;
    alert.message = importMessage;
    alert.informative = QStringLiteral("It was started outside the app (in Terminal). The Claude app can import it "
                                       "and open it there; the original stays as it is.");
    alert.buttons = {QStringLiteral("Import and open"), QStringLiteral("Cancel")};
    deps_.dialogs->show(alert, [this, session](int chosen) {
        // The test order matters: on Cancel, open() is not called at all, so notOpened runs only
        // for a link that was tried and not taken.
        if (chosen == 0 && !open(resumeLink(session.id)))
            notOpened(session);
    });
}

// A link nothing took: the Claude app is missing when the desktop has said so by now (it may
// not have known yet at the click); else only the log hears of it.
void SessionActions::notOpened(const HistorySession& session)
{
    if (noClaudeApp())
        showNoClaudeApp(session);
    else if (deps_.log)
        deps_.log(QStringLiteral("history: nothing on this desktop took the claude: link"));
}

void SessionActions::showNoClaudeApp(const HistorySession& session)
{
    offerTerminal(session, noClaudeAppMessage,
                  QStringLiteral("Claude's desktop app opens these sessions, and it isn't installed here. You can go "
                                 "on with this one in a terminal instead: same conversation, with the claude "
                                 "command."));
}

// The link is already a QUrl, so it goes straight to the opener; open() is for links held as text.
void SessionActions::newSession(const HistorySession& session)
{
    const QUrl link = newSessionLink(session.project);
    if (link.isValid() && deps_.opener)
        deps_.opener->open(link);
}

void SessionActions::copyId(const HistorySession& session)
{
    if (!deps_.pasteboard)
        return;
    // The old contents are cleared first, so the id replaces them and does not join them.
    deps_.pasteboard->clearContents();
    deps_.pasteboard->setString(session.id);
}

void SessionActions::reveal(const HistorySession& session)
{
    if (deps_.opener)
        deps_.opener->reveal({session.path});
}

// The menu hook and the dialogs both come through here, so the id check in resumeCommand covers
// every way this class resumes a session. A refused id ends here, with a log line and a
// four-second notice where those are set.
void SessionActions::resumeInTerminal(const HistorySession& session)
{
    const std::optional<QString> command = resumeCommand(session.id);
    if (!command) {
        // Not echoed: the id is whatever the transcript held.
        if (deps_.log)
            deps_.log(terminalLog + QStringLiteral("not a session id; not resumed"));
        if (deps_.notice)
            deps_.notice(notResumableNotice, 4);
        return;
    }
    terminal(*command, session.project);
}

// Runs `command` as given, without the id check of resumeInTerminal, so a caller must pass shell
// text that is ready to run.
void SessionActions::terminal(const QString& command, const QString& folder)
{
    // With no `exists` function the folder counts as missing, and the command runs without a cd.
    const bool exists = deps_.exists && deps_.exists(folder);
    const QString script = terminalScript(terminalLine(command, folder, exists));
    if (!deps_.scripts)
        return;
    // Only a copy of the log function is captured, not `this`, so the callback does not depend on
    // this object still being there.
    deps_.scripts->run(script, [log = deps_.log](const platform::ScriptResult& r) {
        if (r.ok || !log)
            return;
        QString what = r.text;
        // The error number is added only when there is one: text "denied" with number 5 is logged
        // as "denied (5)".
        if (r.number)
            what += QStringLiteral(" (%1)").arg(*r.number);
        log(terminalLog + what);
    });
}
