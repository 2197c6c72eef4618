#include "base/settings/settings_nav.h"

namespace {
// Whether a flag asked, and for which pane: a word that names no pane asks for General.
struct Asked {
    bool set = false;
    std::optional<SettingsPane> pane;
};
Asked& askedSlot()
{
    static Asked slot;
    return slot;
}
} // namespace

SettingsNav::SettingsNav(std::optional<SettingsPane> first, QObject* parent) : QObject(parent), pane_(first) {}

SettingsNav& SettingsNav::shared()
{
    // For the life of the process; it outlives the window.
    static SettingsNav* nav = new SettingsNav(askedSlot().pane);
    return *nav;
}

void SettingsNav::ask(std::optional<SettingsPane> pane) { askedSlot() = {true, pane}; }

std::optional<SettingsPane> SettingsNav::asked() { return askedSlot().pane; }

bool SettingsNav::wasAsked() { return askedSlot().set; }

void SettingsNav::takeAsked()
{
    if (const Asked a = std::exchange(askedSlot(), Asked{}); a.set)
        setPane(a.pane);
}

void SettingsNav::setPane(std::optional<SettingsPane> pane)
{
    if (pane == pane_)
        return;
    pane_ = pane;
    emit paneChanged();
}

void SettingsNav::setSearch(const QString& text)
{
    if (text == search_)
        return;
    search_ = text;
    emit searchChanged();
}
