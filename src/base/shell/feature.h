#pragma once
// The seventeen switchable features, in their fixed order.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

enum class Feature : uint8_t {
    capture,
    lenses,
    commands,
    usage,
    history,
    sessions,
    pin,
    makeRoom,
    guide,
    voice,
    chat,
    missions,
    telegram,
    phone,
    location,
    webStatus,
    board,
};

namespace FeatureInfo {
inline constexpr int count = 17;
}

// Feature.allCases in order.
const std::array<Feature, FeatureInfo::count>& allFeatures();
// The id, which is also the raw value: the case name as written.
QString featureId(Feature f);
std::optional<Feature> featureFromRawValue(const QString& raw);
// The settings key of the user's switch: "feature." + id, except missions ("labs.topics").
QString featureKey(Feature f);
// The label shown in the features pane; three of them name the persona, read at each call.
QString featureLabel(Feature f);
// Whether the switch is on when the user never set it, in the given edition.
bool featureDefaultOn(Feature f, bool publicEdition);
// Whether lite mode admits the feature (the first eight).
bool featureWendle(Feature f);
