/*
 * Builds a fixed Maker for tests by passing in-memory JSON through Bundle::fromInfo and then
 * Maker::from, with no Info.json read from disk here.
 */
#pragma once
// A maker's endpoints as a build writes them into the bundle's Info.json.
#include "base/shell/maker.h"
#include "platform/bundle.h"

#include <QJsonArray>
#include <QJsonObject>

namespace support {

inline Maker testMaker()
{
    // The profiles sit in an array, which keeps Mastodon before LinkedIn; a JSON object would not
    // keep insertion order.
    return Maker::from(platform::Bundle::fromInfo(QJsonObject{
        {"ZephleMaker",
         QJsonObject{
             {"feedback", "feedback@maker.test"},
             {"teamFeedback", "team@maker.test"},
             {"feedbackPage", "https://maker.test/feedback/?from=app"},
             {"website", "https://www.maker.test/"},
             {"profiles",
              QJsonArray{QJsonObject{{"network", "Mastodon"}, {"address", "https://social.maker.test/@bram"}},
                         QJsonObject{{"network", "LinkedIn"}, {"address", "https://www.linkedin.test/in/bram"}}}}}}}));
}

} // namespace support
