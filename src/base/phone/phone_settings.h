#pragma once
// The phone link's settings: the iCloud pairing record's switch and name, and where VoIP pushes
// go and whose account signs them.
#include "base/foundation/setting.h"

#include <QString>

namespace phone_settings {

// The relay's address as the user typed it; empty: the relay is off.
inline const Setting<QString> relayUrl{QStringLiteral("pathwick.url")};

// Unset, or stored as anything but a Boolean, the record is published.
inline const Setting<bool> icloudPair{QStringLiteral("icloudPair"), true};
// The record's one name for the life of the settings, made on first use.
inline const Setting<QString> icloudRecord{QStringLiteral("icloudPair.record")};
// The push service's address ("https://host[:port]", no path); empty for Apple's own endpoints,
// chosen by the phone's environment. ZEPHLE_APNS_URL, when set, wins.
inline const Setting<QString> pushHost{QStringLiteral("apns.host")};
// A PEM file of authorities trusted beside the system's for that address (a push relay signed by
// an authority of its own, or the tests'); empty: the system's alone.
inline const Setting<QString> pushAuthority{QStringLiteral("apns.authority")};
// The ten-character identifier of the developer account that owns the push key: the provider
// token's issuer.
inline const Setting<QString> pushTeam{QStringLiteral("apns.team")};

} // namespace phone_settings
