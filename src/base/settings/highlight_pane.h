#pragma once
// What the Highlight pane says: the paste targets it lists and the explanation of each, the
// picture-numbering help, the lines options and the texts built around the trigger chord.
#include "base/paste/paste_target.h"
#include "base/shell/flavor.h"

#include <QList>
#include <QString>

namespace HighlightPane {

// Whether the edition has the assistant's chat (the full edition always does).
bool hasChat(Flavor edition);
// The "Send to" options in order; chat only where the edition has it.
QList<PasteTarget> targets(Flavor edition);
// The explanation under the section for a stored target.
QString explanation(PasteTarget target, const QString& appName, bool chat);
// The stored "pasteTarget" as the footer explains it: none of the five reads as claude.
PasteTarget storedTarget(const QString& raw);

QString numberHelp(const QString& appName);
// "0" … "5", the 1 marked as the default.
QString linesLabel(int lines);
inline constexpr int maxLines = 5;

// "Start with ⌃⌥ (hold, then drag)".
QString chordSwitch(const QString& keysLabel);
// "What you draw with ⌃⌥, on the screen and in the picture that goes into Claude."
QString penFooter(const QString& keysLabel);
// In place of the "Finish when I let go of" choice where the desktop's own shortcut starts the
// highlight: it presses no keys that stay held.
inline const QString finishByShortcutNote
    = QStringLiteral("Started by your desktop's shortcut, a Highlight finishes when you let go of the mouse: no "
                     "keys stay held to let go of.");

inline const QString areaSymbol = QStringLiteral("camera.viewfinder");
inline const QString drawSymbol = QStringLiteral("pencil.tip.crop.circle");

} // namespace HighlightPane
