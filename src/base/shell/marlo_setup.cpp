/*
 * Holds one process-wide callback in a function-local static, built on first use, so install() and
 * offer() find it ready even during start-up.
 */
#include "base/shell/marlo_setup.h"

namespace MarloSetup {

namespace {
std::function<void()>& installedOffer()
{
    static std::function<void()> fn;
    return fn;
}
} // namespace

void offer()
{
    if (const auto& fn = installedOffer())
        fn();
}

void install(std::function<void()> offer) { installedOffer() = std::move(offer); }

bool installed() { return bool(installedOffer()); }

} // namespace MarloSetup
