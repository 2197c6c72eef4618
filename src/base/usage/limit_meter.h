#pragma once
// One limit window as its meter shows it: how full the bar is (capped at full, the percentage
// uncapped), its tint (red from 80, orange from 50, the accent below), and the words around the
// meters: the trust badge, the caption with the reading's age, and /usage's notes as headings
// and indented sub-items.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace LimitMeter {

enum class Tone { accent, orange, red };

Tone tone(qint64 pct);
// The bar's fill from 0 to 1.
double fill(qint64 pct);
QString percent(qint64 pct);

struct NoteLine {
    QString text;
    bool sub = false; // began with two spaces: drawn indented under the line before
    bool operator==(const NoteLine&) const = default;
};
QList<NoteLine> notes(const QStringList& lines);

struct Badge {
    QString label, symbol, help;
};
Badge verified(const QString& appName);
// "From Claude Code's /usage, 5 minutes ago. The same limits ..."
QString caption(double at, const QDateTime& now, const QString& appName);

} // namespace LimitMeter
