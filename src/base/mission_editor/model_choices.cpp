/*
 * Turns model and effort ids into the labels and rows their pickers show. An absent or empty model
 * id stands for the default, so label() resolves it through the context's agentsModel before
 * looking up a name, and options() builds its first row from that same result.
 */
#include "base/mission_editor/model_choices.h"

#include "base/agents/agent_engine.h"
#include "base/models/model_catalogue.h"
#include "base/models/model_name.h"

#include <QStringList>

namespace {
const QString& kAgents = ModelCatalogue::agentsUse;
const QString& kNoSetting = ModelCatalogue::engineDefault;

// Steps 2 to 4 of a label: a known model, a full id, an alias, the id itself.
QString named(const QString& id, const ModelChoices::Context& c)
{
    for (const ModelChoices::Option& o : c.known) {
        if (o.id == id)
            return o.label;
    }
    // Known models are tried first, so a full id in that list keeps its listed label. The pretty
    // function may be unset, and calling an empty std::function would throw.
    if (id.startsWith(QLatin1String("claude-")))
        return c.pretty ? c.pretty(id) : ModelName::pretty(id);
    return ModelCatalogue::aliasNames().value(id, id);
}
} // namespace

ModelChoices::Context ModelChoices::Context::current()
{
    return {AgentEngine::model(kAgents), ModelCatalogue::pickable(), &ModelName::pretty};
}

QString ModelChoices::label(const std::optional<QString>& id) { return label(id, Context::current()); }

QString ModelChoices::label(const std::optional<QString>& id, const Context& c)
{
    if (!id || id->isEmpty()) {
        if (!c.agentsModel || c.agentsModel->isEmpty())
            return kNoSetting;
        return named(*c.agentsModel, c);
    }
    return named(*id, c);
}

QList<ModelChoices::Option> ModelChoices::options() { return options(Context::current()); }

QList<ModelChoices::Option> ModelChoices::options(const Context& c)
{
    const QString m = c.agentsModel.value_or(QString());
    const QString d = label(std::nullopt, c);
    // The default row carries the empty id, not the resolved model, and label() reads that id as
    // the default again.
    QList<Option> out{{QString(), d + QStringLiteral(" (Default)")}};
    for (const Option& o : c.known) {
        // Repeats of the default are dropped by id and also by label, so a full id that shows the
        // same name as an alias set in agentsModel gets no second row.
        if (!o.id.isEmpty() && o.id != m && o.label != d)
            out.append(o);
    }
    return out;
}

const QList<EffortChoices::Option>& EffortChoices::all()
{
    static const QList<Option> list{
        {QString(), QStringLiteral("Default")},
        {QStringLiteral("low"), QStringLiteral("Low")},
        {QStringLiteral("medium"), QStringLiteral("Medium")},
        {QStringLiteral("high"), QStringLiteral("High")},
        {QStringLiteral("xhigh"), QStringLiteral("Extra high")},
        {QStringLiteral("max"), QStringLiteral("Max")},
    };
    return list;
}

QString EffortChoices::label(const QString& id)
{
    for (const Option& o : all()) {
        if (o.id == id)
            return o.label;
    }
    return id;
}
