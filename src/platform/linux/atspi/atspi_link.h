#pragma once
// Where other applications' elements live on the accessibility bus, and the calls made on them.
// An element is the application's process and its object: a numbered object path is its number
// plus one, any other path is kept in a table; a process finds its connection through the
// registry. Each call is a blocking D-Bus call on this thread's own connection, waiting at most
// the element's timeout, behind a gate: a stopped process answers "cannot complete" at once, and
// one that let a call time out does so for a short while, each said once in the log; our own
// process is not asked from the GUI thread, which would have to answer the very call it is
// blocked in. A bulk read sends the calls of many reads at once and waits for their answers
// together, since a toolkit answers a call far faster than a round trip through the bus takes.
#include "platform/ax.h"
#include "platform/linux/atspi/atspi_values.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace platform::lnx {

class AtspiBus;

class AtspiLink {
public:
    static constexpr quint64 backendId = 0xA7;
    // After a request timed out, the process's requests answer at once for this long.
    static constexpr int hungPauseMs = 3000;
    // Calls sent together by a bulk read, at most: each waits its timeout from when it is sent,
    // so the last of them must not wait behind too many others in a busy app.
    static constexpr int callsInFlight = 256;
    // Rounds of calls reads made together may take: a hit test goes down the tree and up
    // again, a call a step, before the rest are read one call at a time.
    static constexpr int togetherRounds = 64;
    // Hit tests sent together, at most: Chromium answers one in tens of milliseconds on a long
    // page, one after the other, so more would wait past their timeout behind each other.
    static constexpr int hitsInFlight = 32;
    // Never an error code of the platform's: a call in a bulk read not answered yet; a read
    // that met it is read again.
    static constexpr int unanswered = 1;

    struct Reply {
        int error = AxError::failure;
        QVariantList args;
    };
    // The answers of a bulk read's calls, and the calls its reads still wait for.
    struct Batch {
        struct Wanted {
            QString key;
            QDBusMessage message;
            qint64 pid = 0;
            double timeout = 0;
            int ms = 0;
        };
        const AtspiLink* owner = nullptr;
        QHash<QString, Reply> answered;
        QList<Wanted> wanted;
        QSet<QString> wantedKeys;
        bool missed = false;
    };

    explicit AtspiLink(std::shared_ptr<AtspiBus> bus);
    ~AtspiLink();
    AtspiLink(const AtspiLink&) = delete;
    AtspiLink& operator=(const AtspiLink&) = delete;

    // Where an element lives; none with the error when its process has no accessible
    // connection or the node is unknown.
    std::optional<AtspiRef> ref(const AxElement& e, int* error);
    AxElement elementOf(const AtspiRef& r, const AxElement& from);
    std::optional<QString> busOf(qint64 pid, int* error);
    std::optional<qint64> pidOf(const QString& bus, const AxElement& from);
    // The connection a process is known by, empty while none is.
    QString knownBus(qint64 pid);
    // This thread's connection; none, said once, when there is no bus.
    std::optional<QDBusConnection> connected();
    // What brings an application missing from the registry onto the bus (GTK 2 and Qt 5 join
    // it only when told so at their start, GTK 3 and 4 when the bus ran as they started and
    // their bridge was not switched off); none while it is there.
    std::optional<QString> absentWhy(qint64 pid);

    // One call on an element's object, bounded by its timeout.
    Reply call(const AxElement& on, const QString& interface, const QString& method, const QVariantList& args = {});
    Reply property(const AxElement& on, const QString& interface, const QString& name);
    // A gate before any call to the process: stopped, lately hung, or ourselves on the GUI thread.
    int refusal(qint64 pid);
    // Whether the process's toolkit marks its shown widgets visible but never showing (GTK 4).
    bool marksNoShowing(qint64 pid);
    // The toolkit the process's application named once it was read, kept until its connection
    // goes; none before.
    std::optional<QString> keptToolkit(qint64 pid);
    void keepToolkit(qint64 pid, const QString& name);

    // Reads made together: each is run with the answers so far, the calls they still need
    // are sent together, until each is whole; after `togetherRounds`, one call at a time.
    void together(const QList<std::function<void()>>& reads);
    // `readAll` run round after round with the batch's answers, the calls it noted sent
    // together between rounds, while it says it still waits; its last round (`last`, after
    // `rounds`) is made outside the batch, one call at a time.
    void inRounds(Batch& batch, int rounds, const std::function<bool(bool last)>& readAll);
    // A read inside a bulk read: the result, or none while one of its calls is unanswered.
    template <typename Read> auto batched(Batch& batch, Read&& read) -> std::optional<decltype(read())>
    {
        Batch* const held = std::exchange(batch_, &batch);
        batch.missed = false;
        auto r = read();
        batch_ = held;
        if (batch.missed)
            return std::nullopt;
        return r;
    }

private:
    struct Proc {
        QString bus;
        qint64 hungUntilMs = 0;
        qint64 stoppedCheckedMs = 0;
        bool stopped = false;
        bool toldHung = false;
        bool toldStopped = false;
        // Whether its toolkit leaves the showing state to its windows (GTK 4); unknown at first.
        std::optional<bool> marksNoShowing;
        std::optional<QString> toolkit;
    };

    std::optional<qint64> askPid(QDBusConnection& c, const QString& bus);
    quint64 nodeOf(const QString& path);
    QString pathOf(quint64 node);
    Reply answer(const QDBusMessage& reply, qint64 pid, double timeout);
    int busError(const QDBusMessage& reply, qint64 pid, double timeout);
    // Sends the calls the batch's reads wait for, together, and keeps their answers.
    void flush(Batch& batch);

    std::shared_ptr<AtspiBus> bus_;
    QMutex lock_;
    QHash<qint64, Proc> procs_;
    QHash<QString, qint64> pids_;
    qint64 scannedMs_ = -1;
    QHash<QString, quint64> interned_;
    QList<QString> internedPaths_;
    std::atomic_flag toldNoBus_;
    std::atomic_flag toldSelf_;
    // The bulk read this thread is in the middle of, if any.
    static thread_local Batch* batch_;
};

} // namespace platform::lnx
