#pragma once
// The pen of draw mode: its width and colour from the settings, and a sample stroke that
// looks drawn by hand around a few words (the settings' preview shows it).
#include "base/foundation/setting.h"
#include "base/highlight/highlight_settings.h"
#include "base/look/palette.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace platform {
class Defaults;
}

namespace PenStyle {

struct Width {
    QString key;
    QString label;
    double points;
};
// Thin 2.5, Medium 4.0, Thick 7.0, in that order.
const QList<Width>& widths();

inline const Setting<QString>& widthSetting = highlight_settings::penWidth;
inline const Setting<QString>& colorSetting = highlight_settings::penColor;
inline constexpr double defaultWidth = 4.0;

// The stored width's row, 4.0 when nothing or an unknown key is stored.
double width(const platform::Defaults& defaults);
// The stored colour's row of the guide's table, pink when no row matches.
Palette::Tone color(const platform::Defaults& defaults);

// The sample loop for a rectangle, in y-up coordinates: 57 points over 1.12 turns, the part
// past one full turn at 0.92 of the vertical radius so the end passes just inside the start.
QList<QPointF> sample(const QRectF& r);
inline constexpr int samplePoints = 57;

} // namespace PenStyle
