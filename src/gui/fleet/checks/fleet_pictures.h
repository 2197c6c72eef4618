#pragma once
// "--fleet-shots <folder>": the fleet chart drawn once in each of its six layouts, 960 × 620
// points at two pixels per point, written as fleet-<layout>.png into a folder that must exist.
// It turns the missions feature on and leaves the last layout stored, as drawing it in the
// agents window would.
#include <QString>
#include <functional>

namespace FleetPictures {

// `say` hears "wrote fleet-<layout>.png" after each picture written; a picture that could not
// be drawn or written is passed over in silence.
void write(const QString& folder, const std::function<void(const QString&)>& say);

} // namespace FleetPictures
