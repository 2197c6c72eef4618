#pragma once
// The checklist windows' shared look: the colour of a state tag's tone, the accent, and the
// fonts the rows and cards use. Every view of the board draws through these, so a tag reads the
// same on a card, in the table and in the detail pane.
#include "base/checklist/checklist_texts.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace ChecklistLook {

QColor tone(ChecklistTexts::Tone tone, const QPalette& palette);
QColor accent(const QPalette& palette);
// The tag's words: caption size, medium weight.
QFont tagFont(const QFont& base);

} // namespace ChecklistLook
