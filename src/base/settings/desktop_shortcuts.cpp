/*
 * Works out whether the user has to make shortcuts in the desktop's own settings, and supplies the
 * words and commands for that. The reason from missing() goes into note() as `why`. The size of
 * the list from highlight() or talk() goes to note() and label() as `lines`, which keeps the
 * instructions and row labels in step with the number of commands.
 */
#include "base/settings/desktop_shortcuts.h"

#include "base/shell/local_commands.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/privacy.h"

namespace DesktopShortcuts {

QString missing(platform::Desktop& desktop)
{
    platform::Hotkeys& h = desktop.hotkeys();
    // The reason is given only when both hold: the session is Wayland and the hotkeys are
    // unavailable. Unavailable hotkeys outside Wayland also give the empty answer.
    if (!desktop.privacy().wayland() || h.state() != platform::Hotkeys::State::unavailable)
        return QString();
    return h.why();
}

QList<Line> highlight() { return {{QStringLiteral("Pressed"), LocalCommands::highlight}}; }

QList<Line> talk()
{
    // The order matters: note() tells the user to bind the first command to the press and the
    // second to the release.
    return {{QStringLiteral("Pressed"), LocalCommands::talkStart}, {QStringLiteral("Let go"), LocalCommands::talkStop}};
}

QString note(const QString& why, qsizetype lines)
{
    QString text = QStringLiteral("Wayland gives no app the keys typed in other apps, and this desktop binds no "
                                  "shortcuts for apps (")
                   + why + QStringLiteral(").");
    // GNOME's custom shortcuts run their command when the keys are pressed, never when let go.
    if (lines > 1)
        return text
               + QStringLiteral(" Make two shortcuts in your desktop's keyboard settings (GNOME: Settings › Keyboard "
                                "› View and Customize Shortcuts › Custom Shortcuts; sway or i3: a line \"bindsym "
                                "<keys> exec <command>\" in its config for the first, \"bindsym --release <keys> "
                                "exec <command>\" for the second), one for each command below. "
                                "Where the desktop runs a command only when keys are pressed, as GNOME does, give "
                                "them two keys: the first starts listening, the second sends what you said.");
    // This text ends in a colon because the one command is shown after it.
    return text
           + QStringLiteral(" Make a shortcut in your desktop's keyboard settings (GNOME: Settings › Keyboard › "
                            "View and Customize Shortcuts › Custom Shortcuts; sway or i3: a line \"bindsym <keys> "
                            "exec <command>\" in its config) that runs this command:");
}

// For a single command line.when is ignored, so the "Pressed" of highlight() becomes "Command".
QString label(const Line& line, qsizetype lines) { return lines > 1 ? line.when : QStringLiteral("Command"); }

} // namespace DesktopShortcuts
