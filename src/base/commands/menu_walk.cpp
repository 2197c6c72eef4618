/*
 * Flattens an app's menu tree into a list of pressable commands. `read` sets the timeout, finds
 * the menu bar and passes each top menu to `walk`, which calls itself for submenus and lets
 * `keysOf` and `keys` render the shortcut of each listed item. One `Walk` goes by reference
 * through the whole recursion, so the results, the element budget and the `cut` flag belong to the
 * entire read, not to a single menu.
 */
#include "base/commands/menu_walk.h"

#include "platform/ax.h"

#include <QHash>

using platform::AxElement;
using platform::AxResult;

namespace MenuWalk {

namespace {

const QString separator = QStringLiteral(" \u203A ");

// A failed request and an answer of another type both give an empty list, so callers cannot tell
// them from an element without children.
QList<AxElement> children(platform::Accessibility& ax, const AxElement& e)
{
    const AxResult r = ax.attribute(e, QStringLiteral("AXChildren"));
    const auto* list = r.get<QList<AxElement>>();
    return list ? *list : QList<AxElement>{};
}

QString role(platform::Accessibility& ax, const AxElement& e)
{
    return ax.attribute(e, QStringLiteral("AXRole")).string();
}

// Matches the words anywhere in the title and in any letter case, so "Delete Chat" and "Hide
// Others" are both left out.
bool leftOut(const QString& title)
{
    static const QStringList words{QStringLiteral("Quit"), QStringLiteral("Log Out"), QStringLiteral("Sign Out"),
                                   QStringLiteral("Delete"), QStringLiteral("Hide")};
    for (const QString& w : words)
        if (title.contains(w, Qt::CaseInsensitive))
            return true;
    return false;
}

struct Walk {
    platform::Accessibility& ax;
    QList<MenuCommand> out{};
    int left = elementBudget;
    bool cut = false;

