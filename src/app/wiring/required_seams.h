#pragma once
// The slots base/ and gui/ leave for the app's wiring to fill, where an empty one would make a
// feature vanish without a word (a card that offers no control whose outlet is empty, a
// service that builds itself half-wired). Listed in one place and checked at the process entry
// right after installProcessWiring(), so a slot that nothing fills stops the start loudly.
#include <QStringList>

namespace wiring {

// The names of the required slots still empty, in the list's order; none once the process's
// wiring is installed.
QStringList emptySeams();

} // namespace wiring
