#pragma once
// The chunks of messages whose final frame has not come yet, keyed by sender and message id.
// A message completes when its final frame comes and the chunks are exactly 0 … its seq;
// otherwise its chunks are dropped. What the relay may make us hold is bounded: the frames come
// from whoever reaches the relay, so a chunk number is never used to size anything, a message
// with too many chunks or bytes is dropped, and past the caps on held messages and bytes the
// oldest incomplete message makes room.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class RelayReassembly {
public:
    struct Limits {
        int messages = 64;                // incomplete messages held at once
        qint64 bytes = 64ll << 20;        // their chunks together
        qint64 messageBytes = 32ll << 20; // one message's envelope
        qint64 chunks = 256;              // one message's chunk numbers: 0 … chunks - 1
    };
    RelayReassembly() = default;
    explicit RelayReassembly(Limits limits) : limits_(limits) {}

    // Takes one frame's chunk; gives the whole envelope when this frame completes its message.
    std::optional<QByteArray> feed(const QString& key, qint64 seq, bool last, const QByteArray& chunk);
    void clear();

    int messages() const { return static_cast<int>(parts_.size()); }
    qint64 bytes() const { return bytes_; }
    bool holds(const QString& key) const { return parts_.contains(key); }

private:
    struct Entry {
        QMap<qint64, QByteArray> chunks;
        qint64 bytes = 0;
    };
    void drop(const QString& key);

    Limits limits_;
    QHash<QString, Entry> parts_;
    QList<QString> order_; // oldest first
    qint64 bytes_ = 0;
};
