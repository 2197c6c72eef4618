#pragma once
// The records of a simulated desktop: applications, their windows and element trees, the
// actions elements run and the delays an application takes.
#include "platform/geometry.h"
#include "platform/workspace.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace platform::sim {

// What a press or Return runs: "focus", "setValue", "send", "navigate", "show", "hide",
// "openWindow", "activate", "paste".
struct SimAction {
    QString kind;
    QString target; // the element's scene id (or the app's bundle id for "activate")
    QString text;   // the value, the address, the window's title
    bool operator==(const SimAction&) const = default;
};

// A delay in seconds, or none for "never".
using SimDelay = std::optional<double>;

struct SimElement {
    quint64 id = 0;
    quint64 parent = 0; // 0: hangs from its window (or the application)
    quint64 window = 0; // the window's number; 0 for menus and application children
    qint64 pid = 0;
    QString key; // the scene's id for it
    QString role, subrole, title, description, placeholder, help, identifier;
    std::optional<QString> value;
    bool enabled = true;
    bool hidden = false;
    AxRect frame;
    QList<quint64> children;
    std::optional<QString> menuChar;
    std::optional<qint64> menuModifiers, menuGlyph;
    QList<SimAction> onPress, onReturn;
};

struct SimWindow {
    quint64 number = 0;
    qint64 pid = 0;
    QString title;
    int layer = 0;
    AxRect frame;
    bool minimized = false;
    bool visible = true;
    bool main = false;
    std::optional<QString> document;
    // What the window shows, filling its frame, in place of the drawn outline of its tree.
    QImage picture;
    quint64 element = 0; // its AXWindow element
    qint64 recency = 0;  // larger is nearer the front within a layer
};

struct SimApp {
    qint64 pid = 0;
    QString bundleId, name, bundlePath, templateName;
    ActivationPolicy policy = ActivationPolicy::regular;
    QList<quint64> windows;  // numbers, in creation order
    QList<quint64> children; // elements hanging from the application itself (the dock's list)
    quint64 menuBar = 0;
    QList<quint64> extras; // menu extras
    quint64 focusedWindow = 0;
    quint64 focusedElement = 0;
    double latency = 0;
    bool hung = false;
    SimDelay landing = 0.05, pictureLanding = 0.2, activation = 0.0, send = 0.05;
    // Whether its text boxes take text put in through the accessibility interface.
    bool insertsText = true;
    // Whether its elements' positions are places on the screen (not so on a Wayland desktop).
    bool placesOnScreen = true;
    // The Claude template's parts.
    quint64 box = 0, transcript = 0, composer = 0, sendButton = 0, sheet = 0, search = 0;

    RunningApp running() const { return {pid, bundleId, name, bundlePath, policy}; }
};

} // namespace platform::sim
