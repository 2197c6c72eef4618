#pragma once
#include <QIcon>

namespace gui {
// The tray icon until the edition marks are drawn: a plain disc.
QIcon plainTrayIcon();
}
