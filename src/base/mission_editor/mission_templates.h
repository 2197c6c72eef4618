#pragma once
// The ready-made missions the form offers to start from, and the gallery tabs that group them.
#include "base/mission_editor/mission_template.h"
#include "base/mission_editor/template_group.h"

#include <QList>
#include <QString>

namespace MissionTemplates {
// Where the templates point; settings of the templates, not of the user.
inline const QString changelogUrl
    = QStringLiteral("https://raw.githubusercontent.com/anthropics/claude-code/main/CHANGELOG.md");
inline const QString postalDomain = QStringLiteral("usps.com");
inline const QString amazonDomain = QStringLiteral("amazon.com");
inline const QString walmartDomain = QStringLiteral("walmart.com");

// Every template, in the gallery's order.
const QList<MissionTemplate>& all();
const QList<TemplateGroup>& groups();
// The group's templates in the order of all().
QList<MissionTemplate> of(const TemplateGroup& group);
// The template with that id, or none.
const MissionTemplate* find(const QString& id);
} // namespace MissionTemplates
