#pragma once
// Where the user is in another application: its main window (the one used last) and the
// element there that has the keyboard, and its menu bar. The element the app itself announced
// as focused on the bus (or the editable text last found focused in its tree) is taken while it
// still says so; the tree is read only where the app announced none.
#include "platform/ax.h"
#include "platform/linux/atspi/atspi_focus_events.h"

#include <QMutex>
#include <optional>

namespace platform::lnx {

class AtspiLink;
class AtspiReads;

class AtspiFocus {
public:
    // Elements looked at when an application's focused element or menu bar is searched for.
    static constexpr int focusSearchBudget = 4000;
    // Focused elements an application's collection is asked for, at most (Qt marks a dozen).
    static constexpr int focusMatchesMost = 64;

    AtspiFocus(AtspiLink& link, AtspiReads& reads);

    // The application's focused window: its main window.
    std::optional<AxElement> focusedWindow(const AxElement& app, int* error);
    // The window the user used last: the active one, else the app's highest showing one in the
    // window manager's stacking, else the first showing one. With `documentsOnly`, of the app's
    // frames and plain windows only, passing over its dialogs.
    std::optional<AxElement> mainWindow(const AxElement& app, int* error, bool documentsOnly = false);
    // The focused element under `root`: the editable text that shows, the deepest where several
    // are marked focused, else the deepest focused element that shows.
    std::optional<AxElement> focusedIn(const AxElement& root, int* error);
    std::optional<AxElement> menuBarIn(const AxElement& window, int* error);

private:
    // Follows the apps' focus events from the first question on.
    void follow();
    // The element the app announced last as taking the focus, while it is still focused,
    // editable and showing in `root`: what the tree's reading would pick first.
    std::optional<AxElement> announced(const AxElement& root);

    AtspiLink& link_;
    AtspiReads& reads_;
    QMutex lock_;
    bool followed_ = false;
    AtspiFocusEvents::Held events_;
};

} // namespace platform::lnx
