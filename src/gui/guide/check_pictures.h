#pragma once
// What the guide's check modes draw with, in this application: the bubble pictures, the ring
// colours from the settings, PNG files, and the desktop, the engine and the agent store.
#include "base/guide/guide_check.h"
#include "base/guide/site_shot.h"

class GuideState;

namespace CheckPictures {

Guide::GuideCheck::Deps guideCheck(Guide::GuideCheck::Print print);
Guide::SiteShot::Deps siteShot(Guide::SiteShot::Print print);
// The two-look record check's bubble picture: dark, after 0.4 s of the main loop.
std::function<void(GuideState& state, const QString& path)> dnsSteps();

} // namespace CheckPictures
