/*
 * Decides at each call whether a feature may run and whether it is on. isAllowed() applies the
 * limits the user's switch can't lift, and isOn() adds the stored switch or the default. The
 * policy set and the lite-mode flag are read once in the constructor, while switches are read from
 * the defaults each time. Changes go through setSwitch() or setWendlePreview(), and both end in
 * bump(), which tells listeners to ask again.
 */
#include "base/shell/features.h"

#include "base/foundation/notifications.h"
#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "base/shell/policy.h"
#include "base/shell/shell_settings.h"
#include "platform/defaults.h"

namespace {
const std::array<QString, FeatureInfo::count>& keys()
{
    // Key strings are built once, since isOn() runs too often to join a prefix and an id each
    // time. Slots follow the enum's number.
    static const std::array<QString, FeatureInfo::count> k = [] {
        std::array<QString, FeatureInfo::count> a;
        for (Feature f : allFeatures())
            a[static_cast<int>(f)] = featureKey(f);
        return a;
    }();
    return k;
}

// Withheld by this build in every edition; guide too outside the public edition.
constexpr FeatureSet withheldSet{Feature::board, Feature::location};
} // namespace

bool Features::withheldEverywhere(Feature f) { return withheldSet.contains(f); }

Features::Features(Deps deps, QObject* parent) : QObject(parent), deps_(deps)
{
    // The policy is fixed for the process, so its ids are turned into a set once; ids that
    // name no feature have no effect.
    if (deps_.policy)
        for (const QString& id : deps_.policy->disabled)
            if (auto f = featureFromRawValue(id))
                policyOff_.insert(*f);
    if (deps_.defaults) {
        wendlePreview_ = shell_settings::wendlePreview.get(*deps_.defaults);
    }
}

Features& Features::shared()
{
    static Features* instance = wired::make<Features*>("Features");
    return *instance;
}

bool Features::isAllowed(Feature f) const
{
    switch (deps_.flavor.value) {
    case Flavor::hobbet:
        // The full edition gives up capture and lenses while the public application runs, and gets
        // them back at the next call after it quits. Without a workspace this check is skipped.
        if (Flavor::mossbyTakes().contains(f) && deps_.workspace && Flavor::mossbyRunning(*deps_.workspace))
            return false;
        break;
    case Flavor::lumora:
        if (!Flavor::lumoraFeatures().contains(f))
            return false;
        break;
    case Flavor::mossby:
        if (!Flavor::mossbyFeatures().contains(f))
            return false;
        break;
    }
    // Tested after the edition's own list, so a feature can be listed there and still be refused:
    // location is in the team edition's set but stops here.
    if (withheldSet.contains(f) || (f == Feature::guide && deps_.flavor != Flavor::mossby))
        return false;
    if (policyOff_.contains(f))
        return false;
    if (wendlePreview_ && !featureWendle(f))
        return false;
    return true;
}

bool Features::isOn(Feature f) const
{
    if (!isAllowed(f))
        return false;
    if (deps_.defaults) {
        // Only a stored Boolean is the user's answer; anything else falls back to the default.
        if (const auto on = Setting<bool>{keys()[static_cast<int>(f)]}.stored(*deps_.defaults))
            return *on;
    }
    return featureDefaultOn(f, deps_.flavor == Flavor::mossby);
}

void Features::bump()
{
    // The count rises before anyone is told, so a listener that reads version() already sees the
    // new number.
    ++version_;
    emit versionChanged(version_);
    foundation::Notifications::center().post(changedNote);
}

void Features::setWendlePreview(bool on)
{
    // Set before the store and the signals, so a listener that calls isAllowed() gets the answer
    // for the new mode.
    wendlePreview_ = on;
    if (deps_.defaults)
        shell_settings::wendlePreview.set(*deps_.defaults, on);
    emit wendlePreviewChanged(on);
    bump();
}

void Features::setSwitch(Feature f, bool on)
{
    // The switch is stored even if isAllowed() refuses the feature; it then counts once the
    // feature is allowed. Without defaults nothing is kept, but listeners are still told.
    if (deps_.defaults)
        deps_.defaults->set(keys()[static_cast<int>(f)], on);
    bump();
}

Features::Binding Features::binding(Feature f)
{
    // Both functions hold a bare pointer to this gate, so a binding must not outlive it.
    return {[this, f] { return isOn(f); }, [this, f](bool v) { setSwitch(f, v); }};
}
