#pragma once
// The one-time offer of the assistant persona's setup window. The window and the offer's rule
// (the Telegram feature allowed, no bot yet, never offered before) belong to the Telegram
// bridge and its setup wizard; they install the offer here when they arrive. Until then an
// offer does nothing. Main thread.
#include <functional>

namespace MarloSetup {

void offer();
// Replaces the offer; empty takes it away again.
void install(std::function<void()> offer);
bool installed();

} // namespace MarloSetup
