#pragma once
// The application's bundle: where the executable lives and the keys of its Info.json,
// the stand-in for a bundle's Info.plist. A bare build tree has no bundle: identifier
// and path are absent and callers take their "no identifier" branches.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace platform {

struct Bundle {
    std::optional<QString> path;          // the bundle folder (the one above bin/)
    std::optional<QString> identifier;    // "CFBundleIdentifier" when it is a string
    std::optional<QString> resourcesPath; // <bundle>/Resources
    QString executablePath;
    QJsonObject info; // Info.json as read, JSON types kept
    // The code-signing entitlements the running build carries; none where they cannot be read
    // at all, as on Linux, which signs nothing.
    std::optional<QJsonObject> entitlements;

    // The value of one key with its JSON type, none when the key is absent.
    std::optional<QJsonValue> value(const QString& key) const;
    // The value when it is a string, none when absent or of another type.
    std::optional<QString> string(const QString& key) const;

    // Finds the bundle of an executable: <bundle>/bin/<exe> with <bundle>/Resources/Info.json.
    static Bundle locate(const QString& executablePath);
    // The bundle at a bundle folder (another running app's, say): its Resources/Info.json; none
    // when the folder holds no readable one.
    static std::optional<Bundle> at(const QString& bundlePath);
    // Builds a bundle from given keys (tests, simulated desktops).
    static Bundle fromInfo(const QJsonObject& info, const QString& path = {});
};

} // namespace platform
