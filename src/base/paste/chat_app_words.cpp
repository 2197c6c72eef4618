/*
 * Settles which app fills the Claude role and words the sentences about it. The setting and the
 * desktop are read in claudeRole, which returns a Named; the other functions word that value
 * without asking the desktop again, so a caller holding an old one gets words for the app as it
 * was then. A Named of kind none has an empty name, so the functions that put the name in a
 * sentence check the kind first.
 */
#include "base/paste/chat_app_words.h"

#include "base/paste/chat_apps.h"
#include "platform/workspace.h"

namespace ChatAppWords {

Named claudeRole(const platform::Defaults* defaults, const platform::Workspace& workspace)
{
    const QStringList ids = ChatApps::claudeApps(defaults);
    const QStringList& own = ChatApps::claudeAppsSetting.fallback;
    // An unset or empty setting gives the code's own list, so equality means that no other app was
    // named; a user's list equal to it counts the same.
    if (ids == own) {
        // The Claude app has no Linux build: its ids count only where one is here after all.
        for (const QString& id : ids)
            if (!workspace.runningApps(id).isEmpty() || workspace.applicationName(id))
                return {Named::Kind::claude, QStringLiteral("Claude")};
        return {};
    }
    // The running one of the set first, then the first the desktop has a file for.
    QString id;
    // With ids [a, b], b wins if only b runs with a window; if neither runs and only b has a
    // desktop file, b wins again; if neither has one, a is taken below.
    if (const auto app = ChatApps::running(workspace, ids); app && app->bundleId)
        id = *app->bundleId;
    if (id.isEmpty())
        for (const QString& each : ids)
            if (workspace.applicationName(each)) {
                id = each;
                break;
            }
    if (id.isEmpty())
        id = ids.value(0);
    // A user's list may hold one of the code's own ids beside others; when that one is picked, the
    // role is still Claude's.
    if (own.contains(id))
        return {Named::Kind::claude, QStringLiteral("Claude")};
    const std::optional<QString> name = workspace.applicationName(id);
    // An application may be known yet have an empty name; the id then stands in.
    return {Named::Kind::user, name && !name->isEmpty() ? *name : id};
}

QString noneSet()
{
    return QStringLiteral("No chat app is set: name yours in the ") + ChatApps::claudeAppsSetting.key
           + QStringLiteral(" setting, by its desktop-file id (such as org.xfce.mousepad).");
}

QString pasteInto(const Named& app)
{
    return app.kind == Named::Kind::none ? QStringLiteral("Paste into the chat app")
                                         : QStringLiteral("Paste into ") + app.name;
}

QString menusTab(const Named& app)
{
    switch (app.kind) {
    case Named::Kind::claude:
        return QStringLiteral("Claude app");
    case Named::Kind::user:
        return app.name;
    case Named::Kind::none:
        break;
    }
    return QStringLiteral("Chat app");
}

QString menusRead(const Named& app)
{
    const QString whose = app.kind == Named::Kind::user   ? app.name + QStringLiteral("'s")
                          : app.kind == Named::Kind::none ? QStringLiteral("the chat app's")
                                                          : QStringLiteral("the Claude app's");
    return QStringLiteral("Read live from ") + whose + QStringLiteral(" menus.");
}

QString openToSeeMenus(const Named& app)
{
    switch (app.kind) {
    case Named::Kind::claude:
        return QStringLiteral("Open the Claude app to see its menus and shortcuts here.");
    case Named::Kind::user:
        return QStringLiteral("Open ") + app.name + QStringLiteral(" to see its menus and shortcuts here.");
    case Named::Kind::none:
        break;
    }
    return noneSet();
}

QString notRunning(const Named& app)
{
    if (app.kind == Named::Kind::none)
        return noneSet();
    return app.name + QStringLiteral(" isn't running: open it, then try again.");
}

QString noMenuItem(const Named& app, const QString& title)
{
    if (app.kind == Named::Kind::none)
        return noneSet();
    return app.name + QStringLiteral(" has no \u201C") + title + QStringLiteral("\u201D in its menus.");
}

QString greyedOut(const Named& app, const QString& title)
{
    if (app.kind == Named::Kind::none)
        return noneSet();
    return QStringLiteral("\u201C") + title + QStringLiteral("\u201D is greyed out in ") + app.name
           + QStringLiteral(" just now.");
}

QString pasteThemYourself(const Named& app)
{
    // With no app set there is no message box to name, so the key press alone is given, not
    // noneSet's sentence.
    if (app.kind == Named::Kind::none)
        return QStringLiteral("press \u2318V where you want them.");
    return QStringLiteral("click in ") + app.name + QStringLiteral("'s message box and press \u2318V.");
}

} // namespace ChatAppWords
