#pragma once
// The look vocabulary the windows share: the one type scale, the named spacings, hairline
// dividers, dimmed text colours and symbols drawn as labels.
#include "base/look/palette.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <optional>

class QFrame;
class QImage;
class QPixmap;
class QSize;
class QLabel;
class QWidget;

namespace Look {

// The platform's text styles. Sizes are the desktop's ratios to a 13-point body text, applied to
// the widget's own font, so a larger system font scales every style with it.
enum class Text {
    title,       // 20 on 13: page and mission titles
    title2,      // 17 on 13: list page headings
    title3,      // 15 on 13: sheet and card titles
    headline,    // 13 on 13, semibold
    body,        // the font as it is
    callout,     // 12 on 13
    subheadline, // 11 on 13
    caption,     // 10 on 13
    caption2,    // 9.5 on 13
};
// `base` in `style` (never below 7 points); `weight` overrides the style's own weight.
QFont font(QFont base, Text style, std::optional<QFont::Weight> weight = std::nullopt);

// Named spacings between the items of a layout, in device-independent pixels.
namespace Space {
inline constexpr int none = 0;
inline constexpr int hair = 2;
inline constexpr int tight = 4;
inline constexpr int small = 6;
inline constexpr int medium = 8;
inline constexpr int roomy = 10;
inline constexpr int large = 12;
inline constexpr int wide = 20;
} // namespace Space

// Named margins around a layout's contents, the same on every side.
namespace Margin {
inline constexpr QMargins none{0, 0, 0, 0};
inline constexpr QMargins tight{8, 8, 8, 8};
inline constexpr QMargins card{10, 10, 10, 10};
inline constexpr QMargins panel{12, 12, 12, 12};
inline constexpr QMargins sheet{14, 14, 14, 14};
inline constexpr QMargins page{20, 20, 20, 20};
inline constexpr QMargins wide{24, 24, 24, 24};
} // namespace Margin

// A horizontal hairline in the separator colour.
QFrame* divider(QWidget* parent);
// Sets a widget's text colour (plain, edit and button text alike) to one fixed colour.
void tint(QWidget* widget, const QColor& color);
// Sets a widget's text colour to a named colour, and keeps it that colour's variant for the
// scheme the widget is drawn in when the scheme changes while it is open.
void tint(QWidget* widget, const Palette::Tone& tone);
// Sets a widget's text colour to another colour of its palette (the link or the selection
// colour), kept when its palette changes.
void tint(QWidget* widget, QPalette::ColorRole from);
// Fills a widget's ground with a named colour, kept in the scheme like a tint.
void ground(QWidget* widget, const Palette::Tone& tone);
// Makes the widgets with a style sheet follow the application's palette when it changes, as
// other widgets do by themselves. Once per process, before the first window shows.
void followSchemeChanges();
// The secondary colour, and the fainter tertiary one.
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// `image` scaled to fit `box`, keeping its proportions, its corners rounded by `radius`.
QPixmap roundedPicture(const QImage& image, const QSize& box, qreal radius);
// A symbol `side` points square in one colour, as a label sized to it (named "symbol:<name>").
QLabel* symbol(const QString& name, const QColor& color, int side, QWidget* parent);
// A symbol `points` square in one colour, drawn for `widget`'s screen: as many pixels as its
// device pixel ratio asks for, so a label of `points` shows all of it, sharp.
QPixmap symbolPixmap(const QString& name, const QColor& color, int points, const QWidget* widget);

} // namespace Look
