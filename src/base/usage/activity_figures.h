#pragma once
// The activity section's words for one report: the six figure tiles, the line that relates the
// sessions to Claude's card (with the limit checks), the token line, the saved-stats text and
// the tie-out badge. Emphasis is marked with "**" around the bold value, as the view draws it.
#include "base/usage/activity_report.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace ActivityFigures {

struct Tile {
    QString title, value, help;
};
QList<Tile> tiles(const ActivityReport& report, const QString& appName, const QLocale& locale = QLocale());
// Empty when there are no checks to tell.
QString checksLine(const ActivityReport& report, const QString& appName, const QLocale& locale = QLocale());
// Why Claude's card shows more tokens than this count; empty when the two agree.
QString tokenLine(const ActivityReport& report, const QString& appName);
// Only for the all-time report with saved statistics; else empty.
QString savedText(const ActivityReport& report);
// A report of a period with nothing in it: shown as an empty state, not as zeros.
bool empty(const ActivityReport& report);

} // namespace ActivityFigures
