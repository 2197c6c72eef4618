/*
 * Builds the bubble's and ask card's wording from the values passed in, keeping no state of its
 * own. The phase picks the pill's line and the question placeholder, while the mix of step kinds
 * and their `done` marks decides the legend, footer and count. The reply's free text is tidied
 * before it is shown, in `nextSteps` and `typeParts`.
 */
#include "base/guide/bubble_text.h"

#include "base/foundation/plain_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace BubbleText {

namespace {
bool isInfo(const GuideStep& s) { return s.kind == GuideStep::Kind::see; }

// Strips from both ends whichever characters occur in `chars`, in any order. Text made up of
// nothing else comes out empty, as the second loop stops at `from`.
QString trimmed(const QString& s, const QString& chars)
{
    qsizetype from = 0, to = s.size();
    while (from < to && chars.contains(s[from]))
        ++from;
    while (to > from && chars.contains(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}
} // namespace

QString pillText(GuideState::Phase phase, const QString& say, const QList<GuideStep>& steps)
{
    const QString guide = QStringLiteral("Guide");
    switch (phase) {
    case GuideState::Phase::looking:
        return guide + separator + say;
    case GuideState::Phase::showing: {
        // Counts the open steps, so three steps with one done read "Guide · 2 left".
        const auto left = std::count_if(steps.begin(), steps.end(), [](const GuideStep& s) { return !s.done; });
        return guide + separator + QString::number(left) + QStringLiteral(" left");
    }
    case GuideState::Phase::done:
        return guide + separator + QStringLiteral("done");
    case GuideState::Phase::asking:
    case GuideState::Phase::failed:
        break;
    }
    return guide;
}

QString elapsedLine(qint64 nowMs, qint64 sinceMs, const QString& say)
{
    // Division drops the fraction, so 12,900 ms shows as 12; a `nowMs` earlier than `sinceMs`
    // shows as 0.
    const qint64 seconds = std::max<qint64>(0, (nowMs - sinceMs) / 1000);
    return QString::number(seconds) + QStringLiteral("s") + separator + say;
}

QString nextSteps(const QString& after)
{
    // Blank space is required after the word, so "Thenceforth" is left alone. "Then, Open the
    // page" loses its first word here and ends as "Then: open the page", not with "then" twice.
    static const QRegularExpression then(QStringLiteral(R"(^\s*then[:,]?\s+)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    QString rest = after;
    if (const QRegularExpressionMatch m = then.match(rest); m.hasMatch())
        rest.remove(0, m.capturedLength());
    // The text may be empty, either from the start or once the match is removed, and then has no
    // first character to change.
    if (!rest.isEmpty())
        rest[0] = rest[0].toLower();
    return QStringLiteral("Then: ") + rest;
}

bool showsLegend(const QList<GuideStep>& steps)
{
    // Both tests are false for an empty list, so no steps means no legend.
    return std::any_of(steps.begin(), steps.end(), isInfo)
           && std::any_of(steps.begin(), steps.end(), [](const GuideStep& s) { return !isInfo(s); });
}

QString footer(const QList<GuideStep>& steps, bool last)
{
    // Must come before the test of `last`, since a tour has nothing to carry out. An empty list
    // also counts as all point-outs and gets this text.
    if (std::all_of(steps.begin(), steps.end(), isInfo))
        return QStringLiteral("A tour of this page: each ring is one part. Click a number to tick it off.");
    if (last)
        return QStringLiteral("Each one is crossed off as you do it.");
    return QStringLiteral("Each one is crossed off as you do it; when they all are, it looks again.");
}

QString noRing(const QString& appName)
{
    return QStringLiteral("No ring: ") + appName
           + QStringLiteral(" couldn't find this on screen. Click its number when done.");
}

QString questionPlaceholder(GuideState::Phase phase)
{
    return phase == GuideState::Phase::showing ? QStringLiteral("Ask about a step, or say what you meant")
                                               : QStringLiteral("Say what you meant");
}

bool canSend(const QString& more, bool answering) { return !answering && !foundation::trimBlanks(more).isEmpty(); }

QString goalPlaceholder(const QString& appName)
{
    return QStringLiteral("What do you want to do in ") + appName + QStringLiteral("?");
}

QString whichApp()
{
    return QStringLiteral("This desktop doesn't say which app is in front. Which one should the guide look at?");
}

QString goalCaption(const QString& appName)
{
    return appName + QStringLiteral(" numbers every step on the screen. You do the clicking. Esc to cancel.");
}

TypeParts typeParts(const QString& say, const QString& value)
{
    const qsizetype at = say.indexOf(value);
    // When the wording does not contain the value, there is nothing to split around: a plain
    // "Type:" takes its place and the sentence is not shown.
    if (at < 0)
        return {QStringLiteral("Type:"), QString()};
    // Splits at the first occurrence of the value. For a sentence going on with a closing quote, a
    // comma and "then press Enter", the part after comes out as "then press Enter".
    const QString lead = foundation::trimBlanks(say.left(at));
    return {trimmed(lead, QStringLiteral("\"\u201C\u2018'")),
            trimmed(say.mid(at + value.size()), QStringLiteral(" \t\"\u201D\u2019',"))};
}

} // namespace BubbleText
