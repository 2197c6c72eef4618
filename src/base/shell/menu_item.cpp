/*
 * Builds menu rows as plain values and supplies the text and tree helpers that work on them. A
 * factory fills in the fields its kind uses and leaves the rest at their defaults; choose() later
 * picks the callback by kind. tidy() cleans one level of rows, and find() searches a finished tree
 * by id.
 */
#include "base/shell/menu_item.h"

#include <QStringList>

MenuItem MenuItem::separator()
{
    MenuItem m;
    m.kind = Kind::separator;
    return m;
}

MenuItem MenuItem::button(QString id, QString title, std::function<void()> action, QString shortcut)
{
    MenuItem m;
    m.kind = Kind::action;
    m.id = std::move(id);
    m.title = std::move(title);
    m.action = std::move(action);
    m.shortcut = std::move(shortcut);
    return m;
}

MenuItem MenuItem::checkbox(QString id, QString title, bool checked, std::function<void(bool)> toggle)
{
    MenuItem m;
    m.kind = Kind::check;
    m.id = std::move(id);
    m.title = std::move(title);
    m.checked = checked;
    m.toggle = std::move(toggle);
    return m;
}

MenuItem MenuItem::submenu(QString id, QString title, QList<MenuItem> children)
{
    MenuItem m;
    m.kind = Kind::submenu;
    m.id = std::move(id);
    m.title = std::move(title);
    m.children = std::move(children);
    return m;
}

void MenuItem::choose() const
{
    if (!enabled)
        return;
    // The row itself does not change: with `checked` true this calls toggle(false), and `checked`
    // still reads true afterwards.
    if (kind == Kind::action && action)
        action();
    else if (kind == Kind::check && toggle)
        toggle(!checked);
}

namespace MenuText {

QString row(const QString& text, int maxLength)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        const auto cat = c.category();
        const bool control
            = cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
        if (control) {
            pendingBlank = true;
            continue;
        }
        // The blank is written only when another character follows, so control characters at
        // either end leave nothing behind: "\tA\r\nB\n" becomes "A B".
        if (pendingBlank && !out.isEmpty())
            out += u' ';
        pendingBlank = false;
        out += c;
    }
    out = out.trimmed();
    if (maxLength > 1 && out.size() > maxLength) {
        // One place is kept for the "…": with a limit of 80, a text of 100 units keeps 79 and ends
        // up at 80, or at 79 when the cut would fall inside a surrogate pair.
        qsizetype cut = maxLength - 1;
        // Never split a surrogate pair.
        if (cut > 0 && out[cut - 1].isHighSurrogate())
            --cut;
        out = out.left(cut) + u'…';
    }
    return out;
}

QString keySequence(const QString& glyphs)
{
    QStringList parts;
    QString key;
    for (QChar c : glyphs) {
        switch (c.unicode()) {
        case 0x21E7:
            parts << QStringLiteral("Shift");
            break; // ⇧
        case 0x2303:
            parts << QStringLiteral("Meta");
            break; // ⌃
        case 0x2325:
            parts << QStringLiteral("Alt");
            break; // ⌥
        case 0x2318:
            parts << QStringLiteral("Ctrl");
            break; // ⌘
        default:
            key += c;
            break;
        }
    }
    // Modifiers alone make no key sequence, so "⌃⌥" gives an empty string.
    if (key.isEmpty())
        return {};
    parts << key.toUpper();
    return parts.join(u'+');
}

} // namespace MenuText

namespace MenuTree {

QList<MenuItem> tidy(QList<MenuItem> items)
{
    QList<MenuItem> out;
    out.reserve(items.size());
    for (MenuItem& m : items) {
        // A separator is kept only after a row that is not one, which covers the start and the
        // runs; the end needs the loop below. The children of submenus are not touched.
        if (m.isSeparator() && (out.isEmpty() || out.last().isSeparator()))
            continue;
        out.append(std::move(m));
    }
    while (!out.isEmpty() && out.last().isSeparator())
        out.removeLast();
    return out;
}

const MenuItem* find(const QList<MenuItem>& items, const QString& id)
{
    for (const MenuItem& m : items) {
        // The separator test keeps a search for an empty id from matching a separator. The result
        // points into `items`, so it is valid only while that list lives unchanged.
        if (!m.isSeparator() && m.id == id)
            return &m;
        if (const MenuItem* inner = find(m.children, id))
            return inner;
    }
    return nullptr;
}

QStringList ids(const QList<MenuItem>& items)
{
    QStringList out;
    for (const MenuItem& m : items)
        out << (m.isSeparator() ? QStringLiteral("-") : m.id);
    return out;
}

} // namespace MenuTree
