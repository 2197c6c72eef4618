#pragma once
#include "base/shell/feature.h"

#include <cstdint>
#include <initializer_list>

// A set of features as a bit mask: membership tests on every key press stay cheap.
class FeatureSet {
public:
    constexpr FeatureSet() = default;
    constexpr FeatureSet(std::initializer_list<Feature> fs)
    {
        for (Feature f : fs)
            bits_ |= bit(f);
    }
    constexpr bool contains(Feature f) const { return bits_ & bit(f); }
    constexpr void insert(Feature f) { bits_ |= bit(f); }
    constexpr bool operator==(const FeatureSet&) const = default;
    constexpr uint32_t bits() const { return bits_; }

private:
    static constexpr uint32_t bit(Feature f) { return 1u << static_cast<uint8_t>(f); }
    uint32_t bits_ = 0;
};
