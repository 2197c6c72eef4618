/*
 * Maps one three-way choice onto two settings and back: the sessions switch and the overlay's row
 * side. sessionRow() derives the choice from the pair, and chooseSessionRow() writes it to them.
 */
#include "base/settings/dock_pane.h"

#include "base/dock/overlay.h"
#include "base/shell/features.h"

namespace DockPane {

const QList<SessionRowOption>& sessionRowOptions()
{
    static const QList<SessionRowOption> o{
        {SessionRow::above, QStringLiteral("above"), QStringLiteral("Above Highlight")},
        {SessionRow::below, QStringLiteral("below"), QStringLiteral("Below Highlight")},
        {SessionRow::hidden, QStringLiteral("hidden"), QStringLiteral("Hidden")},
    };
    return o;
}

SessionRow sessionRow(bool sessionsOn, bool rowAbove)
{
    // The switch outranks the side: sessions off with the row above still gives hidden.
    if (!sessionsOn)
        return SessionRow::hidden;
    return rowAbove ? SessionRow::above : SessionRow::below;
}

void chooseSessionRow(SessionRow row, Features& features, Overlay& overlay)
{
    features.setSwitch(Feature::sessions, row != SessionRow::hidden);
    // For hidden the comparison would store false and lose an "above" side. Skipping it means that
    // above, then hidden, then sessions switched on again gives above.
    if (row != SessionRow::hidden)
        overlay.setRowAbove(row == SessionRow::above);
}

QString windowsFooter(const QString& appName)
{
    return QStringLiteral("History (⌘Y) and Usage open from the ") + appName
           + QStringLiteral(" menu of the agents window, and from the tray icon's menu where the desktop has a tray. "
                            "The usage meter checks your plan's limits in the background every 15 minutes; Usage "
                            "opens either way.");
}

} // namespace DockPane
