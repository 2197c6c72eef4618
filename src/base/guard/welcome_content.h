#pragma once
// What the Welcome window shows, worked out from the edition, the names and the permissions
// as last read; the view only draws it.
#include "base/guard/welcome_row.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <QList>
#include <QString>
#include <optional>

struct WelcomeContent {
    struct Facts {
        Flavor edition;
        QString appName;        // AppName::shown
        QString persona;        // Marlo::name
        QString permissionName; // Access::permissionName
        bool accessibility = false;
        bool screen = false;
        bool sentToSettings = false;
        int mic = 0; // the platform's authorisation statuses (3 authorised)
        int speech = 0;
        // Whether the user grants these in System Settings' panes. Without them (Linux) the
        // session grants or withholds them all: an X11 session gives every app the screen and
        // the keys, Wayland or no display gives none, and the texts say that instead.
        bool settingsPanes = true;
        // A Wayland session: other apps' controls are read as on X11, but no app is given the
        // keys typed in another, so the snippet expander cannot work there.
        bool wayland = false;
        // Where trust has no settings pane (Linux), the line that switches it on.
        std::optional<QString> trustCommand;
    };

    QString title; // "Welcome to " and the application's name
    QString intro;
    QList<WelcomeRow> rows;        // accessibility, microphone (editions with voice), screen
    bool resetHint = false;        // the reset hint, right under the accessibility row
    std::optional<QString> footer; // editions with chat
    bool allNeeded = false;        // both required permissions are on
    QString finishLabel;           // "Done" when allNeeded, else "Later"
    // The accessibility row's button copies this instead of opening a settings pane.
    std::optional<QString> trustCommand;

    static WelcomeContent of(const Facts& facts);
};
