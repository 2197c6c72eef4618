/*
 * Turns the table of paired phones into JSON and back, and edits it in memory. keepOnePerPhone()
 * and forgetDevice() change only the map they are given; the change reaches the disk when the
 * caller passes that map to save().
 */
#include "base/phone/broker_peer.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"

#include <QDir>

namespace BrokerPeers {

std::optional<BrokerPeerMap> fromJson(const QByteArray& bytes)
{
    const auto parsed = foundation::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    BrokerPeerMap peers;
    for (auto it = parsed->constBegin(); it != parsed->constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        foundation::JsonReader r(it.value().toObject());
        BrokerPeer peer;
        peer.key = r.string(QStringLiteral("key"));
        peer.device_id = r.optionalString(QStringLiteral("device_id"));
        // One check covers both members. A bad entry also gives up the phones read before it, so
        // the caller never gets part of a table.
        if (!r.ok())
            return std::nullopt;
        peers.insert(it.key(), peer);
    }
    return peers;
}

QByteArray toJson(const BrokerPeerMap& peers)
{
    QJsonObject o;
    for (auto it = peers.constBegin(); it != peers.constEnd(); ++it) {
        QJsonObject entry{{QStringLiteral("key"), it->key}};
        // Left out rather than written empty, so an absent id reads back as absent.
        if (it->device_id)
            entry.insert(QStringLiteral("device_id"), *it->device_id);
        o.insert(it.key(), entry);
    }
    return foundation::compactJson(o);
}

BrokerPeerMap load(const QString& dir)
{
    const auto bytes = foundation::readFile(QDir(dir).filePath(fileName()));
    if (!bytes)
        return {};
    return fromJson(*bytes).value_or(BrokerPeerMap{});
}

bool save(const QString& dir, const BrokerPeerMap& peers)
{
    foundation::makePrivateFolders(dir);
    return foundation::writeFileAtomically(QDir(dir).filePath(fileName()), toJson(peers), true);
}

void keepOnePerPhone(BrokerPeerMap& peers, const QString& identity, const QString& deviceId)
{
    for (auto it = peers.begin(); it != peers.end();) {
        // With A and B both under d1, C without an id, and B as the identity, only A goes. An
        // absent id equals no string, not even an empty one.
        if (it.key() != identity && it->device_id == deviceId)
            it = peers.erase(it);
        else
            ++it;
    }
}

int forgetDevice(BrokerPeerMap& peers, const QString& deviceId)
{
    int gone = 0;
    for (auto it = peers.begin(); it != peers.end();) {
        if (it->device_id == deviceId) {
            // erase() gives the entry after the removed one, so only the other branch steps
            // forward.
            it = peers.erase(it);
            ++gone;
        } else {
            ++it;
        }
    }
    return gone;
}

} // namespace BrokerPeers
