/*
 * Offers commands to copy for desktops where the app's own shortcuts are missing. Other panes ask
 * desktopShortcutsStandIn first, or use the result of desktopShortcutRows to choose between these
 * rows and their own.
 */
#include "base/settings/desktop_shortcuts.h"
#include "base/settings/settings_sources.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <QLabel>
#include <QPushButton>

namespace gui {

// Both callbacks are tested before the reason is asked for, since calling an empty std::function
// throws. An empty reason means nothing is missing.
bool desktopShortcutsStandIn(SettingsSources& s)
{
    return s.shortcutsMissing && s.shortcutCommand && !s.shortcutsMissing().isEmpty();
}

// False means that nothing was added to the form, so the caller draws its own control.
bool desktopShortcutRows(SettingsForm& form, SettingsSources& s, const QList<DesktopShortcuts::Line>& lines)
{
    if (!desktopShortcutsStandIn(s))
        return false;
    const QString why = s.shortcutsMissing();
    form.note(DesktopShortcuts::note(why, lines.size()));
    for (const DesktopShortcuts::Line& l : lines) {
        const QString command = s.shortcutCommand(l.line);
        QLabel* shown = form.value(DesktopShortcuts::label(l, lines.size()), command);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        shown->setObjectName(QStringLiteral("command:") + QString::fromLatin1(l.line));
        // The command is captured by value, so Copy gives exactly the text shown in the row.
        QPushButton* copy = form.button(QStringLiteral("Copy"), [&s, command] {
            if (s.copyText)
                s.copyText(command);
        });
        copy->setObjectName(QStringLiteral("copy:") + QString::fromLatin1(l.line));
    }
    return true;
}

} // namespace gui