    // Counts one element looked at; false once the budget is spent.
    bool spend()
    {
        if (left > 0) {
            --left;
            return true;
        }
        // Set when an element is refused, not when the last one is spent: a walk of exactly 2000
        // elements counts as complete.
        cut = true;
        return false;
    }
};

// `element` is either a menu-bar item, whose child is an AXMenu, or an AXMenu itself, whose
// children are the items. The first loop brings both shapes down to one list. It charges each
// child and the second loop charges each item, so three plain items cost 1 + 3 under a bar item's
// menu but 3 + 3 in a submenu.
void walk(Walk& w, const AxElement& element, const QString& path, int depth)
{
    platform::Accessibility& ax = w.ax;
    QList<AxElement> items;
    for (const AxElement& c : children(ax, element)) {
        if (!w.spend())
            return;
        if (role(ax, c) == QLatin1String("AXMenu"))
            items << children(ax, c);
        else
            items << c;
    }
    for (const AxElement& item : std::as_const(items)) {
        if (!w.spend())
            return;
        const QString title = ax.attribute(item, QStringLiteral("AXTitle")).string();
        // Skipping untitled items, such as separators, keeps the rule that a command's title is
        // not empty.
        if (title.isEmpty())
            continue;
        // Looked for before `leftOut` is asked, so that filter applies to pressable items alone: a
        // submenu with "Delete" in its title is still opened and its items are judged one by one.
        std::optional<AxElement> submenu;
        for (const AxElement& c : children(ax, item))
            if (role(ax, c) == QLatin1String("AXMenu")) {
                submenu = c;
                break;
            }
        if (submenu) {
            if (title == QLatin1String("Services"))
                continue;
            // Top menus are walked at depth 1, so with a limit of 8 items up to seven submenus
            // down are read. A deeper submenu is skipped and marks the walk as cut, but its
            // siblings are still read.
            if (depth >= depthLimit)
                w.cut = true;
            else
                walk(w, *submenu, path + separator + title, depth + 1);
            continue;
        }
        if (leftOut(title))
            continue;
        // The shortcut costs three more requests to the app, so it is read last, for items that
        // will be listed.
        w.out.append({QUuid::createUuid(), path, title, keysOf(ax, item), item});
    }
}

} // namespace

std::optional<QList<MenuCommand>> read(platform::Accessibility& ax, qint64 pid,
                                       const std::function<void(const QString&)>& log)
{
    AxElement app = ax.application(pid);
    // Set ahead of the first request, so the query for the menu bar does not wait on the
    // platform's longer default.
    platform::Accessibility::setMessagingTimeout(app, timeoutSeconds);
    const AxResult bar = ax.attribute(app, QStringLiteral("AXMenuBar"));
    const auto* barElement = bar.get<AxElement>();
    // No list means the bar could not be read; a bar without items gives an empty list instead.
    if (!barElement)
        return std::nullopt;
    QList<AxElement> top = children(ax, *barElement);
    // The system's own menu at the left end, which a Linux app's menu bar does not have.
    if (!top.isEmpty() && ax.attribute(top.first(), QStringLiteral("AXTitle")).string() == QLatin1String("Apple"))
        top.removeFirst();
    Walk w{.ax = ax};
    for (const AxElement& item : std::as_const(top)) {
        // Breaks instead of returning, so the items read so far still reach the log line and the
        // caller.
        if (!w.spend())
            break;
        walk(w, item, ax.attribute(item, QStringLiteral("AXTitle")).string(), 1);
    }
    if (w.cut && log)
        log(QStringLiteral("claude menu: the walk stopped at %1 elements or %2 submenus deep, %3 items read")
                .arg(elementBudget)
                .arg(depthLimit)
                .arg(w.out.size()));
    return w.out;
}

QString keys(const QString& character, qint64 glyph, std::optional<qint64> modifiers)
{
    // Modifiers alone make no shortcut, so they are not looked at here.
    if (character.isEmpty() && glyph == 0)
        return {};
    static const QHash<qint64, QString> glyphs{{2, QStringLiteral("\u21E5")},   {4, QStringLiteral("\u21A9")},
                                               {9, QStringLiteral("Space")},    {11, QStringLiteral("\u21A9")},
                                               {23, QStringLiteral("\u232B")},  {27, QStringLiteral("\u238B")},
                                               {100, QStringLiteral("\u2190")}, {101, QStringLiteral("\u2192")},
                                               {104, QStringLiteral("\u2191")}, {106, QStringLiteral("\u2193")}};
    QString prefix;
    // Bit 8 works in reverse, taking ⌘ away. With "n", modifiers 0 give "⌘N" and 1 gives "⇧⌘N"; 9
    // (8 + 1) with glyph 100 gives "⇧←".
    if (modifiers) {
        if (*modifiers & 4)
            prefix += QStringLiteral("\u2303");
        if (*modifiers & 2)
            prefix += QStringLiteral("\u2325");
        if (*modifiers & 1)
            prefix += QStringLiteral("\u21E7");
        if (!(*modifiers & 8))
            prefix += QStringLiteral("\u2318");
    } else {
        prefix = QStringLiteral("\u2318");
    }
    // The character wins when both are given. A glyph outside the table adds nothing, leaving the
    // prefix by itself.
    return prefix + (character.isEmpty() ? glyphs.value(glyph) : character.toUpper());
}

QString keysOf(platform::Accessibility& ax, const AxElement& item)
{
    const QString character = ax.attribute(item, QStringLiteral("AXMenuItemCmdChar")).string();
    const AxResult g = ax.attribute(item, QStringLiteral("AXMenuItemCmdGlyph"));
    const AxResult m = ax.attribute(item, QStringLiteral("AXMenuItemCmdModifiers"));
    // A missing glyph becomes 0, which `keys` takes as none. Missing modifiers stay unset and
    // render as ⌘, just as 0 does.
    const qint64 glyph = g.get<qint64>() ? *g.get<qint64>() : 0;
    const std::optional<qint64> modifiers = m.get<qint64>() ? std::optional(*m.get<qint64>()) : std::nullopt;
    return keys(character, glyph, modifiers);
}

} // namespace MenuWalk
