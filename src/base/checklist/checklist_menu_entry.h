#pragma once
// One entry of a checklist row's action menu, as a tree the windows turn into their menus:
// a divider, an entry that runs, or a submenu of entries.
#include <QList>
#include <QString>
#include <functional>

struct ChecklistMenuEntry {
    QString label;
    bool enabled = true;
    bool divider = false;
    QList<ChecklistMenuEntry> children; // a submenu when not empty
    std::function<void()> run;

    static ChecklistMenuEntry line() { return {QString(), true, true, {}, {}}; }
};
