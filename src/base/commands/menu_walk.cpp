#include "base/commands/menu_walk.h"

#include "platform/ax.h"

#include <QHash>

using platform::AxElement;
using platform::AxResult;

namespace MenuWalk {

namespace {

const QString separator = QStringLiteral(" \u203A ");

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

bool leftOut(const QString& title)
{
    static const QStringList words{QStringLiteral("Quit"), QStringLiteral("Log Out"), QStringLiteral("Sign Out"),
                                   QStringLiteral("Delete"), QStringLiteral("Hide")};
    for (const QString& w : words)
        if (title.contains(w, Qt::CaseInsensitive))
            return true;
    return false;
}

void walk(platform::Accessibility& ax, const AxElement& element, const QString& path, QList<MenuCommand>& out)
{
    QList<AxElement> items;
    for (const AxElement& c : children(ax, element)) {
        if (role(ax, c) == QLatin1String("AXMenu"))
            items << children(ax, c);
        else
            items << c;
    }
    for (const AxElement& item : std::as_const(items)) {
        const QString title = ax.attribute(item, QStringLiteral("AXTitle")).string();
        if (title.isEmpty())
            continue;
        std::optional<AxElement> submenu;
        for (const AxElement& c : children(ax, item))
            if (role(ax, c) == QLatin1String("AXMenu")) {
                submenu = c;
                break;
            }
        if (submenu) {
            if (title != QLatin1String("Services"))
                walk(ax, *submenu, path + separator + title, out);
            continue;
        }
        if (leftOut(title))
            continue;
        out.append({QUuid::createUuid(), path, title, keysOf(ax, item), item});
    }
}

} // namespace

std::optional<QList<MenuCommand>> read(platform::Accessibility& ax, qint64 pid)
{
    AxElement app = ax.application(pid);
    platform::Accessibility::setMessagingTimeout(app, timeoutSeconds);
    const AxResult bar = ax.attribute(app, QStringLiteral("AXMenuBar"));
    const auto* barElement = bar.get<AxElement>();
    if (!barElement)
        return std::nullopt;
    QList<AxElement> top = children(ax, *barElement);
    if (!top.isEmpty())
        top.removeFirst(); // the system's own menu at the left end
    QList<MenuCommand> out;
    for (const AxElement& item : std::as_const(top))
        walk(ax, item, ax.attribute(item, QStringLiteral("AXTitle")).string(), out);
    return out;
}

QString keys(const QString& character, qint64 glyph, std::optional<qint64> modifiers)
{
    if (character.isEmpty() && glyph == 0)
        return {};
    static const QHash<qint64, QString> glyphs{{2, QStringLiteral("\u21E5")},   {4, QStringLiteral("\u21A9")},
                                               {9, QStringLiteral("Space")},    {11, QStringLiteral("\u21A9")},
                                               {23, QStringLiteral("\u232B")},  {27, QStringLiteral("\u238B")},
                                               {100, QStringLiteral("\u2190")}, {101, QStringLiteral("\u2192")},
                                               {104, QStringLiteral("\u2191")}, {106, QStringLiteral("\u2193")}};
    QString prefix;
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
    return prefix + (character.isEmpty() ? glyphs.value(glyph) : character.toUpper());
}

QString keysOf(platform::Accessibility& ax, const AxElement& item)
{
    const QString character = ax.attribute(item, QStringLiteral("AXMenuItemCmdChar")).string();
    const AxResult g = ax.attribute(item, QStringLiteral("AXMenuItemCmdGlyph"));
    const AxResult m = ax.attribute(item, QStringLiteral("AXMenuItemCmdModifiers"));
    const qint64 glyph = g.get<qint64>() ? *g.get<qint64>() : 0;
    const std::optional<qint64> modifiers = m.get<qint64>() ? std::optional(*m.get<qint64>()) : std::nullopt;
    return keys(character, glyph, modifiers);
}

} // namespace MenuWalk
