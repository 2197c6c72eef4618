#pragma once
// How AT-SPI's answers read in the accessibility vocabulary the rules are written in: role
// numbers and states to "AXButton", "AXTextArea" and the like, and a menu item's key binding
// ("<Control>v", "Ctrl+Shift+V", GTK's "n;<Alt>f:n;<Control>n") to its character, modifier
// bits and glyph. Pure functions, so every toolkit's spelling is checked without a bus.
#include <QString>
#include <optional>

namespace platform::lnx::atspi {

// AT-SPI's role numbers the mapping names.
namespace Role {
inline constexpr quint32 checkBox = 7, checkMenuItem = 8, comboBox = 11, dialog = 16, frame = 23, label = 29, menu = 33,
                         menuBar = 34, menuItem = 35, popupMenu = 41, pushButton = 43, radioMenuItem = 45,
                         separator = 50, tearoffMenuItem = 59, text = 61, window = 69, application = 75, entry = 79,
                         passwordText = 40, paragraph = 73, section = 85, filler = 20, glassPane = 24, layeredPane = 30,
                         panel = 39;
} // namespace Role

// Bits of AT-SPI's state set (two 32-bit words read as one 64-bit set).
namespace State {
inline constexpr int active = 1, checked = 4, defunct = 6, editable = 7, enabled = 8, focused = 12, iconified = 15,
                     multiLine = 17, sensitive = 24, showing = 25, visible = 30;
} // namespace State

inline bool has(quint64 states, int bit) { return (states >> bit) & 1; }

// Roles whose name depends on their states (text boxes, combo boxes, editable sections).
inline bool roleNeedsStates(quint32 role)
{
    return role == Role::text || role == Role::entry || role == Role::comboBox || role == Role::section
           || role == Role::paragraph;
}

// The role of an element from its AT-SPI role, its states and its parent's role (menu items
// directly in a menu bar are the bar's items).
QString roleName(quint32 role, quint64 states, std::optional<quint32> parentRole);
// The subrole where the platform has one (secure text fields, dialogs, standard windows).
std::optional<QString> subroleName(quint32 role);
// Roles of top-level windows.
bool isWindowRole(quint32 role);
// Roles of a window that stands over another of its app's windows (a dialog, an alert).
bool isDialogRole(quint32 role);
// Roles of a plain container, which draws nothing of its own over what lies under it.
bool isContainerRole(quint32 role);
// Roles that sit in a menu and whose parent decides their own role.
bool isMenuRole(quint32 role);

// A menu item's key equivalent as the platform gives it: the character (upper case) or a glyph
// number, and the modifier bits (⇧ 1, ⌥ 2, ⌃ 4, 8 when ⌘ is not held). Ctrl is ⌘, Super is ⌃.
struct KeyEquivalent {
    QString character;
    qint64 glyph = 0;
    qint64 modifiers = 0;
};
std::optional<KeyEquivalent> keyEquivalent(const QString& binding);

} // namespace platform::lnx::atspi
