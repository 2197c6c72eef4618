#pragma once
// The screen guide's colour table, which the highlighter's pen shares: each row a key (as
// stored in the settings), its label and its tone, in the order the pickers show them.
#include "base/look/palette.h"

#include <QList>
#include <QString>

namespace RingStyle {

struct Color {
    QString key;
    QString label;
    Palette::Tone tone;
};

const QList<Color>& colors();

} // namespace RingStyle
