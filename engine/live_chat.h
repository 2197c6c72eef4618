#pragma once
// `live chat`: one long-lived conversation with the agent "chat". Each line on standard input
// is one user turn; each turn becomes a run folder of its own and is answered on standard
// output as a stream of events: {"type":"zephle","turn":<run id>}, the agent's text and tool
// starts as it writes them, {"type":"result","session_id":…,"is_error":…} and, for a turn that
// succeeded, {"type":"zephle","done":<run id>}. Turns that come while one is answered wait
// their turn. End of input ends the process once the turn in progress is over (or after about
// 1.5 s, when that turn is marked interrupted); a termination signal ends it at once.
#include "agent_stream.h"
#include "data_home.h"
#include "run_folder.h"
#include "run_launcher.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QQueue>
#include <QString>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace engine {

class LiveChat : public QObject {
public:
    struct Turn {
        QString text;
        QString language;
        QString recognizer;
        std::optional<QString> note;
        std::optional<QByteArray> image; // the picture's bytes, read as the line arrived
    };

    // `job` is the agent's command (persona, voice prompt, tools, model); `resume` the session
    // the conversation continues, when given.
    LiveChat(DataHome home, QString kind, Job job, std::optional<QString> resume);
    ~LiveChat() override;

    // Runs until the conversation ends; gives the exit status.
    int exec();

    // One line of standard input as a turn; none when it is not a JSON object with a text (or
    // names a picture that cannot be read).
    static std::optional<Turn> parseTurn(const QByteArray& line);
    // What the agent is told for a turn: the note and the language first, then the words.
    static QString message(const Turn& turn);

private:
    struct Current;

    void readInput();
    void takeLine(const QByteArray& line);
    void startNext();
    bool ensureAgent();
    void readAgent();
    void agentLine(QByteArray line);
    void agentEnded();
    void endTurn(bool ok, const QString& reason);
    void interruptTurn(const QString& why);
    void inputEnded();
    void signalled();
    void quit(int code);
    void stopAgent();
    bool print(const QByteArray& line);

    DataHome home_;
    QString kind_;
    Job job_;
    std::optional<QString> session_; // the conversation's session, once known
    QProcess agent_;
    QByteArray agentBuffer_;
    QByteArray agentErrors_;
    QByteArray input_;
    QQueue<Turn> queue_;
    std::unique_ptr<Current> current_;
    QSocketNotifier* inputNotifier_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    QTimer* grace_ = nullptr;
    bool inputOpen_ = true;
    bool ending_ = false;
    int exitCode_ = 0;
};

} // namespace engine
