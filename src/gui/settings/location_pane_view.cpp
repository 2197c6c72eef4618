/*
 * Fills two settings panes by adding rows to the form they are given, and keeps no state of its
 * own. Labels and switches show what the sources report at the moment of drawing, while the button
 * and switch handlers capture the bare source pointer, so that source has to outlive the form. A
 * pane whose source is null ends early with a note.
 */
#include "base/settings/location_pane.h"
#include "base/settings/settings_sources.h"
#include "base/shell/location.h"
#include "base/shell/mac_access.h"
#include "base/shell/shell_settings.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

void locationPane(SettingsForm& form, PaneContext& ctx)
{
    Location* l = ctx.sources.location;
    form.section(QStringLiteral("Location"));
    if (!l) {
        form.note(QStringLiteral("Location is not running in this start."));
        return;
    }
    if (l->status() == LocationPane::restrictedStatus) {
        form.note(LocationPane::unavailable);
        // Sharing left on from elsewhere can still be stopped.
        if (l->share())
            form.toggle(LocationPane::shareLabel, true, true, [l](bool on) { l->setShare(on); });
        return;
    }
    form.value(QStringLiteral("Location"), l->label());
    if (!l->allowed())
        form.button(LocationPane::allowLabel, [l] { l->request(); });
    form.toggle(LocationPane::shareLabel, l->share(), LocationPane::shareEnabled(l->allowed(), l->share()),
                [l](bool on) { l->setShare(on); });
    form.footer(LocationPane::footer);
}

void chiefPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    // Tested before the section is opened, so with no defaults or the setting off the pane stays
    // empty, without even a heading.
    if (!s.defaults || !shell_settings::chief.get(*s.defaults))
        return;
    MacAccess* a = s.macAccess;
    form.section(LocationPane::chiefHeader);
    if (!a) {
        form.note(QStringLiteral("Calendar and Mail access are not running in this start."));
        return;
    }
    form.value(QStringLiteral("Calendar"), a->calendarLabel());
    // Full access is 3; every other state keeps the button.
    if (a->calendar() != 3)
        form.button(LocationPane::calendarAllow, [a] { a->requestCalendar(); });
    form.value(QStringLiteral("Mail"), LocationPane::mailRow(a->mailNote()));
    // Compared with the raw mail note, not with the text mailRow makes of it for display.
    if (a->mailNote() != MacAccess::allowed)
        form.button(LocationPane::mailAllow, [a] { a->requestMail(); });
    form.footer(LocationPane::chiefFooter);
}

} // namespace gui
