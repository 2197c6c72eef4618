/*
 * Builds the texts of a run's log: its title, its one-line summary, and tool text cut to a few
 * lines or made easier to wrap. The summary comes in two steps: one overload collects the facts
 * from a run, the other only formats them, so it can be used without a run folder. The text
 * helpers are independent of both and work on plain strings.
 */
#include "base/conversation/run_log_summary.h"

#include "base/foundation/strict_json.h"
#include "base/look/fuel.h"
#include "base/mission_editor/model_choices.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace RunLogText {

QString stepsTitle(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
}

QString summary(const SummaryInputs& in, const std::function<QString(const QString&)>& modelLabel)
{
    QStringList parts;
    parts.append(in.model ? modelLabel(*in.model) : QStringLiteral("default model"));
    parts.append(in.status);
    if (const auto turns = foundation::integerValue(in.meta.value(QStringLiteral("num_turns"))))
        parts.append(QString::number(*turns) + QStringLiteral(" turns"));
    // 12345 ms gives "12.3 s". The formatting ignores the locale, so the decimal mark is a point
    // everywhere.
    if (const auto ms = foundation::integerValue(in.meta.value(QStringLiteral("duration_ms"))))
        parts.append(QString::asprintf("%.1f s", double(*ms) / 1000.0));
    if (const auto code = foundation::integerValue(in.meta.value(QStringLiteral("exit_code"))); code && *code != 0)
        parts.append(QStringLiteral("exit ") + QString::number(*code));
    // Unlike the parts above, fuel is never left out: a missing figure counts as zero, which reads
    // "$0.00 at API prices" when the unit is money.
    if (in.inTokens)
        parts.append(QStringLiteral("fuel ") + Fuel::count(Run::tokensIn(in.meta).value_or(0))
                     + QStringLiteral(" tokens"));
    else
        parts.append(QStringLiteral("fuel ")
                     + QString::asprintf("$%.2f at API prices", Run::costIn(in.meta).value_or(0)));
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString summary(const Run& run)
{
    SummaryInputs in;
    in.model = run.model();
    in.status = run.status;
    in.meta = run.meta().value_or(QJsonObject());
    in.inTokens = Fuel::inTokens();
    return summary(in, [](const QString& id) { return ModelChoices::label(id); });
}

QString firstLines(const QString& text, int lines)
{
    qsizetype at = 0;
    for (int i = 0; i < lines; ++i) {
        // `at` is where the current line starts. A text with fewer line breaks than asked for is
        // returned whole, its final line break included.
        at = text.indexOf(u'\n', at);
        if (at < 0)
            return text;
        ++at;
    }
    // `at` is one past the last counted line break, so the cut drops that break: two lines of
    // "a\nb\nc" end with at = 4 and give "a\nb".
    return text.left(at - 1);
}

QString breakable(const QString& text, int longest, int every)
{
    // Grapheme boundaries, so no break falls inside a pair of surrogates or before a mark.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Holds the start of each grapheme and then the end of the text, so n graphemes give n + 1
    // entries. An empty text leaves just the 0 and the loop below does not run.
    QList<qsizetype> bounds{0};
    while (graphemes.toNextBoundary() > 0)
        bounds << graphemes.position();
    QString out;
    out.reserve(text.size() + text.size() / std::max(every, 1));
    qsizetype runStart = 0; // in graphemes
    for (qsizetype g = 0; g + 1 < bounds.size(); ++g) {
        const QString piece = text.mid(bounds[g], bounds[g + 1] - bounds[g]);
        if (piece.at(0).isSpace()) {
            out += piece;
            runStart = g + 1;
            continue;
        }
        // Within a run: count from its start, and mark the breaks once it proves long.
        const qsizetype inRun = g - runStart;
        // With the defaults, a run of 45 gets breaks before its graphemes 20 and 40, counted from
        // 0, and a run of 40 gets none. The look ahead starts at the current grapheme and stops as
        // soon as the run proves longer than `longest`, so a huge run is not walked to its end at
        // each mark.
        if (inRun > 0 && inRun % every == 0) {
            qsizetype end = g;
            while (end + 1 < bounds.size() && end - runStart <= longest && !text.at(bounds[end]).isSpace())
                ++end;
            if (end - runStart > longest)
                out += QChar(0x200B);
        }
        out += piece;
    }
    return out;
}

} // namespace RunLogText
