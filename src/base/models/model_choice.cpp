#include "base/models/model_choice.h"

#include "base/models/model_catalogue.h"

std::optional<ModelChoice> ModelChoice::fallback() const
{
    const QString lookup = key.isEmpty() ? arg : key;
    const auto it = ModelCatalogue::fallbacks().constFind(lookup);
    if (it == ModelCatalogue::fallbacks().constEnd())
        return std::nullopt;
    ModelChoice fb = *it;
    // A developer's stand-in for the fallback's model, so the second step can be made to fail too.
    if (qEnvironmentVariableIsSet("ZEPHLE_FAKE_FALLBACK"))
        fb.arg = qEnvironmentVariable("ZEPHLE_FAKE_FALLBACK");
    return fb;
}
