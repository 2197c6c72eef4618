#pragma once
// The persona's looks and its picture: a 512 × 512 PNG of the current look's colour with the
// look's white emblem, kept at "marlo/avatar.png" in the data home for the phone and other
// readers. Redrawn only when asked (the setup wizard on opening and on a change of look, the
// phone service when the file is missing); a change of name does not touch it.
#include "base/shell/marlo_look.h"

#include <QImage>
#include <QList>
#include <QString>

namespace platform {
class Defaults;
}

namespace Marlo {

// The four looks, in their fixed order.
const QList<MarloLook>& looks();
// "marlo.look" limited to 0…3 (absent: 0); the stored value itself is never corrected.
int lookIndex(const platform::Defaults& defaults);
int lookIndex();

inline constexpr int avatarSide = 512;
// "marlo/avatar.png" in the data home.
QString avatarFile();
// The picture of a look: its colour over the whole square, the emblem on top in white,
// 512 × 512 pixels whatever the screen's scale.
QImage avatarImage(int look);
// Draws the current look and writes it to `file` (folders made as needed), replacing the file
// in one step. False when nothing was written; the earlier picture then stays.
bool writeAvatar(const QString& file, int look);
void writeAvatar();

// A new look chosen: its index under "marlo.look", the time under "marlo.updated", then the
// picture redrawn into `avatar`. An index outside 0…3 is refused.
bool chooseLook(int look, platform::Defaults& defaults, double nowSeconds, const QString& avatar);

} // namespace Marlo
