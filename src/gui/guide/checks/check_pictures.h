#pragma once
// What the guide's check modes draw with, in this application: the bubble pictures, the ring
// colours from the settings, PNG files, and the desktop, the engine and the agent store.
#include "base/guide/checks/guide_check.h"
#include "base/guide/checks/site_shot.h"

namespace CheckPictures {

using Wait = std::function<void(int ms)>;

Guide::GuideCheck::Deps guideCheck(Guide::GuideCheck::Print print, Wait wait);
Guide::SiteShot::Deps siteShot(Guide::SiteShot::Print print, Wait wait);

} // namespace CheckPictures
