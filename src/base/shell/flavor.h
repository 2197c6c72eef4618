#pragma once
// The edition this process runs as: hobbet (full), lumora (team) or mossby (public).
#include "base/shell/feature_set.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
struct Bundle;
class Defaults;
class Workspace;
} // namespace platform

class Flavor {
public:
    enum Value : uint8_t { hobbet, lumora, mossby };
    Value value = hobbet;

    constexpr Flavor() = default;
    constexpr Flavor(Value v) : value(v) {}
    constexpr bool operator==(const Flavor&) const = default;
    constexpr bool operator==(Value v) const { return value == v; }

    QString rawValue() const;
    // The raw value with its first character upper-cased: Hobbet, Lumora, Mossby.
    QString name() const;
    static std::optional<Flavor> fromRawValue(const QString& raw);

    // The running edition, worked out once.
    static Flavor current();
    // The rule behind it: the bundle's "CorvaneApp" when it is a string (any other text gives
    // hobbet and the environment is not read), else ZEPHLE_FLAVOR, else hobbet.
    static Flavor resolve(const platform::Bundle& bundle, const QProcessEnvironment& env);

    static FeatureSet mossbyFeatures();
    static FeatureSet lumoraFeatures();
    static FeatureSet mossbyTakes();

    // Whether the public edition's application runs on this machine, asked afresh each time.
    static bool mossbyRunning();
    static bool mossbyRunning(const platform::Workspace& workspace);

    // The builds of the running edition's line: bundle identifier to label.
    static QMap<QString, QString> builds();
    static QMap<QString, QString> builds(Flavor edition);

    // The one-time copy of preferences from earlier builds' domains.
    static void migrateSettings();
    struct Migration {
        bool ran = false;
        int copied = 0;
        QStringList sources;
    };
    static Migration migrateSettings(Flavor edition, const std::optional<QString>& bundleId,
                                     platform::Defaults& standard,
                                     const std::function<platform::Defaults&(const QString&)>& domain);
};
