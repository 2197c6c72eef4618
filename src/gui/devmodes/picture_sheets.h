#pragma once
// The six sheets the documentation shows beside the windows: the persona's looks, the marks,
// sketches of where the dock's panel pins, the dock icon in its states, a highlight drawn
// round a button, and the tray marks on three bars. Each is a widget at its own fitting size
// that reads the shared values once, as it is made.
class QWidget;

namespace PictureSheets {

QWidget* avatars();
QWidget* marks();
QWidget* pin();
QWidget* dockIcon();
QWidget* highlightSample();
QWidget* menubarIcon();

} // namespace PictureSheets
