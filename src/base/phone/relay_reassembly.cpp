/*
 * Puts messages together from chunks that may come in any order. Each unfinished message has a map
 * from number to chunk, and feed checks the limits as chunks come in. A single message leaves only
 * through drop, which keeps parts_, order_ and bytes_ in step.
 */
#include "base/phone/relay_reassembly.h"

void RelayReassembly::drop(const QString& key)
{
    auto it = parts_.find(key);
    if (it == parts_.end())
        return;
    bytes_ -= it->bytes;
    parts_.erase(it);
    order_.removeOne(key);
}

std::optional<QByteArray> RelayReassembly::feed(const QString& key, qint64 seq, bool last, const QByteArray& chunk)
{
    if (seq < 0 || seq >= limits_.chunks) {
        // No message of ours has such a chunk; a final one ends its message all the same.
        if (last)
            drop(key);
        return std::nullopt;
    }
    auto it = parts_.find(key);
    if (it == parts_.end()) {
        while (!order_.isEmpty() && parts_.size() >= limits_.messages)
            drop(order_.first());
        it = parts_.insert(key, Entry{});
        order_.append(key);
    }
    Entry& entry = *it;
    const auto old = entry.chunks.constFind(seq);
    // A repeated number replaces its chunk, so only the difference counts: 100 bytes over an
    // earlier 60 add 40.
    const qint64 growth = chunk.size() - (old == entry.chunks.constEnd() ? 0 : old->size());
    if (entry.bytes + growth > limits_.messageBytes) {
        drop(key);
        return std::nullopt;
    }
    entry.chunks.insert(seq, chunk);
    entry.bytes += growth;
    bytes_ += growth;
    // The message being fed is spared here; if it is the oldest left and the total is still too
    // high, it goes itself below.
    while (bytes_ > limits_.bytes && !order_.isEmpty() && order_.first() != key)
        drop(order_.first());
    if (bytes_ > limits_.bytes) {
        drop(key);
        return std::nullopt;
    }
    if (!last)
        return std::nullopt;

    // Copied out first, because drop erases the entry.
    const Entry done = parts_.value(key);
    drop(key);
    // Complete only when the numbers are exactly 0 … seq: none missing, none above.
    if (done.chunks.size() != seq + 1 || done.chunks.firstKey() != 0 || done.chunks.lastKey() != seq)
        return std::nullopt;
    // The map runs in ascending number, so the chunks join in order however they came.
    QByteArray envelope;
    envelope.reserve(done.bytes);
    for (const QByteArray& c : done.chunks)
        envelope.append(c);
    return envelope;
}

void RelayReassembly::clear()
{
    parts_.clear();
    order_.clear();
    bytes_ = 0;
}
