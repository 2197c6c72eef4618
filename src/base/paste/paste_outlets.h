#pragma once
// The paste route's place in the other features' seams: what they call to hand a text to it.
#include <functional>

struct ReportOutlets;
class Paster;

namespace PasteOutlets {
// The report card's "Paste into Claude" and its words, over the route `paster` gives at each
// use (the app's is made at its first use).
void install(ReportOutlets& outlets, std::function<Paster&()> paster);
} // namespace PasteOutlets
