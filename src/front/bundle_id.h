#pragma once
// The name of the app's socket, as the app gives it: the identifier its bundle's Info.json
// carries (<bundle>/bin/<app>, <bundle>/Resources/Info.json), else the executable's name.
#include <optional>
#include <string>

namespace front {

// For the app at `appPath` (links resolved); none when its Info.json is one this reader cannot be
// sure to read as the app does (then the app is left to judge).
std::optional<std::string> instanceId(const std::string& appPath);

// The top-level string under `key` of a JSON text: the outer none when the text is not a JSON
// object this reader is sure of, the inner none when the key is absent or not a string.
std::optional<std::optional<std::string>> topLevelString(const std::string& json, const std::string& key);

} // namespace front
