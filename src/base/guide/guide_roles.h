#pragma once
// Which accessibility roles the guide reads as controls, and which of those take typing.
#include <QSet>
#include <QString>

namespace Guide {

// The seventeen roles read as controls.
const QSet<QString>& roles();
// The role texts of controls that take typing; the count limit never cuts them.
const QSet<QString>& inputs();
// "AXPopUpButton" -> "popupbutton": every "AX" removed, lower case.
QString roleText(const QString& role);

} // namespace Guide
