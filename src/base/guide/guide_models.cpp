/*
 * Turns the stored model choice into the argument a guide run is started with. The stored id is
 * checked against the offered rows, mapped to its argument and fallback key, and then replaced by
 * the fallback's argument if the shared set Enhance::missing() holds the choice's own. Picking a
 * model writes the setting and empties that set, so the new choice is tried on its own merits. The
 * overloads without defaults use the desktop's standard ones; the others let the caller supply
 * them.
 */
#include "base/guide/guide_models.h"

#include "base/agents/warm_agent.h"
#include "base/guide/guide_settings.h"
#include "base/models/model_catalogue.h"
#include "base/models/models_settings.h"
#include "base/shell/log.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

namespace Guide {

namespace {
platform::Defaults& guideDefaults() { return platform::Desktop::current().standardDefaults(); }
} // namespace

const QList<ModelRow>& models()
{
    static const QList<ModelRow> rows{
        {ModelCatalogue::opus, ModelCatalogue::name(ModelCatalogue::opus),
         QStringLiteral("First ring in about 2 seconds. Thorough; sometimes an extra step")},
        {ModelCatalogue::sonnet, ModelCatalogue::name(ModelCatalogue::sonnet),
         QStringLiteral("First ring in about 2 seconds. Careful steps")},
        {ModelCatalogue::haiku55, ModelCatalogue::name(ModelCatalogue::haiku55),
         QStringLiteral("First ring in about 1.5 seconds. Quick and right. The default")},
        {ModelCatalogue::haiku, ModelCatalogue::name(ModelCatalogue::haiku),
         QStringLiteral("First ring in under a second. For older Claude Code; sometimes rings the wrong thing")},
    };
    return rows;
}

QString pickedModel() { return pickedModel(guideDefaults()); }

QString pickedModel(const platform::Defaults& defaults)
{
    // An id that matches no offered row is not returned; the setting's fallback takes its place,
    // and the stored value is left as it was.
    const QString stored = models_settings::guide.get(defaults);
    for (const ModelRow& row : models())
        if (row.id == stored)
            return stored;
    return models_settings::guide.fallback;
}

Enhance::Choice picked() { return picked(guideDefaults()); }

Enhance::Choice picked(const platform::Defaults& defaults)
{
    const QString id = pickedModel(defaults);
    QString name = id;
    for (const ModelRow& row : models())
        if (row.id == id)
            name = row.name;
    // An id with no entry in the argument table is passed on unchanged as its own argument.
    const QString arg = ModelCatalogue::args().value(id, id);
    // Haiku 5.5 stands in with Sonnet's fallback, not Haiku 4.5's.
    const QString key = arg == ModelCatalogue::args().value(ModelCatalogue::haiku55)
                            ? ModelCatalogue::args().value(ModelCatalogue::sonnet)
                            : arg;
    return {name, arg, key};
}

QString runModel(const Enhance::Choice& choice)
{
    // The set holds arguments, not ids. The fallback's argument is returned without checking
    // whether it is missing too; GuideDriver::fallBack deals with that case.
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
    // The setting and the cleared set come before prepare(): the picker set by installWarmPick()
    // works from both, and would otherwise still give the old choice or a fallback.
    models_settings::guide.set(defaults, id);
    Enhance::missing().clear();
    log(QStringLiteral("guide: model ") + id);
    warm.prepare();
}

void installWarmPick()
{
    // The model is worked out inside the closure on each call, so a later pick or a newly missing
    // model is taken into account without installing the picker again.
    WarmAgent::setPicker(QStringLiteral("guide"), [] { return std::optional<QString>(runModel(picked())); });
}

} // namespace Guide
