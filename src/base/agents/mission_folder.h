#pragma once
// The folder a new mission is saved in: named for its title, never one another mission holds.
#include <QString>

namespace MissionFolder {

// "mission-" and the title's lower-case letter and digit runs joined by "-".
QString slug(const QString& title);
// The folder a new mission with this title gets in `home`: its slug, or the slug with "-2",
// "-3" ... when that name is taken, so no other mission is ever written over.
QString freeFolder(const QString& home, const QString& title);

} // namespace MissionFolder
