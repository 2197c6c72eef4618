/*
 * Turns decoded session, turn and pin records into the strings of the history window, keeping no
 * state between calls. Session and folder names pass through HistoryText::oneLine, while prompts
 * keep their line breaks. The row and detail times share one helper and differ only in the date
 * format. detailCutLine measures what detailPart returns, so the notice and the text on screen
 * agree about the length.
 */
#include "base/history/history_row_text.h"

#include "base/foundation/relative_date.h"
#include "base/history/compact_count.h"
#include "base/history/history_text.h"
#include "base/look/clock_style.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The spaces on both sides are part of the separator, so callers append it without adding their
// own.
const QString dot = QStringLiteral(" \u00B7 ");

QString timeText(const HistoryTurn& t, const QLocale& locale, const QTimeZone& zone, QLocale::FormatType dateForm)
{
    const std::optional<QDateTime> at = t.time();
    if (!at)
        return {};
    // The zone is applied before the date and the time of day are taken apart, because the day
    // itself can change: 23:30 UTC is 01:30 on the next day at UTC+2.
    const QDateTime local = at->toTimeZone(zone);
    return locale.toString(local.date(), dateForm) + QLatin1Char(' ') + Clock::shortTime(local.time(), locale);
}
} // namespace

namespace HistoryRowText {

QString sessionName(const HistorySession& s) { return HistoryText::oneLine(s.shownName()); }

QString sessionDetail(const HistorySession& s, const QDateTime& now, const QTimeZone& zone)
{
    // cleanPath drops a trailing slash first, as fileName() of "/work/shop/" would be empty.
    // Unlike HistorySession::folder(), this shows a worktree under its own folder name.
    QString out = HistoryText::oneLine(QFileInfo(QDir::cleanPath(s.project)).fileName()) + dot;
    // An absent flag counts as false, so the prompt count is shown.
    if (s.byClaude.value_or(false))
        out += QStringLiteral("started by Claude");
    else
        out += QString::number(s.prompts) + QStringLiteral(" prompts");
    if (s.images >= 1)
        out += dot + QString::number(s.images) + QStringLiteral(" images");
    // Without a readable end the line simply stops before the time, with no separator left
    // dangling.
    if (const std::optional<QDateTime> date = s.date())
        out += dot + foundation::relativeDate(*date, now, foundation::RelativeStyle::full, zone);
    return out;
}

QStringList sessionPills(const HistorySession& s, const QString& status)
{
    QStringList pills;
    if (s.fork.value_or(false))
        pills << QStringLiteral("fork");
    if (s.archived.value_or(false) && status != QLatin1String("active"))
        pills << QStringLiteral("archived");
    return pills;
}

QString turnPrompt(const HistoryTurn& t)
{
    const QString text = t.prompt.isEmpty() ? QStringLiteral("(an image)") : t.prompt;
    return t.byClaude.value_or(false) ? QStringLiteral("Started by Claude: ") + text : text;
}

QString pinnedPrompt(const PinnedTurn& p) { return p.prompt.isEmpty() ? QStringLiteral("(an image)") : p.prompt; }

QString rowTime(const HistoryTurn& t, const QLocale& locale, const QTimeZone& zone)
{
    return timeText(t, locale, zone, QLocale::ShortFormat);
}

QString detailTime(const HistoryTurn& t, const QLocale& locale, const QTimeZone& zone)
{
    return timeText(t, locale, zone, QLocale::LongFormat);
}

QString countLine(const HistoryTurn& t)
{
    return QString::number(t.tools) + QStringLiteral(" tool calls") + dot + CompactCount::k(t.out)
           + QStringLiteral(" tokens out") + dot + CompactCount::k(t.in) + QStringLiteral(" in");
}

QString shortOutLine(const HistoryTurn& t)
{
    if (!t.outShort)
        return {};
    const HistoryTurn::ShortOutput& s = *t.outShort;
    // Only exactly one reply drops the number; 2 gives "2 replies recorded as".
    const QString what = s.replies == 1 ? QStringLiteral("Recorded as")
                                        : QString::number(s.replies) + QStringLiteral(" replies recorded as");
    // These figures are written in full, not through CompactCount, since the line is about the
    // exact gap between them.
    return what + u' ' + QString::number(s.out) + QStringLiteral(" tokens out for ") + QString::number(s.chars)
           + QStringLiteral(" characters of answer: Claude Code wrote down far fewer than it produced.");
}

QString outLine(const HistoryTurn& t) { return CompactCount::k(t.out) + QStringLiteral(" out"); }

QString turnsSegment(const HistorySession& s) { return QStringLiteral("Turns") + dot + QString::number(s.prompts); }
QString imagesSegment(const HistorySession& s) { return QStringLiteral("Images") + dot + QString::number(s.images); }

QString pinnedAnswersLine(qsizetype count) { return QString::number(count) + QStringLiteral(" from all sessions"); }

QString otherAccountLine(qint64 count)
{
    return QString::number(count) + QStringLiteral(" sessions in another account");
}

QString pictureHelp(const HistoryTurn& t) { return t.prompt.left(120); }

QString detailPart(const QString& text)
{
    if (text.size() <= detailChars)
        return text;
    // Index 19,999 holds the last unit that would be kept. If it is the first half of a surrogate
    // pair, the cut moves back by one and 19,999 units remain. The size check above guarantees
    // that the index exists.
    return text.left(text.at(detailChars - 1).isHighSurrogate() ? detailChars - 1 : detailChars);
}

QString detailCutLine(const QString& text)
{
    // Comparing sizes is enough, because detailPart returns either the whole text or a shorter
    // prefix.
    const qsizetype shown = detailPart(text).size();
    if (shown == text.size())
        return {};
    // The sentence is English, so its digits are grouped the English way whatever the user's
    // locale is.
    const QLocale english(QLocale::English);
    return QStringLiteral("Showing the first %1 of %2 characters.")
        .arg(english.toString(qint64(shown)), english.toString(qint64(text.size())));
}

} // namespace HistoryRowText
