#pragma once
// The one way this code base keeps a long-lived child it talks to over pipes (the warm agent's
// engine, the neural voice helper, the live session's engine), beside ProcessRunner for the
// children that run to their end. It starts the program from an argument list with standard
// input and output piped and standard error on the null device; the child leads a process
// group of its own and gets SIGTERM from the system when this process dies, however it dies
// (a kill -9 included), so no child outlives the app; and it is stopped one way: end of input,
// a grace to end by itself, SIGTERM to its group, SIGKILL.
//
// Signals come on the thread that owns the object (the GUI thread): output() when bytes can be
// read, ended() once when a started child has ended (however it ended, also when stopped).
#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

class QProcess;

namespace foundation {

class PipedProcess final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString program;
        QStringList args;
        // This process's own environment when none.
        std::optional<QProcessEnvironment> environment;
        // How long the start may take before it counts as failed.
        int startLimitMs = 10'000;
    };

    explicit PipedProcess(QObject* parent = nullptr);
    // A child still running is stopped at once (no grace).
    ~PipedProcess() override;

    // Starts the child and waits for it to be running; false (and errorString()) when it could
    // not start. An object starts one child in its life.
    bool start(const Request& request);
    QString errorString() const;

    bool running() const;
    qint64 processId() const;

    // What the child wrote since the last read.
    QByteArray readOutput();
    // To its standard input; a child that has just ended refuses it through the pipe, never
    // by a signal (QProcess writes with SIGPIPE ignored), and its end is told by ended().
    void write(const QByteArray& bytes);
    // End of input, the way a child of ours is asked to end.
    void closeInput();
    bool inputOpen() const { return inputOpen_; }
    // SIGTERM to the child's group, without waiting.
    void terminate();
    // Waits at most `ms` for the child to end by itself; true when it is not running then.
    bool waitForEnd(int ms);
    // Ends the child for good before returning: end of input, up to `graceMs` to end by
    // itself, then SIGTERM to its group and SIGKILL 2 s later.
    void stop(int graceMs);

signals:
    void output();
    void ended(int exitCode, bool crashed);

private:
    void signalGroup(int sig);

    QProcess* process_;
    bool inputOpen_ = false;
};

} // namespace foundation
