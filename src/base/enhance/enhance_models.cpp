/*
 * Decides which model an enhance job asks for. The stored id is checked against the offered rows,
 * then turned into a Choice with the argument to run; the same path answers the warm process's
 * picker. Models found lacking are remembered for the life of the process, until the user picks
 * again.
 */
#include "base/enhance/enhance_models.h"

#include "base/agents/warm_agent.h"
#include "base/foundation/setting.h"
#include "base/models/models_settings.h"
#include "base/shell/log.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

namespace {

const Setting<QString>& enhanceModelSetting = models_settings::enhance;
const QString& enhanceDefaultModel = models_settings::enhance.fallback;

platform::Defaults& enhanceDefaults() { return platform::Desktop::current().standardDefaults(); }

} // namespace

namespace Enhance {

const QList<ModelRow>& models()
{
    static const QList<ModelRow> rows{
        {ModelCatalogue::opus, ModelCatalogue::name(ModelCatalogue::opus),
         QStringLiteral("About 3 to 5 seconds. The most careful: it says when a picture doesn't match your ask")},
        {ModelCatalogue::sonnet, ModelCatalogue::name(ModelCatalogue::sonnet),
         QStringLiteral("About 4 to 5 seconds. Clear prompts. The default")},
        {ModelCatalogue::haiku55, ModelCatalogue::name(ModelCatalogue::haiku55),
         QStringLiteral("About 3 seconds. Quick, plainer prompts")},
        {ModelCatalogue::haiku, ModelCatalogue::name(ModelCatalogue::haiku),
         QStringLiteral("About 3 seconds. For older Claude Code")},
    };
    return rows;
}

// Handed out by reference for others to change: a job adds the argument that wasn't found, and
// pick() empties the set.
QSet<QString>& missing()
{
    static QSet<QString> set;
    return set;
}

QString pickedModel() { return pickedModel(enhanceDefaults()); }

QString pickedModel(const platform::Defaults& defaults)
{
    const QString stored = enhanceModelSetting.get(defaults);
    for (const ModelRow& row : models()) {
        if (row.id == stored)
            return stored;
    }
    // A stored id that has no row, or none stored, gives the default; the setting itself is left
    // as it was.
    return enhanceDefaultModel;
}

Choice picked() { return picked(enhanceDefaults()); }

Choice picked(const platform::Defaults& defaults)
{
    const QString id = pickedModel(defaults);
    // An id without an entry in args() serves as its own argument.
    const QString model = args().value(id, id);
    // The id stands in as the name should the default have no row.
    QString name = id;
    for (const ModelRow& row : models()) {
        if (row.id == id) {
            name = row.name;
            break;
        }
    }
    Choice c{name, model, model};
    // A developer's stand-in model (even an empty one), so the fallback path can be run at will;
    // the key stays the real model's, and so does its fallback.
    if (qEnvironmentVariableIsSet("ZEPHLE_FAKE_MODEL"))
        c.arg = qEnvironmentVariable("ZEPHLE_FAKE_MODEL");
    return c;
}

void pick(const QString& id)
{
    pick(id, enhanceDefaults(), WarmAgent::enhance(), [](const QString& line) { Log::line(line); });
}

void pick(const QString& id, platform::Defaults& defaults, WarmAgent& warm,
          const std::function<void(const QString&)>& log)
{
    // Stored before prepare(), because the installed picker reads the setting when asked and could
    // otherwise still give the old model. The id isn't checked here; pickedModel() passes over an
    // unknown one.
    enhanceModelSetting.set(defaults, id);
    // A newly chosen model, or the same one after a Claude Code update, is tried again.
    missing().clear();
    log(QStringLiteral("enhance: model ") + id);
    warm.prepare();
}

void installWarmPick()
{
    // Calls picked() anew each time rather than keeping a choice, so a later pick() counts without
    // installing again. It reads the standard defaults, whichever `defaults` pick() was given.
    WarmAgent::setPicker(QStringLiteral("enhance"), [] { return std::optional<QString>(picked().arg); });
}

} // namespace Enhance
