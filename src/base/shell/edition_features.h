#pragma once
// Whether an edition's own feature set holds a feature; the full edition has every feature.
// Only the edition counts here: no policy, lite mode or user switch.
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

bool editionOffers(Flavor edition, Feature f);
