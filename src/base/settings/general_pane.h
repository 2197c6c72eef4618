#pragma once
// What the General pane offers: its fixed option lists and texts.
#include "base/shell/flavor.h"

#include <QList>
#include <QString>

namespace GeneralPane {

struct Option {
    QString value; // as stored
    QString label;
    bool operator==(const Option&) const = default;
};
const QList<Option>& fuelUnits();
const QList<Option>& clockStyles();
// "<name>'s icon floats above your other apps. …", and what opens the dock with it off: the
// tray's icon, or on a desktop without a tray the Window menu's "Show the dock".
QString iconFooter(const QString& appName, bool trayThere = true);
inline const QString historyFooter = QStringLiteral(
    "Developer tools: copy a session's ID, show its transcript file, resume it in Terminal, or start a new session "
    "in its folder.");
// Whether the Agents section is shown: the edition has missions or chat.
bool showsAgents(Flavor edition);
// The index of `stored` among `options`, -1 when none matches (no option is then selected).
int indexOf(const QList<Option>& options, const QString& stored);

} // namespace GeneralPane
