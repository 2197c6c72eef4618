#pragma once
// The model picks in the settings store: one per use ("chat", "voice", "phone", "agents", a
// feature's id), each a model and an effort, empty for no pick (the use's own fallback runs).
#include "base/foundation/setting.h"

namespace models_settings {
inline const QString modelPrefix = QStringLiteral("model.");
inline const QString effortPrefix = QStringLiteral("effort.");
// "model.<use>" and "effort.<use>".
inline Setting<QString> model(const QString& use) { return {modelPrefix + use, QString()}; }
inline Setting<QString> effort(const QString& use) { return {effortPrefix + use, QString()}; }
// The enhancer's and the screen guide's picks: an alias of the catalogue's pinned line; one the
// use does not offer reads as the fallback here.
inline const Setting<QString> enhance{QStringLiteral("enhance.model"), QStringLiteral("sonnet")};
inline const Setting<QString> guide{QStringLiteral("guide.model"), QStringLiteral("haiku-5-5")};
} // namespace models_settings
