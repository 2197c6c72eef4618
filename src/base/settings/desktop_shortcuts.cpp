#include "base/settings/desktop_shortcuts.h"

#include "base/shell/local_commands.h"

namespace DesktopShortcuts {

QList<Line> highlight() { return {{QStringLiteral("Pressed"), LocalCommands::highlight}}; }

QList<Line> talk()
{
    return {{QStringLiteral("Pressed"), LocalCommands::talkStart}, {QStringLiteral("Let go"), LocalCommands::talkStop}};
}

QString note(const QString& why)
{
    return QStringLiteral("Wayland gives no app the keys typed in other apps, and this desktop binds no shortcuts "
                          "for apps (")
           + why
           + QStringLiteral(
               "). Make a shortcut in your desktop's keyboard settings (on sway or i3, a line \"bindsym <keys> "
               "exec <command>\" in its config) that runs this command:");
}

QString label(const Line& line, qsizetype lines) { return lines > 1 ? line.when : QStringLiteral("Command"); }

} // namespace DesktopShortcuts
