#pragma once
// Showing a file or folder in the desktop's file viewer, selected inside its parent.
#include <QString>

namespace gui {

void revealInFileViewer(const QString& path);

} // namespace gui
