/*
 * Puts the numbers of one activity report into the words the view shows. The functions keep no
 * state and take what they need from the report, the app's name and the locale. The line functions
 * return an empty string when there is nothing to tell, so the caller can leave that line out.
 */
#include "base/usage/activity_figures.h"

#include "base/models/model_name.h"
#include "base/usage/activity_heatmap.h"
#include "base/usage/usage_numbers.h"

namespace ActivityFigures {

QList<Tile> tiles(const ActivityReport& r, const QString& appName, const QLocale& locale)
{
    // Stands in for a figure the report does not have. Presence is tested, not the value, so a
    // peak hour of 0 (midnight) is still shown as an hour.
    const QString dash = QStringLiteral("—");
    return {
        {QStringLiteral("Sessions"), locale.toString(r.sessions),
         QStringLiteral("Yours, not counting ") + appName + QStringLiteral("'s limit checks (see below)")},
        {QStringLiteral("Messages"), locale.toString(r.messages),
         QStringLiteral("Counted like Claude's card: every line in a transcript, yours and Claude's. One reply often "
                        "takes 2 or more lines.")},
        {QStringLiteral("Tokens"), UsageNumbers::compact(r.tokensOnce),
         QStringLiteral("Input plus output, each reply counted once. Claude's card counts ")
             + UsageNumbers::compact(r.tokensClaude) + QStringLiteral(": see below.")},
        {QStringLiteral("Active days"), QString::number(r.activeDays), QString()},
        {QStringLiteral("Peak hour"), r.peakHour ? ActivityHeatmap::hour(int(*r.peakHour), locale) : dash,
         QStringLiteral("The hour most sessions started")},
        {QStringLiteral("Favorite model"), r.favorite ? ModelName::pretty(*r.favorite) : dash,
         QStringLiteral("Most tokens, each reply counted once")},
    };
}

QString checksLine(const ActivityReport& r, const QString& appName, const QLocale& locale)
{
    if (!r.checks || *r.checks < 1)
        return QString();
    // The report's sessions leave the checks out, so the card's figure is the sum: with 40
    // sessions and 12 checks the text reads "**52** sessions: 40 yours + 12 of" the app's checks.
    // A missing count of check messages is written as 0.
    return QStringLiteral("Claude's card counts **") + locale.toString(r.sessions + *r.checks)
           + QStringLiteral("** sessions: ") + locale.toString(r.sessions) + QStringLiteral(" yours + ")
           + locale.toString(*r.checks) + QStringLiteral(" of ") + appName
           + QStringLiteral("'s own limit checks (0 tokens each, saved before Sep 27, when ") + appName
           + QStringLiteral(" stopped saving them). Messages leave out their ")
           + locale.toString(r.checkMessages.value_or(0)) + QStringLiteral(" lines.");
}

// The exact counts are compared, not their shortened texts, so even a small difference brings the
// line up.
QString tokenLine(const ActivityReport& r, const QString& appName)
{
    // Nothing to explain when Claude's card and this count agree.
    if (r.tokensClaude == r.tokensOnce)
        return QString();
    return QStringLiteral("Claude's card shows **") + UsageNumbers::compact(r.tokensClaude)
           + QStringLiteral("** tokens here. It adds a reply's tokens once for every line the reply is written on "
                            "(thinking, text and each tool use get their own line), so most replies count twice or "
                            "more. ")
           + appName + QStringLiteral(" counts each reply once, the way that ties out with /usage.");
}

QString savedText(const ActivityReport& r)
{
    // The saved statistics belong to the "all" period alone; for a shorter one the text stays
    // empty even when the report has a savedUntil.
    if (!r.savedUntil || r.period != QLatin1String("all"))
        return QString();
    return QStringLiteral("Up to ") + *r.savedUntil + QStringLiteral(": Claude Code's own saved stats (its counting, ")
           + UsageNumbers::compact(r.savedTokens) + QStringLiteral(" tokens).");
}

bool empty(const ActivityReport& r)
{
    // Saved tokens alone keep a report from being empty. Limit checks are not looked at, so a
    // period with nothing but those counts as empty.
    return r.sessions == 0 && r.messages == 0 && r.tokensOnce == 0 && r.days.isEmpty() && r.savedTokens == 0;
}

} // namespace ActivityFigures
