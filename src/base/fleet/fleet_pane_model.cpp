/*
 * Composes the short texts around the fleet charts and finds the mission whose page is open.
 */
#include "base/fleet/fleet_pane_model.h"

namespace FleetPaneModel {

QString flight(const agentstore::InFlight& f)
{
    QString text = QStringLiteral("How's teamwork? ");
    // None up settles it: with 0 up and 2 watching the line still ends in "Nothing up".
    if (f.up == 0)
        return text + QStringLiteral("Nothing up");
    text += QString::number(f.up) + QStringLiteral(" up");
    if (f.watching >= 1)
        text += QStringLiteral(" \u00B7 ") + QString::number(f.watching) + QStringLiteral(" watching");
    return text;
}

std::optional<Agent> shown(const std::optional<QString>& page, const QList<Agent>& missions)
{
    if (!page)
        return std::nullopt;
    // Names must match exactly; the first match is returned as a copy.
    for (const Agent& a : missions)
        if (a.name == *page)
            return a;
    return std::nullopt;
}

QString relay(const QString& persona) { return persona + QStringLiteral(" \u00B7 chief of staff"); }

QString meetingItem(const QString& team) { return QStringLiteral("Team: ") + team + QChar(0x2026); }

} // namespace FleetPaneModel
