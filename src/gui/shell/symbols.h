#pragma once
// Symbol images by the names the app uses for them ("gearshape", "xmark", "play.fill"),
// drawn from the monochrome SVG icons of the Breeze icon theme (Debian package
// breeze-icon-theme) and tinted in one colour. A name the table does not know, or an icon
// file that is missing, draws the fallback: a dashed circle with a question mark, so a gap
// shows plainly instead of an empty space.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace Symbols {

// The icon theme the table points into.
QString theme();
// Every symbol name of the table, sorted.
QStringList names();
// The table's icon for a name ("actions/22/configure"), empty when the name is not there.
QString entry(const QString& symbol);
// The SVG file for a name, empty when the name is unknown or the theme is not installed.
QString file(const QString& symbol);
bool known(const QString& symbol);

// The symbol in `color`, `points` square at device pixel ratio `dpr`: points × dpr pixels, and
// the image carries the ratio, so it shows `points` square wherever it is drawn.
QImage image(const QString& symbol, const QColor& color, int points, qreal dpr = 1.0);
// Draws the symbol fitted and centred in `rect`.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);
// An icon for buttons and menus: drawn in the application palette's text colour when asked,
// so it follows a change of appearance, and dimmed when disabled.
QIcon icon(const QString& symbol);

} // namespace Symbols
