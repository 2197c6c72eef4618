/*
 * Lays out the bold heading, the shared schedule pickers in their form style and a secondary
 * footer line under them. The pickers reach the draft through two callbacks: one reads it from the
 * HubState, the other hands a whole changed MissionDraft back to setDraft(). refresh() goes
 * straight to the pickers and leaves the footer as it was built.
 */
#include "gui/mission_editor/schedule_section.h"

#include "base/agent_window/hub_state.h"
#include "base/shell/app_name.h"
#include "gui/mission_editor/schedule_controls.h"
#include "gui/shell/look.h"
#include "gui/shell/page_view.h"

#include <QLabel>
#include <QVBoxLayout>

ScheduleSection::ScheduleSection(HubState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::medium);
    auto* heading = new QLabel(QStringLiteral("Schedule"), this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    v->addWidget(heading);
    // Both callbacks go through state_, and the reader returns a reference rather than a copy, so
    // the HubState has to outlive this section.
    controls_ = new ScheduleControls(
        ScheduleControls::Style::form, [this]() -> const MissionDraft& { return state_.draft(); },
        [this](const MissionDraft& d) { state_.setDraft(d); }, this);
    v->addWidget(controls_);
    footer_ = secondaryLabel(footerText(AppName::shown()), this);
    footer_->setObjectName(QStringLiteral("footer"));
    v->addWidget(footer_);
}

void ScheduleSection::refresh() { controls_->refresh(); }

QString ScheduleSection::footerText(const QString& appName)
{
    return QStringLiteral("Runs while ") + appName
           + QStringLiteral(" is open, one at a time, on your Claude plan. A watch stands down on its own when the "
                            "condition is met.");
}
