#pragma once
// Whether the requests counted from this computer's transcripts agree with /usage's own counts
// ("Last 24h · 1,234 requests" among the notes of its limits reading), as one verdict for the
// token section's header: its words, symbol, explanation and tone.
#include "base/usage/usage_report.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

struct RequestTieOut {
    enum class Tone { secondary, warning };

    QString label;
    QString icon; // a symbol name: questionmark.circle, checkmark.seal, clock, exclamationmark.triangle
    QString help;
    Tone tone = Tone::secondary;

    bool operator==(const RequestTieOut&) const = default;

    // /usage's count for a span ("24h", "7d"): the first note beginning "Last <span> ·" decides.
    static std::optional<qint64> usageRequests(const std::optional<QStringList>& notes, const QString& span);
    static RequestTieOut of(const UsageReport& report, const QLocale& locale = QLocale());
};
