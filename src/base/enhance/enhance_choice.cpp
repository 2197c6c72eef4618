#include "base/enhance/enhance_choice.h"

#include "base/enhance/enhance_models.h"

std::optional<EnhanceChoice> EnhanceChoice::fallback() const
{
    const QString lookup = key.isEmpty() ? arg : key;
    const auto it = Enhance::fallbacks().constFind(lookup);
    if (it == Enhance::fallbacks().constEnd())
        return std::nullopt;
    EnhanceChoice fb = *it;
    // A developer's stand-in for the fallback's model, so the second step can be made to fail too.
    if (qEnvironmentVariableIsSet("ZEPHLE_FAKE_FALLBACK"))
        fb.arg = qEnvironmentVariable("ZEPHLE_FAKE_FALLBACK");
    return fb;
}
