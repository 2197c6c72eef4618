#pragma once
// What the history window's session actions do with a past Claude Code session: open it in the
// Claude app (after asking the engine whether the app knows it, and under which id), let the
// app import it, go on with it in a terminal, show its transcript in the file manager, copy its
// id, or start a new Claude session in its folder. Where no Claude app takes claude: links
// (none is made for some desktops), Open in Claude says so and offers the terminal, and the
// menus offer Resume in Terminal without the developer tools: it is the one road left.
//
// Session data comes from transcripts, so nothing of it is trusted: the app's id and the
// session id travel percent-encoded in the links, and a terminal line is made only for an id
// of the form Claude Code gives its sessions (the folder is quoted for the shell). The engine's
// lookup runs asynchronously with the engine's environment and a time limit.
#include "base/foundation/engine_request.h"
#include "base/history/history_session.h"
#include "base/history/session_action_hooks.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
class Dialogs;
class Opener;
class Pasteboard;
class Scripts;
} // namespace platform

class SessionActions : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The engine program (none without an engine root) and its environment.
        foundation::EngineRequest engine;
        platform::Opener* opener = nullptr;
        platform::Dialogs* dialogs = nullptr;
        platform::Scripts* scripts = nullptr;
        platform::Pasteboard* pasteboard = nullptr; // the general one
        std::function<bool(const QString& path)> exists;
        std::function<void(const QString&)> log;
        std::function<void(const QString& text, double seconds)> notice;
        // The engine's lookup is stopped after this long; the app waits for nothing longer.
        qint64 lookupLimitMs = 10'000;
        foundation::Scheduler* scheduler = nullptr;

        // The running app's (the installed desktop, Zephle's engine and environment, the log and
        // the notice), as src/app/wiring/history_wiring.cpp makes them.
        static Deps process();
    };

    explicit SessionActions(Deps deps, QObject* parent = nullptr);
    // The process's, made on first use.
    static SessionActions& shared();

    // The hooks of the history window's menus, bound to this object.
    SessionActionHooks hooks();

    void openInClaude(const HistorySession& session);
    void newSession(const HistorySession& session);
    void copyId(const HistorySession& session);
    void reveal(const HistorySession& session);
    void resumeInTerminal(const HistorySession& session);
    // A new terminal window running `command`, in `folder` when it exists.
    void terminal(const QString& command, const QString& folder);
    // Opens the link when the text makes a valid one and an application took it; false
    // otherwise.
    bool open(const QString& url);
    // Whether the desktop said that no application takes claude: links: the Claude app is not
    // on this computer. False while it has not answered.
    bool noClaudeApp() const;

    // What the engine's answer to app-session says of the session.
    struct Known {
        enum Kind { otherAccount, known, unknown } kind = unknown;
        QString id; // the Claude app's id, for `known`
        bool operator==(const Known&) const = default;
    };
    static Known answer(const QByteArray& engineOutput);

    // The rules, pure.
    static QString continueLink(const QString& appId);                     // claude://code/continue?session=<id>
    static QString resumeLink(const QString& sessionId);                   // claude://resume?session=<id>
    static QUrl newSessionLink(const QString& folder);                     // claude://code/new?folder=<folder>
    static bool isSessionId(const QString& id);                            // letters, digits, "-", "_"; no leading "-"
    static std::optional<QString> resumeCommand(const QString& sessionId); // "claude --resume <id>"
    static QString shellQuoted(const QString& text);
    static QString terminalLine(const QString& command, const QString& folder, bool folderExists);
    static QString terminalScript(const QString& line);

    static inline const QString otherAccountMessage
        = QStringLiteral("This session is in another Claude account's sidebar");
    static inline const QString importMessage = QStringLiteral("Bring this session into the Claude app?");
    static inline const QString noClaudeAppMessage = QStringLiteral("The Claude app isn't on this computer");
    static inline const QString notResumableNotice
        = QStringLiteral("This session's ID isn't one Claude Code gives its sessions, so it can't be resumed.");

private:
    void showOtherAccount(const HistorySession& session);
    void showImport(const HistorySession& session);
    void showNoClaudeApp(const HistorySession& session);
    void notOpened(const HistorySession& session);
    // An alert whose first button, Resume in Terminal, goes on with the session there.
    void offerTerminal(const HistorySession& session, const QString& message, const QString& informative);

    Deps deps_;
};
