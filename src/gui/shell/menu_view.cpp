/*
 * Turns rows of the menu model into QActions and QMenus, and prints such menus as indented text.
 * fillMenu() empties a menu, adapts the rows to this desktop and adds them one by one, calling
 * itself for submenus. Each action other than a separator carries its row's id as a property, by
 * which actionById() finds it again. The dump reads only the finished actions, not the model, so
 * it shows what Qt was really given.
 */
#include "gui/shell/menu_view.h"
#include "platform/words.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTextStream>

namespace gui {

// The doubling comes after the words are chosen, so an "&" brought in by Words::shown() is covered
// too: "Cut & Paste" becomes "Cut && Paste".
QString actionText(const QString& title)
{
    QString t = platform::Words::shown(title);
    t.replace(u'&', QStringLiteral("&&"));
    return t;
}

// Undoes the doubling in one pass: "Cut && Paste" gives "Cut & Paste" and "&File" gives "File".
// The second "&" of a pair is skipped, or it would be taken for a mnemonic mark; a lone "&" at the
// end is dropped.
QString shownText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The actions leave the widget at once but are destroyed by deleteLater(), because the caller may
// be running inside one of their handlers. The loop walks the list actions() returned, so removing
// from the widget doesn't disturb it.
void clearLater(QWidget* w)
{
    for (QAction* a : w->actions()) {
        w->removeAction(a);
        // A submenu owns its own menu action, so deleting the submenu takes the action along.
        // Submenus and actions with another parent are only detached, since their owner still
        // needs them.
        if (QMenu* sub = a->menu<QMenu*>(); sub && sub->parent() == w)
            sub->deleteLater();
        else if (a->parent() == w)
            a->deleteLater();
    }
}

namespace {

void addRow(QMenu* menu, const MenuItem& row)
{
    // Separators return early and so carry no id, and their enabled and visible flags are not
    // applied.
    if (row.isSeparator()) {
        menu->addSeparator();
        return;
    }
    QAction* action = nullptr;
    if (row.kind == MenuItem::Kind::submenu) {
        auto* sub = new QMenu(actionText(row.title), menu);
        fillMenu(sub, row.children);
        action = menu->addMenu(sub);
    } else {
        action = new QAction(actionText(row.title), menu);
        if (row.kind == MenuItem::Kind::check) {
            action->setCheckable(true);
            action->setChecked(row.checked);
            // triggered fires for a choice but not for setChecked(), so rebuilding a menu with a
            // checked row doesn't run its toggle. The handler is copied into the connection and
            // doesn't depend on the row living on.
            if (row.toggle)
                QObject::connect(action, &QAction::triggered, action, [toggle = row.toggle](bool on) { toggle(on); });
        } else if (row.action) {
            QObject::connect(action, &QAction::triggered, action, [run = row.action] { run(); });
        }
        if (!row.shortcut.isEmpty())
            action->setShortcut(QKeySequence(MenuText::keySequence(row.shortcut), QKeySequence::PortableText));
        menu->addAction(action);
    }
    action->setProperty(menuIdProperty, row.id);
    action->setEnabled(row.enabled);
    action->setVisible(row.visible);
}

} // namespace

namespace {
// The window commands as this desktop's window managers have them: a window is maximised
// where the Mac zooms it, and there is no bringing all of an app's windows to the front.
QList<MenuItem> desktopRows(const QList<MenuItem>& rows)
{
    QList<MenuItem> out;
    bool dropped = false;
    for (const MenuItem& row : rows) {
        if (row.id == QLatin1String("window.front")) {
            dropped = true;
            continue;
        }
        out.append(row);
        if (row.id == QLatin1String("window.zoom"))
            out.last().title = QStringLiteral("Maximize");
    }
    // Tidied only when a row was taken out, as that can leave separators with nothing between
    // them; other lists keep the model's rows as they came.
    return dropped ? MenuTree::tidy(std::move(out)) : out;
}
} // namespace

void fillMenu(QMenu* menu, const QList<MenuItem>& rows)
{
    clearLater(menu);
    for (const MenuItem& row : desktopRows(rows))
        addRow(menu, row);
}

// Looks at direct children only, not into submenus. The id should not be empty: a separator has no
// id property, which reads as an empty string and would match.
QAction* actionById(const QWidget* w, const QString& id)
{
    for (QAction* a : w->actions())
        if (a->property(menuIdProperty).toString() == id)
            return a;
    return nullptr;
}

namespace {
// A shortcut's first chord as this desktop writes it ("Ctrl+Shift+Z"), as the menu shows it.
QString keyOf(const QKeySequence& seq)
{
    if (seq.isEmpty())
        return {};
    // A sequence such as "Ctrl+K, Ctrl+C" gives just "Ctrl+K".
    return QKeySequence(seq[0]).toString(QKeySequence::PortableText);
}

// One item of the dump; false when the item prints nothing (hidden).
bool dumpItem(const QAction* a, QTextStream& out, int depth, int& lines)
{
    if (!a->isVisible())
        return false;
    const QString indent(depth * 4, u' ');
    // The count runs through the reference: a visible submenu with two visible plain rows adds 3,
    // one here and two from dumpMenu(). A hidden item returned above, so its whole submenu is left
    // out.
    ++lines;
    if (a->isSeparator()) {
        out << indent << QStringLiteral("────") << '\n';
        return true;
    }
    QString line = indent;
    if (a->isCheckable() && a->isChecked())
        line += QStringLiteral("✓ ");
    line += shownText(a->text()).replace(u'\t', QStringLiteral("  ⇥ "));
    if (const QString key = keyOf(a->shortcut()); !key.isEmpty())
        line += QStringLiteral("  ") + key;
    if (!a->isEnabled())
        line += QStringLiteral("  (dimmed)");
    // An action without the property reads as an empty string, so an empty title has to be ruled
    // out first or it would count as styled.
    if (!a->text().isEmpty() && a->property(styledTitleProperty).toString() == a->text())
        line += QStringLiteral("  [styled]");
    out << line << '\n';
    // Rows are printed down to depth 3; a submenu found at that depth gets its own line but is not
    // entered.
    if (const QMenu* sub = a->menu<QMenu*>(); sub && depth < 3)
        lines += dumpMenu(sub, out, depth + 1);
    return true;
}
} // namespace

int dumpMenu(const QMenu* menu, QTextStream& out, int depth)
{
    int lines = 0;
    for (const QAction* a : menu->actions())
        dumpItem(a, out, depth, lines);
    return lines;
}

int dumpMenuBar(const QMenuBar* bar, QTextStream& out)
{
    int lines = 0;
    for (const QAction* a : bar->actions())
        dumpItem(a, out, 0, lines);
    // Flushed here once for the whole tree; dumpMenu() leaves its text in the stream's buffer.
    out.flush();
    return lines;
}

} // namespace gui
