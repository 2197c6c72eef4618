#pragma once
// Where the relay is and how the phone reaches this machine through it. The address is
// ZEPHLE_PATHWICK when set and not empty (taken as it is), else the "pathwick.url" setting with
// its spaces and tabs at both ends removed (line breaks stay); empty means the relay is off.
#include "base/phone/broker_keys.h"

#include <QMap>
#include <QString>
#include <optional>

namespace BrokerRoute {

// The address from the environment's value and the stored setting, either possibly absent.
QString url(const std::optional<QString>& environment, const std::optional<QString>& stored);
// Without the spaces and tabs at both ends; other white space stays.
QString trimBlanks(const QString& s);
// The address of this process: its environment and its settings.
QString url();
// {"kind": "broker", "url", "mac_id", "mac_key"}; none without an address or without keys.
std::optional<QMap<QString, QString>> route(const QString& url, const std::optional<BrokerKeys>& keys);

} // namespace BrokerRoute
