#pragma once
// One running copy per build: the first launch listens on a local socket named after the bundle
// identifier in the user's runtime folder (only this user can connect). A later launch talks to
// it, one line per request:
//   "reopen"            what a click on the Dock icon says to a running application;
//   "quit"              asks the running copy to quit;
//   "talk start"        the voice agent's hold begins, as a press of its hotkey would (for
//   "talk stop"         desktops whose keys the app cannot watch), and its release;
//   "highlight"         a highlight begins, as from the Highlight button (the same desktops);
//   "open <JSON list>"  the later launch's arguments, for the running copy to act on the flags
//                       that open something; it answers one line per flag ("taken <flag>",
//                       "unavailable <flag>" or "refused <flag> <reason>"), then "done".
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

class ReopenChannel : public QObject {
    Q_OBJECT
public:
    // What the running copy did with a handed flag.
    struct Answer {
        QString flag;
        bool taken = false; // false: not in this build, or refused
        QString refused;    // why a flag of this build was not carried out
        bool operator==(const Answer&) const = default;
    };

    // The later launch's side, in plain system calls (src/front, which the `zephle` in front of
    // the app uses too): each works before any application object exists.
    // The socket of a build: <runtime folder>/<bundle identifier>.
    static QString socketPath(const QString& bundleId);
    // Whether a running copy of this user's answers on the socket; `refusal` says why a socket
    // found there was not talked to (not this user's own), empty otherwise.
    static bool running(const QString& bundleId, QString* refusal = nullptr);
    // Two launches at the same moment both find no copy to talk to. The one that holds the
    // claim, a lock beside the socket that the kernel lets go of when its holder ends, is the
    // running copy; the other is told another copy holds it (starting, or running).
    enum class Claim { ours, another, unavailable };
    // Takes the claim for this process's life; `unavailable` where no lock can be had there
    // (no runtime folder): the launch goes on as if it were ours.
    static Claim claim(const QString& bundleId);
    // Sends one word to the running copy; false when none answers.
    static bool send(const QString& bundleId, const QByteArray& word);
    // Hands the arguments to the running copy and waits at most `waitMs` for its answers; none
    // when no copy answers or the answer does not come in time.
    static std::optional<QList<Answer>> open(const QString& bundleId, const QStringList& args, int waitMs = 5000);

    // Why the arguments cannot be handed over in one request (too long for the copy to read);
    // none when they can.
    static std::optional<QString> tooLong(const QStringList& args);
    // The request line of open() and its reading; none for a line that is not a list of texts.
    static QByteArray openLine(const QStringList& args);
    static std::optional<QStringList> readOpen(const QByteArray& line);

    explicit ReopenChannel(QObject* parent = nullptr);
    // Starts listening (a socket left behind by a copy that died is replaced).
    bool listen(const QString& bundleId);
    // Acts on a later launch's arguments and tells what it did with each flag.
    void setOpener(std::function<QList<Answer>(const QStringList& args)> opener) { opener_ = std::move(opener); }

signals:
    void reopen();
    void quitRequested();
    // "talk start" (down) and "talk stop".
    void talk(bool down);
    // "highlight".
    void highlight();

private:
    void serve(QLocalSocket* socket);
    void take(const QByteArray& line, QLocalSocket* socket);
    QLocalServer* server_ = nullptr;
    int connections_ = 0;
    bool refusedSaid_ = false;
    std::function<QList<Answer>(const QStringList&)> opener_;
};
