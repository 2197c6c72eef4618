/*
 * Runs application menu rows from the keyboard through an event filter on the whole application.
 * eventFilter() picks out Ctrl key presses, rowFor() asks for the rows afresh and searches them,
 * and a match runs its action and consumes the key.
 */
#include "gui/shell/app_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace gui {

AppKeys::AppKeys(std::function<QList<MenuItem>()> rows, QObject* parent) : QObject(parent), rows_(std::move(rows))
{
    // The application object must already exist here; the destructor allows for it being gone.
    QCoreApplication::instance()->installEventFilter(this);
}

AppKeys::~AppKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

namespace {
// Searches depth first and returns the first match. A submenu row counts only for its children, so
// its own shortcut is not compared.
std::optional<MenuItem> appKeysRow(const QList<MenuItem>& rows, QKeyCombination key)
{
    for (const MenuItem& row : rows) {
        if (row.kind == MenuItem::Kind::submenu) {
            if (auto found = appKeysRow(row.children, key))
                return found;
            continue;
        }
        if (row.shortcut.isEmpty() || !row.enabled || !row.action)
            continue;
        const QKeySequence seq(MenuText::keySequence(row.shortcut), QKeySequence::PortableText);
        // A sequence of two or more strokes cannot match a single press.
        if (seq.count() == 1 && seq[0] == key)
            return row;
    }
    return std::nullopt;
}
} // namespace

std::optional<MenuItem> AppKeys::rowFor(QKeyCombination key) const
{
    return rows_ ? appKeysRow(rows_(), key) : std::nullopt;
}

bool AppKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A key the window's own shortcuts took never comes as a key press, so nothing runs twice.
    // Only keys with Ctrl are looked at: typing is left alone.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat() || !(key->modifiers() & Qt::ControlModifier))
        return QObject::eventFilter(watched, event);
    // Without the keypad flag, Ctrl+1 on the keypad equals a row's Ctrl+1.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (const std::optional<MenuItem> row = rowFor(QKeyCombination(mods, Qt::Key(key->key())))) {
        row->action();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace gui
