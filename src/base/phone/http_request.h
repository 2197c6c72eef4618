#pragma once
// One request to the local server, as its route handlers see it, and the reading of it from a
// connection's bytes. The server is reached by the phone over the overlay network and by
// pages on this machine, so a read is bounded everywhere: the head, the body and the time.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

struct HttpRequest {
    // The request line's first word exactly as sent; empty when there is none.
    QString method;
    // The target's path, percent-decoded, without its query; the raw target when it does not
    // read as a URL reference.
    QString path;
    // The target's query items split at "&" and the first "=", decoded ("+" stays "+"); for a
    // repeated name the first one wins; an item without "=" has the empty value.
    QMap<QString, QString> query;
    QByteArray body;
    // The token of the first Authorization line when its scheme is Bearer (any case).
    std::optional<QString> bearer;
    // The first Host line's name, lower-cased, its port left off; none without a Host line.
    std::optional<QString> host;

    // A request from its head (the bytes before the blank line) and its body. A head that is
    // not UTF-8 reads as empty.
    static HttpRequest parse(const QByteArray& head, QByteArray body);
    // The length a head declares in its first Content-Length line; 0 when missing or unreadable.
    static qint64 declaredLength(const QByteArray& head);
};

// The bytes of one connection gathered into a request.
class HttpReader {
public:
    static constexpr qint64 headLimit = 65'536;
    // The largest body most routes take: a few KiB of JSON.
    static constexpr qint64 smallBody = 8 << 10;
    // The largest body the request of this head may send, asked once the head is in.
    using BodyLimit = std::function<qint64(const QByteArray& head)>;
    enum class State {
        reading,  // wants more bytes
        complete, // head() and body() hold the request
        dropped,  // no request will come of it: close without an answer
        tooLarge, // the declared body is past the route's limit: answer 413 without reading it
    };
    // Without a limit, a body of `smallBody` at most.
    explicit HttpReader(BodyLimit limit = {});
    // `bytes` arrived; `ended` when the peer finished sending (or failed).
    State feed(const QByteArray& bytes, bool ended);
    State state() const { return state_; }
    bool headDone() const { return headDone_; }
    // The body length the head declared; 0 before the head is in.
    qint64 declared() const { return declared_; }
    const QByteArray& head() const { return head_; }
    const QByteArray& body() const { return body_; }

private:
    BodyLimit limit_;
    QByteArray buffer_;
    QByteArray head_, body_;
    qint64 declared_ = 0;
    bool headDone_ = false;
    State state_ = State::reading;
};

struct HttpAnswer {
    int status = 200;
    QString contentType;
    QByteArray body;
    bool operator==(const HttpAnswer&) const = default;

    static HttpAnswer text(int status, const QByteArray& body) { return {status, QStringLiteral("text/plain"), body}; }
    static HttpAnswer notFound() { return text(404, "not found"); }
    // The phrase written after a status; "OK" for any the server does not name.
    static QByteArray reason(int status);
    // The head of the answer on the wire, up to its blank line; the body follows it, and the
    // connection closes.
    QByteArray head() const;
};
