#include "base/guide/guide_models.h"

#include "base/agents/warm_agent.h"
#include "base/guide/guide_settings.h"
#include "base/shell/log.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

namespace Guide {

namespace {
platform::Defaults& guideDefaults() { return platform::Desktop::current().standardDefaults(); }
} // namespace

const QList<Enhance::ModelRow>& models()
{
    static const QList<Enhance::ModelRow> rows{
        {QStringLiteral("opus"), QStringLiteral("Opus 5.5"),
         QStringLiteral("First ring in about 2 seconds. Thorough; sometimes an extra step")},
        {QStringLiteral("sonnet"), QStringLiteral("Sonnet 5.5"),
         QStringLiteral("First ring in about 2 seconds. Careful steps")},
        {QStringLiteral("haiku-5-5"), QStringLiteral("Haiku 5.5"),
         QStringLiteral("First ring in about 1.5 seconds. Quick and right. The default")},
        {QStringLiteral("haiku"), QStringLiteral("Haiku 4.5"),
         QStringLiteral("First ring in under a second. For older Claude Code; sometimes rings the wrong thing")},
    };
    return rows;
}

QString pickedModel() { return pickedModel(guideDefaults()); }

QString pickedModel(const platform::Defaults& defaults)
{
    const QString stored = GuideSettings::model.get(defaults);
    for (const Enhance::ModelRow& row : models())
        if (row.id == stored)
            return stored;
    return GuideSettings::model.fallback;
}

Enhance::Choice picked() { return picked(guideDefaults()); }

Enhance::Choice picked(const platform::Defaults& defaults)
{
    const QString id = pickedModel(defaults);
    QString name = id;
    for (const Enhance::ModelRow& row : models())
        if (row.id == id)
            name = row.name;
    const QString arg = Enhance::args().value(id, id);
    const QString key = arg == QLatin1String("claude-haiku-5-5") ? QStringLiteral("claude-sonnet-5-5") : arg;
    return {name, arg, key};
}

QString runModel(const Enhance::Choice& choice)
{
    if (Enhance::missing().contains(choice.arg))
        if (const std::optional<Enhance::Choice> f = choice.fallback())
            return f->arg;
    return choice.arg;
}

void pick(const QString& id)
{
    pick(id, guideDefaults(), WarmAgent::guide(), [](const QString& line) { Log::line(line); });
}

void pick(const QString& id, platform::Defaults& defaults, WarmAgent& warm,
          const std::function<void(const QString&)>& log)
{
    GuideSettings::model.set(defaults, id);
    Enhance::missing().clear();
    log(QStringLiteral("guide: model ") + id);
    warm.prepare();
}

void installWarmPick()
{
    WarmAgent::setPicker(QStringLiteral("guide"), [] { return std::optional<QString>(runModel(picked())); });
}

} // namespace Guide
