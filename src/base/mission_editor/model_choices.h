#pragma once
// The rows of the model and effort pickers, and the labels a model or effort id is shown with.
// Ids are short texts ("sonnet", a full "claude-…" id, "high"); the empty id means the default,
// which for models is the user's "agents" model setting.
#include "base/models/model_option.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

struct ModelChoices {
    using Option = ModelOption;

    // What the labels depend on.
    struct Context {
        std::optional<QString> agentsModel;            // the "agents" model setting
        QList<Option> known;                           // the known models, in display order
        std::function<QString(const QString&)> pretty; // display name of a "claude-…" id
        // The running app's: its "agents" setting, the voice agent's model list, ModelName::pretty.
        static Context current();
    };

    // What the agent editor names the default row with; the rows themselves come from options().
    QString defaultLabel;

    static QString label(const std::optional<QString>& id);
    static QString label(const std::optional<QString>& id, const Context& context);
    // The default first, then every known model that is not the default again.
    static QList<Option> options();
    static QList<Option> options(const Context& context);
};

namespace EffortChoices {
struct Option {
    QString id;
    QString label;
    bool operator==(const Option&) const = default;
};
const QList<Option>& all();
// The label of a listed id; any other id as it is.
QString label(const QString& id);
} // namespace EffortChoices
