/*
 * Turns a run into the texts one conversation turn shows. The run's status picks a column, and
 * read() then fills only the fields that column uses. needsReading() tells a caller holding an
 * earlier result whether it must call read() again.
 */
#include "base/conversation/turn_text.h"

#include "base/guard/prerequisites.h"

#include <QStringList>

namespace TurnText {

Column column(const QString& status)
{
    if (status == QLatin1String("done"))
        return Column::answer;
    if (status == QLatin1String("working"))
        return Column::working;
    if (status == QLatin1String("interrupted"))
        return Column::interrupted;
    // An unknown or empty status counts as a failure, so a new status needs its own case above or
    // it shows as an error.
    return Column::failure;
}

QString failureTitle(const QString& status)
{
    return status == QLatin1String("died") ? QStringLiteral("Stopped unexpectedly")
                                           : QStringLiteral("Something went wrong");
}

std::optional<QString> metaLine(const std::optional<QString>& heard, const std::optional<QString>& mode)
{
    QStringList parts;
    if (heard)
        parts.append(*heard);
    if (mode)
        parts.append(*mode + QStringLiteral(" mode"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> statusLine(const std::optional<QString>& model, const std::optional<double>& seconds)
{
    if (!model)
        return std::nullopt;
    QString line = *model;
    line.remove(QStringLiteral("claude-"));
    // The number goes into the literal before it is joined on, so a "%1" in the model's name stays
    // as it is. "claude-x" with 12.34 seconds gives "x · 12.3 s".
    if (seconds)
        line += QStringLiteral(" \u00B7 %1 s").arg(*seconds, 0, 'f', 1);
    return line;
}

Shown read(const Run& run)
{
    Shown s;
    s.question = run.question;
    s.image = run.image();
    s.meta = metaLine(run.heard(), run.mode());
    s.column = column(run.status);
    switch (s.column) {
    case Column::answer:
        s.answer = run.result();
        // The status line belongs to the answer: without a readable one, model and duration are
        // not shown either.
        if (s.answer)
            s.status = statusLine(run.model(), run.seconds());
        break;
    case Column::failure:
        s.failure = failureTitle(run.status);
        s.error = Setup::runError(run);
        break;
    case Column::working:
    // Nothing more to read here; the answer, status and failure fields stay empty.
    case Column::interrupted:
        break;
    }
    return s;
}

bool needsReading(const Run& shown, const Run& now)
{
    // The folder of a working run can change while its record still compares equal, so equality
    // alone is not enough.
    return !(shown == now) || now.status == QLatin1String("working");
}

} // namespace TurnText
