/*
 * Maps tones and text roles to colours and fonts, taking the caller's palette and base font each
 * time, so nothing is kept that could go stale when the theme changes.
 */
#include "gui/checklist/checklist_look.h"

#include "base/look/palette.h"
#include "gui/shell/look.h"

namespace ChecklistLook {

QColor tone(ChecklistTexts::Tone t, const QPalette& p)
{
    switch (t) {
    case ChecklistTexts::Tone::doing:
        return Palette::blue().in(p);
    case ChecklistTexts::Tone::toDo:
        return p.color(QPalette::WindowText);
    case ChecklistTexts::Tone::detour:
        return Palette::purple().in(p);
    case ChecklistTexts::Tone::done:
        return Palette::green().in(p);
    case ChecklistTexts::Tone::other:
        break;
    }
    // Reached by `other` and by a number cast to Tone that matches no case.
    return Look::secondary(p);
}

QColor accent(const QPalette& p) { return p.color(QPalette::Highlight); }

QFont tagFont(const QFont& base) { return Look::font(base, Look::Text::caption, QFont::Medium); }

} // namespace ChecklistLook
