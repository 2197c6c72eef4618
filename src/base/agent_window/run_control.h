#pragma once
// The header's play/stop capsule as state: which button is enabled, their tooltips and whether
// the capsule wears the working border. It only reflects what its caller passes.
#include <QString>

namespace RunControlModel {

inline const QString pausedTip = QStringLiteral("Paused. Turn it on in its settings (click the status line) to run it");

struct Look {
    bool runEnabled = false;
    QString runTip;
    bool stopEnabled = false;
    QString stopTip;
    bool border = false; // Palette::working at 70 % while a run is in progress
    bool operator==(const Look&) const = default;
};

Look look(bool running, bool canRun, bool watch);

} // namespace RunControlModel
