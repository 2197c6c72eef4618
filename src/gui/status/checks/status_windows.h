#pragma once
// The live status card drawn off screen: the render mode reads one transcript once, draws the
// card into a PNG file and says in one line what it showed.
#include <QImage>
#include <QString>

class QWidget;
namespace foundation {
class Clock;
}

namespace StatusWindows {

struct Rendered {
    QString summary; // "steps this turn: 3 rows, 2 done; ask: …"
    bool written = false;
};

// Reads `transcript` once (no timer), shows it as the session named after its file, and writes
// the card as PNG to `out`, replacing a file there.
Rendered render(const QString& transcript, const QString& out, const foundation::Clock& clock);
// The widget laid out at its size and drawn at `dpr` pixels per point.
QImage picture(QWidget& widget, qreal dpr);

} // namespace StatusWindows
