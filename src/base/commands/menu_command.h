#pragma once
// One item of the Claude app's menus, read live through the accessibility interface, with the
// element kept so that it can be pressed later (stale once the app quits or relaunches).
#include "platform/ax.h"

#include <QString>
#include <QUuid>

struct MenuCommand {
    QUuid id;      // new at each read
    QString menu;  // "File › Share": the menu-bar item, then each submenu
    QString title; // never empty
    QString keys;  // the key equivalent in symbols ("⇧⌘N"); empty when it has none
    platform::AxElement element;
};
