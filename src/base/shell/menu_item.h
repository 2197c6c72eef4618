#pragma once
// One row of a menu as plain data: the menu-bar menu and the main menu are built as trees of
// these, so every rule about which rows show, their titles, keys and states is testable
// without widgets. The views in gui/shell only show a tree and route the choices back.
#include <QList>
#include <QString>
#include <functional>

struct MenuItem {
    enum class Kind { action, check, separator, submenu };

    Kind kind = Kind::action;
    // A stable command id ("settings", "agent:chat", "window.minimize"); tests and the dump
    // find rows by it. Separators have none.
    QString id;
    // The title exactly as the user reads it: "&" is a plain character here, the views escape it.
    QString title;
    // The key equivalent in menu glyphs, "⌘," or "⇧⌘Z"; empty for none. keySequence() turns it
    // into the desktop's form.
    QString shortcut;
    bool enabled = true;
    // Platform rows the desktop keeps but does not show; rows whose condition is false are
    // left out of the tree instead.
    bool visible = true;
    bool checked = false;

    std::function<void()> action;     // action rows
    std::function<void(bool)> toggle; // check rows: called with the new state
    QList<MenuItem> children;         // submenus

    static MenuItem separator();
    static MenuItem button(QString id, QString title, std::function<void()> action, QString shortcut = {});
    static MenuItem checkbox(QString id, QString title, bool checked, std::function<void(bool)> toggle);
    static MenuItem submenu(QString id, QString title, QList<MenuItem> children);

    bool isSeparator() const { return kind == Kind::separator; }
    // Runs the row's action as a choice of the user would: a check row gets the flipped state.
    void choose() const;
};

namespace MenuText {
// A text that comes from outside (a persona name, a mission title) made fit for one menu row:
// line breaks, tabs and other control characters become one blank each run, blanks at the
// ends go, and a very long text is cut with "…".
QString row(const QString& text, int maxLength = 80);
// The menu glyphs in the form the desktop's key sequences are written: ⌘ is Ctrl, ⌃ Meta,
// ⌥ Alt, ⇧ Shift ("⌘," gives "Ctrl+,", "⇧⌘Z" gives "Shift+Ctrl+Z"). Empty stays empty.
QString keySequence(const QString& glyphs);
} // namespace MenuText

namespace MenuTree {
// Drops separators at the start and the end and collapses runs of them, as a menu shows them.
QList<MenuItem> tidy(QList<MenuItem> items);
// The first row with this id anywhere in the tree, depth first; null when there is none.
const MenuItem* find(const QList<MenuItem>& items, const QString& id);
// The ids of the rows of one level, separators as "-".
QStringList ids(const QList<MenuItem>& items);
} // namespace MenuTree
