#include "gui/mission_editor/schedule_section.h"

ScheduleSection::ScheduleSection(HubState& state, QWidget* parent) : QWidget(parent), state_(state) {}

void ScheduleSection::refresh() {}
