#include "base/conversation/run_log_summary.h"

#include "base/foundation/strict_json.h"
#include "base/look/fuel.h"
#include "base/mission_editor/model_choices.h"

#include <QStringList>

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
    if (const auto ms = foundation::integerValue(in.meta.value(QStringLiteral("duration_ms"))))
        parts.append(QString::asprintf("%.1f s", double(*ms) / 1000.0));
    if (const auto code = foundation::integerValue(in.meta.value(QStringLiteral("exit_code"))); code && *code != 0)
        parts.append(QStringLiteral("exit ") + QString::number(*code));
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
        at = text.indexOf(u'\n', at);
        if (at < 0)
            return text;
        ++at;
    }
    return text.left(at - 1);
}

} // namespace RunLogText
