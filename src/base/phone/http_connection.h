#pragma once
// One accepted connection of the local server: it reads one request (bounded in size and in
// time), hands it on, writes the answer and closes. The socket is driven directly rather than
// through QTcpSocket, which closes for writing too when the peer finishes sending: a peer that
// sends its request and then shuts its side must still get the answer.
#include "base/phone/http_request.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <optional>

class QSocketNotifier;
namespace foundation {
class Scheduler;
using TaskId = quint64;
} // namespace foundation

class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(HttpAnswer)>;
    // Gets the whole request and answers it once through `done`, on this thread, at any time
    // later; an answer after the connection has closed is dropped.
    using Serve = std::function<void(HttpRequest, Done)>;
    struct Deps {
        foundation::Scheduler* scheduler = nullptr;
        // The whole head must be in this long after the connection, however it trickles.
        qint64 headMs = 5'000;
        // The body gets as long again, and a second more for each `bodyBytesPerSecond` it
        // declares: a slow link sends its audio, a peer sending nothing keeps no place for long.
        qint64 bodyBytesPerSecond = 64 << 10;
        // A peer that takes nothing of the answer for this long is closed; a request being
        // answered has no limit of its own.
        qint64 idleMs = 10'000;
        // The largest body the route of a head takes (HttpReader's own default without one).
        HttpReader::BodyLimit bodyLimit;
        // What a head whose body is past that limit is answered instead of 413, when its route
        // would refuse it anyway: a link that expired is told so, not that its audio is large.
        std::function<std::optional<HttpAnswer>(const QByteArray& head)> refusal;
    };
    enum class Phase {
        head,      // the head is not complete
        body,      // the head is, the declared body is not
        answering, // the request is with its route
        sending,   // the answer is being written
        done,      // written (at most a short drain of the peer's unread bytes is left) or closed
    };
    // Takes `fd` (an accepted, connected, non-blocking socket) and closes it when done. The
    // object itself is its owner's to delete once `finished` came, from the event loop.
    HttpConnection(int fd, Deps deps, Serve serve, QObject* parent = nullptr);
    ~HttpConnection() override;
    // Begins reading; the caller connects `finished` first, which may come within this call.
    void start();
    Phase phase() const;
    // Closes without an answer, to make room for a newer connection.
    void drop() { close(); }
    // Reads what has come in meanwhile: a request sent just after its connection may be in by
    // now, though its notice has not been handled yet.
    void catchUp() { readable(); }
    // What the peer has sent of its request so far, and how long it has had.
    qint64 received() const { return received_; }
    qint64 ageMs() const { return born_.elapsed(); }

signals:
    // The whole answer is written; the connection holds no request any more.
    void answered();
    // Closed: nothing of the connection's runs any more, and the owner may delete it.
    void finished();

private:
    void readable();
    // Reads on the socket's notice from now on (made when first needed).
    void watch();
    void writable();
    void handled(HttpReader::State state);
    void send(const HttpAnswer& answer);
    // The answer is being written: part of it is not out yet.
    bool sending() const { return outAt_ < outHead_.size() + outBody_.size(); }
    void arm(qint64 ms);
    void close();

    int fd_;
    Deps deps_;
    Serve serve_;
    HttpReader reader_;
    QSocketNotifier* readNote_ = nullptr;
    QSocketNotifier* writeNote_ = nullptr;
    // The answer's head and body, written from outAt_ on as one run of bytes: the body is sent
    // as it came, never copied behind the head.
    QByteArray outHead_, outBody_;
    qsizetype outAt_ = 0;
    bool answering_ = false;
    bool sent_ = false;
    bool ended_ = false; // the peer has finished sending
    foundation::TaskId deadline_ = 0;
    qint64 received_ = 0;
    QElapsedTimer born_;
};
