#pragma once
// The paste route's place in the other features' seams: what they call to hand a text to it.
struct ReportOutlets;
class Paster;

namespace BridgeOutlets {
// The report card's "Paste into Claude".
void install(ReportOutlets& outlets, Paster& paster);
} // namespace BridgeOutlets
