#pragma once
// The application's one local HTTP server, on port 8787 of the loopback address and, when this
// machine is on the overlay network, of that network's own interface. It serves the phone
// app's routes under "/pippet/", the phone call's talk routes under "/talk" (and the talk
// page's scripts under "/talk-lib/") and the read-only
// status page and "/status.json", and runs while the web status or the phone feature is on.
//
// Each connection carries one request, read within bounds: a head of 64 KiB within 5 s of the
// connection, a body no larger than its route takes (a few KiB, audio 4 MiB once the caller is
// known) within a time that grows with its length, and at most 1024 requests at once. A full
// server first reads what has come in (a whole request is answered and gives its place back),
// then closes the connections that have sent least for the time they have had; while every
// place is young or being answered, newcomers wait in the kernel's queue. So slow, silent or
// reconnecting clients cannot keep anyone out. Only requests naming this machine in their Host
// line are served: a page elsewhere that rebinds its own name to 127.0.0.1 reads nothing.
#include "base/phone/http_connection.h"
#include "base/phone/http_request.h"
#include "base/shell/feature.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class HttpListener;

class StatusServer : public QObject {
    Q_OBJECT
public:
    using Done = HttpConnection::Done;
    using Handler = std::function<void(const HttpRequest&, Done)>;
    static constexpr quint16 port = 8787;
    // An idle connection costs a descriptor and a few hundred bytes: enough places that a flood
    // of slow peers on loopback leaves room for the phone without anyone being closed.
    static constexpr int connectionLimit = 1024;

    struct Deps {
        std::function<bool(Feature)> featureOn;
        // The overlay network's interface address, when this machine has one.
        std::function<std::optional<QString>()> overlayAddress;
        // Asks for the names the overlay network gives this machine (its DNS name, short name
        // and addresses), accepted in a Host line beside localhost, 127.0.0.1 and the overlay
        // address: `tailscale serve` forwards with the phone's Host line unchanged. Asked at
        // start, when the network changes and, at most once a minute, when a Host is refused.
        std::function<void(std::function<void(QStringList)>)> overlayNames;
        Handler pippet;
        Handler talk;
        // The largest body each handler's route of a request (its head only) takes.
        std::function<qint64(const HttpRequest&)> pippetBody;
        std::function<qint64(const HttpRequest&)> talkBody;
        // The talk route's answer to a request it refuses from its head alone (a bad link).
        std::function<std::optional<HttpAnswer>(const HttpRequest&)> talkRefusal;
        // The talk page's scripts by name ("/talk-lib/<name>"), served while the phone is on.
        std::function<HttpAnswer(const QString& name)> talkLibrary;
        std::function<QByteArray()> page;
        std::function<QByteArray()> statusJson;
        std::function<void(const QString&)> log;
        foundation::Scheduler* scheduler = nullptr;
        quint16 port = StatusServer::port; // 0: any free port (tests)
        qint64 headMs = 5'000;
        qint64 idleMs = 10'000;
        int connectionLimit = StatusServer::connectionLimit;
        // A connection younger than this is never closed to make room: it has had no time to
        // show what it sends.
        qint64 graceMs = 500;
    };
    explicit StatusServer(Deps deps, QObject* parent = nullptr);
    ~StatusServer() override;

    // The application's server over the shared services; made on first use, it starts one turn
    // later when a feature that needs it is on and follows the switches from then on.
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static StatusServer& shared();

    // The base URLs the server was started on ("http://localhost:8787", ...); empty while stopped.
    QStringList addresses() const { return addresses_; }
    // The port each open listener is bound to, in the order of the hosts.
    QList<quint16> boundPorts() const;
    // Starts when web status or phone is on and stops otherwise.
    void follow();
    void start();
    void stop();
    bool running() const { return !listeners_.isEmpty(); }

    // The headless serve mode's listener on 127.0.0.1:`port`, held until the server goes: false
    // (and "can't listen on <port>" is the caller's to print) when it cannot listen.
    bool serveAlso(quint16 portNumber);

    // The headless serve mode of the self-tests: the shared server's routes on 127.0.0.1:`port`
    // as well, a new pairing code printed ("pair code: …", never logged), the talk links in the
    // log (PhoneTalk::logTestLinks) and, 3 s later, the pairing link when this machine has a
    // route ("pair link: …"). A port it cannot listen on
    // prints "can't listen on <port>" and starts nothing.
    static void testServe(quint16 port, const std::function<void(const QString&)>& print);

    // Routes one request to its answer (the whole router, for the connections and the tests).
    void route(const HttpRequest& request, Done done);
    // The largest body the route of a request (its head) takes; none past the small bound for
    // a request that will not be served.
    qint64 bodyLimit(const HttpRequest& head) const;
    // What a request whose body is too large is told when its route refuses it from its head.
    std::optional<HttpAnswer> refusal(const HttpRequest& head) const;
    // Asks the overlay network's names again (the network changed).
    void overlayChanged();
    // Whether a Host line's name is one of this machine's.
    bool hostAllowed(const std::optional<QString>& host) const;
    // Connections holding a request (not yet answered), for the tests of the cap.
    int connections() const { return int(open_.size()); }

signals:
    void addressesChanged();

private:
    HttpListener* listen(const QString& host, quint16 portNumber);
    // How many connections may be taken now, making room when the server is full.
    int room();
    void accepted(int fd);
    // Reads the connections taken a moment ago whose request had not come yet.
    void readFresh();
    void released(HttpConnection* c);
    // Deletes the connections that closed since the last turn of the event loop: one posted
    // call for a whole batch, where each connection's own deleteLater woke the loop once more.
    void reap();
    // Takes connections again from every listener's queue.
    void resumeListeners();

    Deps deps_;
    QList<HttpListener*> listeners_;
    QList<HttpListener*> extra_;
    QStringList addresses_;
    QList<HttpConnection*> open_;   // oldest first
    QList<HttpConnection*> closed_; // to delete at the next turn
    // The latest taken before their request came: read again before each newcomer.
    QList<QPointer<HttpConnection>> fresh_;
    QStringList overlayNames_;
    bool askingNames_ = false;
    foundation::TaskId recheck_ = 0; // a full server looks again once its young places have aged
    QElapsedTimer namesAsked_;
};
