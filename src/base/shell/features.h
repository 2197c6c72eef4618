#pragma once
// The feature gate. A feature is on when the edition allows it, this build does not withhold
// it, the organisation policy does not disable it, lite mode admits it, and the user's switch
// (or its default) is on. Nothing is cached except what is fixed for the process, so a change
// shows on the next call; the gate is asked on every key press, so a call is a few lookups.
#include "base/shell/feature_set.h"
#include "base/shell/flavor.h"

#include <QObject>
#include <array>
#include <functional>

namespace platform {
class Defaults;
class Workspace;
} // namespace platform
struct Policy;

class Features : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
    Q_PROPERTY(bool wendlePreview READ wendlePreview WRITE setWendlePreview NOTIFY wendlePreviewChanged)
public:
    // The notification posted on every switch or lite-mode change.
    static inline const QString changedNote = QStringLiteral("zephle.features.changed");

    struct Deps {
        Flavor flavor;
        const Policy* policy;
        platform::Defaults* defaults;
        const platform::Workspace* workspace;
    };
    explicit Features(Deps deps, QObject* parent = nullptr);

    // The process's gate, made on first use by the app's wiring (over the edition, the policy, the
    // standard defaults and the workspace). A test makes its own.
    static Features& shared();
    static bool on(Feature f) { return shared().isOn(f); }
    static bool allowed(Feature f) { return shared().isAllowed(f); }
    // Whether this build holds the feature back in every edition, whatever the settings say.
    static bool withheldEverywhere(Feature f);

    bool isAllowed(Feature f) const;
    bool isOn(Feature f) const;

    int version() const { return version_; }
    bool wendlePreview() const { return wendlePreview_; }
    void setWendlePreview(bool on);

    // Stores the user's switch, bumps the version and posts the change notification; the
    // settings switches and the flows that turn a feature on (pairing, bot setup) use it.
    void setSwitch(Feature f, bool on);

    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    Binding binding(Feature f);

signals:
    void versionChanged(int version);
    void wendlePreviewChanged(bool on);

private:
    void bump();
    Deps deps_;
    FeatureSet policyOff_;
    int version_ = 0;
    bool wendlePreview_ = false;
};
