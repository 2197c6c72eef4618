#pragma once
#include "base/look/look_settings.h"
// Fuel: what agent runs consume, in tokens and in dollars at API prices, shown in the one
// unit the user picked for the whole app ("fuel.unit": "api" for costs, anything else
// tokens).
#include <QString>

namespace platform {
class Defaults;
}

struct Fuel {
    double cost = 0; // US dollars at API prices
    qint64 tokens = 0;

    static inline const QString& unitKey = look_settings::fuelUnit.key;
    // The tooltip of every fuel text.
    static inline const QString help = QStringLiteral(
        "Fuel: tokens are every token the runs went through (input, cache and output), which is what your "
        "subscription spends. API value is what the same runs would cost on the paid API (claude's own figure); "
        "on a subscription you don't pay it. Pick one in Settings \u2192 Appearance.");
    // False exactly when "fuel.unit" is "api"; read afresh on every call.
    static bool inTokens();
    static bool inTokens(const platform::Defaults& defaults);
    // A compact token count: 999, 1.2k, 12k, 2.5M (always with a decimal point).
    static QString count(qint64 n);

    bool operator==(const Fuel&) const = default;
};
