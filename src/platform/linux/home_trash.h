#pragma once
// The freedesktop Trash as this app checks and uses it: where a trashing put a file, and the
// home Trash filled by hand when Qt's pick was no Trash at all (with $XDG_DATA_HOME missing, Qt
// makes "files/" and "info/" in the process's working folder and says it trashed the file).
#include "platform/opener.h"

#include <QString>

namespace platform::lnx {

// The home Trash: $XDG_DATA_HOME/Trash when that is an absolute path, else
// ~/.local/share/Trash.
QString homeTrash();

// Whether `landed`, where a trashing says it put `source`, is in the files/ folder of a Trash
// `source` may go to (the home Trash, or the top folder's ".Trash/<uid>" or ".Trash-<uid>" of
// its disk) with its record in that Trash's info/ folder.
bool inTrash(const QString& landed, const QString& source);

// Moves `path` into the home Trash: the record "info/<name>.trashinfo" made first (exclusively,
// so two trashings never share a name), then the item renamed to "files/<name>", with ".2",
// ".3", … before the suffix when the name is taken. Missing folders are made 0700. Not across
// disks: an item on another disk than the home Trash is refused, left where it was.
Trashed moveToHomeTrash(const QString& path);

} // namespace platform::lnx
