#pragma once
// The Dock pane's one derived control: "Search, New, Window" is not stored under a key of its
// own but read from the sessions switch and the overlay's row side, and written back to both.
#include <QList>
#include <QString>

class Features;
class Overlay;

namespace DockPane {

enum class SessionRow { above, below, hidden };
struct SessionRowOption {
    SessionRow value;
    QString id; // "above", "below", "hidden"
    QString label;
};
const QList<SessionRowOption>& sessionRowOptions();

// Hidden while the sessions feature is off, else the side the overlay keeps.
SessionRow sessionRow(bool sessionsOn, bool rowAbove);
// Stores the sessions switch (on unless hidden; one change notification), then, unless
// hidden, the side; hidden leaves the side as it was.
void chooseSessionRow(SessionRow row, Features& features, Overlay& overlay);

inline const QString appearanceFooter = QStringLiteral(
    "Glass is the dock's frosted panel, as the dock has always been. Raised tiles sit up off the panel; Flat is the "
    "old look; Tinted washes each tile in its icon's colour.");
QString windowsFooter(const QString& appName);
inline const QString pinLabel = QStringLiteral("Pin the dock to Claude's window (it rides along the window's edge)");
inline const QString commandsLabel = QStringLiteral("Claude Commands: every menu command in Claude, one click each");
inline const QString historyLabel = QStringLiteral("Claude History: your sessions, prompts, tokens and pictures");
inline const QString usageLabel = QStringLiteral("Usage meter: your plan's limits, read every 15 minutes");

} // namespace DockPane
