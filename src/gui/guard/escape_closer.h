#pragma once
// Escape closes the key window: one application-wide key monitor (an event filter on the
// application object) sees every key press of this application before any window does, and
// closes the active window, as its close button would, when Escape is pressed without Control,
// Option or Command, or Ctrl+W, and the window has a title bar and a close button. While a
// popup is open (a combo box's list, a menu) the key is the popup's and closes only it.
#include "base/guard/shortcuts.h"

#include <QObject>
#include <optional>

class QWidget;

namespace gui {

class EscapeCloser : public QObject {
    Q_OBJECT
public:
    // Installs the monitor the first time; later calls do nothing. It stays for the process.
    static void install();
    static bool installed();

    // Qt's modifiers in the platform's flag bits: Ctrl is Command, Meta is Control, Alt is
    // Option (the Linux keyboard's reading of the Mac's keys).
    static quint64 macFlags(Qt::KeyboardModifiers modifiers);
    // The window's title bar and close button, read from its window flags; none for no window.
    static std::optional<::Shortcuts::KeyWindow> describe(const QWidget* window);
    // Qt's key in the platform's virtual key code, for the keys the rule reads; -1 for others.
    static int keyCode(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    // The shortcut check of the key being pressed ran while a popup was open.
    bool popupAtOverride = false;
};

} // namespace gui
