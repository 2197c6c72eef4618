#pragma once
// What the Settings window says where the desktop binds no shortcuts for apps and no app may
// watch the keys typed in others (a Wayland desktop without the GlobalShortcuts portal): the
// commands a shortcut of the desktop's own runs, each sending its line to the running app.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {
class Desktop;
}

namespace DesktopShortcuts {

// Why the desktop's own shortcuts stand in for the app's keys on `desktop` (a Wayland session
// whose desktop binds no shortcuts for apps); empty where the keys are heard or bound.
QString missing(platform::Desktop& desktop);

struct Line {
    QString when;    // "Pressed", "Let go"
    QByteArray line; // what the running app is sent
};

// The highlight: one command for the key's press.
QList<Line> highlight();
// The hold to talk: one for the press and one for the release (where the desktop runs one then).
QList<Line> talk();
// The note above the `lines` commands, with why the desktop's shortcuts are missing and where a
// desktop's own are made.
QString note(const QString& why, qsizetype lines);
// The label of a command's row: "Command", or "Pressed" and "Let go" where there are two.
QString label(const Line& line, qsizetype lines);

} // namespace DesktopShortcuts
