#pragma once
// The settings window's panes: their fixed identifiers, titles, symbols and colours, which of
// them an edition carries, and how the sidebar lists and groups them. Pure rules; the window
// only shows them.
#include "base/look/palette.h"
#include "base/shell/flavor.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

enum class SettingsPane {
    general,
    features,
    screenshots,
    lenses,
    magic,
    guide,
    enhance,
    dock,
    voice,
    models,
    toolbox,
    telegram,
    tracking,
    location,
    chief,
    support,
};

namespace SettingsPanes {

// Every pane in its fixed order.
const QList<SettingsPane>& all();
// The identifier, which is also the raw value ("screenshots" for Highlight).
QString id(SettingsPane pane);
QString title(SettingsPane pane);
QString icon(SettingsPane pane);
Palette::Tone color(SettingsPane pane);
// The pane whose identifier is exactly `raw` (case counts), else none.
std::optional<SettingsPane> fromRawValue(const QString& raw);
// The pane a person names: its identifier or the title the sidebar shows ("assistant" as well
// as "telegram", "Guide me" as well as "guide"), in any case; else none.
std::optional<SettingsPane> fromName(const QString& word);
// The words for the panes "--settings" opens (reachable()), as "--help" lists them: each shown
// title, lower case, with the identifier after it where that differs ("highlight (screenshots)").
QStringList names(Flavor edition, bool chiefOn);

// Whether the edition carries the pane; no edition carries Enhance.
bool inThisApp(SettingsPane pane, Flavor edition);
// The panes to list, in order: those the edition carries, Chief of Staff only while its labs
// switch is on.
QList<SettingsPane> visible(Flavor edition, bool chiefOn);
// The panes the window shows when asked for one ("--settings <pane>"), in order: the listed ones
// and Enhance, which no sidebar lists but which holds the enhancer's model picker (the full
// edition has no other place for it).
QList<SettingsPane> reachable(Flavor edition, bool chiefOn);

struct Group {
    std::optional<QString> header;
    QList<SettingsPane> panes;
    bool operator==(const Group&) const = default;
};
// The sidebar's sections: the public edition's three, else one holding every visible pane.
QList<Group> groups(Flavor edition, bool chiefOn);
// The sections as a search leaves them: a pane stays when its title holds the text, compared
// without case in the user's locale; identifiers are never searched; empty sections go.
QList<Group> filtered(const QList<Group>& groups, const QString& search, const QLocale& locale = QLocale());

} // namespace SettingsPanes
