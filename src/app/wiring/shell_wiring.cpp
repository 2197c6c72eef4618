#include "app/wiring/shell_wiring.h"

#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/location.h"
#include "base/shell/private_home.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/zephle.h"
#include <QThreadPool>

namespace wiring {

void shellStart(StartupServices& s)
{
    s.moveHome = [] {
        Zephle::moveHome();
        // After the move: what it copied in keeps the old home's modes.
        Zephle::makeHomePrivate();
        QThreadPool::globalInstance()->start([] { Zephle::sweepInterruptedWrites(); });
    };
    s.migrateSettings = [] {
        Flavor::migrateSettings();
        // The gate's first use logs the policy line, on every start, once settings are in place.
        Features::shared();
    };
    // The location feature is withheld in every edition, so this one never writes its file;
    // it still publishes the platform's authorisation for the settings.
    s.location = [] { Location::shared(); };
}

} // namespace wiring
