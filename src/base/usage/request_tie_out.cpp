/*
 * Compares the report's own request counts with those written in the notes of its limits reading,
 * and words the result with a symbol, an explanation and a tone. Counts missing on either side end
 * the comparison early. Otherwise both spans are compared, and the larger difference decides
 * between a match, a small gap and a warning.
 */
#include "base/usage/request_tie_out.h"

#include "base/foundation/decimal.h"

#include <cstdlib>

namespace {

constexpr QChar tieOutDot = QChar(0x00B7);

// Spaces, tabs and the other space separators, not line breaks.
bool tieOutBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// QString::trimmed would strip line breaks too; this leaves them in place.
QString tieOutTrimmed(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && tieOutBlank(s.at(from)))
        ++from;
    while (to > from && tieOutBlank(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

} // namespace

// Reads a count out of a note line. For the span "24h", "Last 24h · 1,234 requests · more" splits
// into "Last 24h", "1,234 requests" and "more"; the second piece loses its ending and its comma
// and gives 1234.
std::optional<qint64> RequestTieOut::usageRequests(const std::optional<QStringList>& notes, const QString& span)
{
    if (!notes || notes->isEmpty())
        return std::nullopt;
    const QString prefix = QStringLiteral("Last ") + span + u' ' + tieOutDot;
    for (const QString& line : *notes) {
        // The first line with the prefix decides. If its second piece is not a request count, the
        // result is nothing, and later lines are not tried.
        if (!line.startsWith(prefix))
            continue;
        QStringList pieces;
        for (const QString& piece : line.split(tieOutDot, Qt::SkipEmptyParts))
            pieces.append(tieOutTrimmed(piece));
        const QString suffix = QStringLiteral(" requests");
        if (pieces.size() < 2 || !pieces.at(1).endsWith(suffix))
            return std::nullopt;
        QString number = pieces.at(1).chopped(suffix.size());
        number.remove(u',');
        if (number.isEmpty())
            return std::nullopt;
        return foundation::decimalInteger(number);
    }
    return std::nullopt;
}

RequestTieOut RequestTieOut::of(const UsageReport& report, const QLocale& locale)
{
    // Both counts are needed, and this return guards the two dereferences below.
    if (!report.requests24h || !report.requests7d)
        return {QStringLiteral("Requests not counted"), QStringLiteral("questionmark.circle"),
                QStringLiteral("The token scan gave no request counts."), Tone::secondary};
    const qint64 here24 = *report.requests24h, here7 = *report.requests7d;
    const QString counts
        = locale.toString(here24) + QStringLiteral(" in 24 h, ") + locale.toString(here7) + QStringLiteral(" in 7 d");
    const std::optional<QStringList> notes = report.limits ? report.limits->notes : std::nullopt;
    const auto there24 = report.limits ? usageRequests(notes, QStringLiteral("24h")) : std::nullopt;
    // Looked up only when the 24-hour count was found, since one missing count is enough to give
    // up the check.
    const auto there7 = there24 ? usageRequests(notes, QStringLiteral("7d")) : std::nullopt;
    if (!report.limits || !there24 || !there7)
        return {QStringLiteral("Requests: ") + counts + QStringLiteral(". Not checked against /usage"),
                QStringLiteral("questionmark.circle"),
                QStringLiteral("The last limits reading came without /usage's own request counts. Press Check now."),
                Tone::secondary};
    struct Row {
        const char* label;
        qint64 here, there;
    };
    QStringList detail;
    qint64 gap = 0;
    // Spans that agree are left out of the detail. With 10 here and 12 there in 24 h, and 50
    // against 51 in 7 d, both are listed and the gap is 2, the larger difference and not the sum.
    for (const Row& row : {Row{"24 h", here24, *there24}, Row{"7 d", here7, *there7}}) {
        if (row.here == row.there)
            continue;
        detail.append(locale.toString(row.here) + QStringLiteral(" here, ") + locale.toString(row.there)
                      + QStringLiteral(" there in ") + QLatin1String(row.label));
        gap = std::max(gap, std::abs(row.here - row.there));
    }
    if (detail.isEmpty())
        return {QStringLiteral("Requests tie out with /usage: ") + counts, QStringLiteral("checkmark.seal"),
                QStringLiteral("Counted as of the /usage reading, and /usage counted the same."), Tone::secondary};
    // The case of no difference has returned above, so the gap is 1 or 2 here; from 3 on, the
    // warning below applies.
    if (gap < 3)
        return {QStringLiteral("Requests within %1 of /usage: ").arg(gap) + detail.join(QStringLiteral("; ")),
                QStringLiteral("clock"),
                QStringLiteral("Both count this Mac's transcripts as of the /usage reading, a second or two apart, so "
                               "a request finishing in between lands on one side only. Press Check now to read both "
                               "again."),
                Tone::secondary};
    return {QStringLiteral("Requests don't match /usage: ") + detail.join(QStringLiteral("; ")),
            QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("Both count this Mac's transcripts as of the /usage reading and should agree. More than a "
                           "request or two apart is a bug hunt, not a caption."),
            Tone::warning};
}
