/*
 * Holds the fixed lists of periods and picks the words for a period by its tag. Labels are only
 * shown, but the tags are compared as text here and in UsageReport::enginePeriod, so a tag has to
 * change in all these places together.
 */
#include "base/usage/usage_periods.h"

namespace UsagePeriods {

const QList<Period>& tokens()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const QList<Period> periods{{QStringLiteral("today"), QStringLiteral("Today")},
                                       {QStringLiteral("7"), QStringLiteral("7 days")},
                                       {QStringLiteral("30"), QStringLiteral("30 days")},
                                       {QStringLiteral("year"), QStringLiteral("This year")},
                                       {QStringLiteral("all"), QStringLiteral("All time")}};
    return periods;
}

const QList<Period>& activity()
{
    static const QList<Period> periods{{QStringLiteral("all"), QStringLiteral("All")},
                                       {QStringLiteral("30"), QStringLiteral("30 days")},
                                       {QStringLiteral("7"), QStringLiteral("7 days")}};
    return periods;
}

// Has to name the same tags that UsageReport::enginePeriod lets through; for the others the engine
// is asked for "7", whose tokens are not those of the chosen period.
bool counted(const QString& period) { return period == QLatin1String("today") || period == QLatin1String("7"); }

Note note(const QString& period)
{
    const QString checked
        = QStringLiteral(" /usage prints no token count, so these tokens aren't verified. Its request counts are "
                         "checked beside this.");
    if (period == QLatin1String("today"))
        return {QStringLiteral("From transcripts"),
                QStringLiteral("Counted from Claude Code's transcripts on this Mac, since midnight.") + checked,
                QStringLiteral("doc.text.magnifyingglass")};
    if (period == QLatin1String("7"))
        return {QStringLiteral("From transcripts"),
                QStringLiteral("Counted from Claude Code's transcripts on this Mac, last 7 days.") + checked,
                QStringLiteral("doc.text.magnifyingglass")};
    // Reached by any other tag, an unknown one included.
    return {QStringLiteral("Not counted"),
            QStringLiteral("Tokens are shown for today and 7 days only, the periods /usage can check. Past that "
                           "they'd be worked out from transcript files, which can be deleted or edited. The history "
                           "above is /usage's own numbers."),
            QStringLiteral("info.circle")};
}

QString tokensTitle(const UsageReport& report)
{
    // Goes by the report's period, not the picker's: with "30" chosen, a report of "7" is titled
    // "Tokens, 7 days".
    for (const Period& p : tokens())
        if (report.period && *report.period == p.tag)
            return QStringLiteral("Tokens, ") + p.label.toLower();
    return QStringLiteral("Tokens, last %1 days").arg(report.days);
}

} // namespace UsagePeriods
