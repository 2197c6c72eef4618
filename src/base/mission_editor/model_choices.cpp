#include "base/mission_editor/model_choices.h"

#include "base/agents/agent_store.h"

#include <QStringList>

namespace {
const QString kAgents = QStringLiteral("agents");
const QString kNoSetting = QStringLiteral("Claude Code's default");

// Steps 2 to 4 of a label: a known model, a full id, an alias, the id itself.
QString named(const QString& id, const ModelChoices::Context& c)
{
    for (const ModelChoices::Option& o : c.known) {
        if (o.id == id)
            return o.label;
    }
    if (id.startsWith(QLatin1String("claude-")))
        return c.pretty ? c.pretty(id) : ModelChoices::prettyName(id);
    return ModelChoices::aliases().value(id, id);
}
} // namespace

ModelChoices::Context ModelChoices::Context::current()
{
    return {AgentStore::model(kAgents), {}, &ModelChoices::prettyName};
}

const QMap<QString, QString>& ModelChoices::aliases()
{
    static const QMap<QString, QString> table{
        {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("sonnet"), QStringLiteral("Sonnet")},
        {QStringLiteral("haiku"), QStringLiteral("Haiku 4.5")},
        {QStringLiteral("fable"), QStringLiteral("Fable")},
    };
    return table;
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
    QList<Option> out{{QString(), d + QStringLiteral(" (Default)")}};
    for (const Option& o : c.known) {
        if (!o.id.isEmpty() && o.id != m && o.label != d)
            out.append(o);
    }
    return out;
}

QString ModelChoices::prettyName(const QString& id)
{
    QString rest = id;
    if (rest.startsWith(QLatin1String("claude-")))
        rest = rest.mid(7);
    QString family;
    QStringList numbers;
    for (const QString& part : rest.split(u'-', Qt::SkipEmptyParts)) {
        bool number = false;
        part.toLongLong(&number);
        if (number) {
            // A long number is a release date, not part of the version.
            if (part.size() < 8)
                numbers.append(part);
        } else if (family.isEmpty()) {
            family = part.left(1).toUpper() + part.mid(1);
        }
    }
    if (family.isEmpty())
        return id;
    return numbers.isEmpty() ? family : family + u' ' + numbers.join(u'.');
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
