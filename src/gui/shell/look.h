#pragma once
// The small look pieces the windows share: hairline dividers, the smaller caption fonts, dimmed
// text colours and symbols drawn as labels.
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QFrame;
class QImage;
class QPixmap;
class QSize;
class QLabel;
class QPalette;
class QWidget;

namespace Look {

// A horizontal hairline in the separator colour.
QFrame* divider(QWidget* parent);
// `font` at `factor` of its size (never below 6 points): 0.85 the caption, 0.75 the smaller one,
// in `weight` when given.
QFont scaled(QFont font, double factor, std::optional<QFont::Weight> weight = std::nullopt);
// Sets a widget's text colour (plain, edit and button text alike).
void tint(QWidget* widget, const QColor& color);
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
