#pragma once
// The paired phones as the relay client knows them: by relay identity, each with its X25519
// public key and, when known, the id of its devices.json entry. The table is broker-peers.json
// in the phone-link folder, written whole and private (0600 from the moment it exists); its
// identities are exactly those the relay is told to let through.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

struct BrokerPeer {
    QString key;
    std::optional<QString> device_id;
    bool operator==(const BrokerPeer&) const = default;
};

// Identity to peer.
using BrokerPeerMap = QMap<QString, BrokerPeer>;

namespace BrokerPeers {

inline QString fileName() { return QStringLiteral("broker-peers.json"); }
// The table from the file's bytes; none when any entry is not {"key": string, "device_id"?: string}.
std::optional<BrokerPeerMap> fromJson(const QByteArray& bytes);
QByteArray toJson(const BrokerPeerMap& peers);
// The file in `dir`; empty when it is missing or does not read.
BrokerPeerMap load(const QString& dir);
// Writes the file (and the folder) whole; false when it was not written.
bool save(const QString& dir, const BrokerPeerMap& peers);

// One identity per phone: drops the entries of `deviceId` under any other identity.
void keepOnePerPhone(BrokerPeerMap& peers, const QString& identity, const QString& deviceId);
// Drops every entry of `deviceId`; gives how many went. Entries without a device id stay.
int forgetDevice(BrokerPeerMap& peers, const QString& deviceId);

} // namespace BrokerPeers
