#pragma once
// The one table of named colours every window draws with, and the rule that colours the author
// of a conversation line (a mission's colours are in base/agent_window/mission_palette.h).
//
// A colour may differ between light and dark drawing (the standard hues are a little
// brighter on dark), so each is a Tone resolved against the scheme it is drawn in; a view
// learns its scheme from its palette.
#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace Palette {

enum class Scheme { light, dark };

struct Tone {
    QColor light;
    QColor dark;
    QColor in(Scheme s) const { return s == Scheme::dark ? dark : light; }
    QColor in(const QPalette& p) const;
    bool operator==(const Tone& o) const { return light == o.light && dark == o.dark; }
};

// The scheme a palette draws in: dark when its window colour is below half lightness.
Scheme schemeOf(const QPalette& palette);

// The standard hues.
Tone red();
Tone orange();
Tone yellow();
Tone green();
Tone mint();
Tone teal();
Tone cyan();
Tone blue();
Tone indigo();
Tone purple();
Tone pink();
Tone gray();
// The words of a button that deletes: the red, and on dark its brighter high-contrast variant,
// as the plain red sinks into a dark grey button's face.
Tone destructive();
// Dimmed foreground text, the primary foreground (black on light, white on dark), the
// window background, the separator and the faint fill behind code and tables.
Tone secondary();
// Fainter than the secondary text: notes and counts beside it.
Tone tertiary();
Tone primary();
Tone windowBackground();
Tone separator();
Tone quaternaryFill();

// The named colours.
Tone background();
Tone card();
Tone edge();
Tone orbit();
Tone watch();
Tone task();
Tone officer();
Tone chat();
Tone lead();
Tone member();
Tone working();
Tone snippets();
Tone enhance();
QList<Tone> agentColors();

// A conversation author's colour.
Tone color(const QString& author);

// The two ends of the soft top-to-bottom gradient that fills a tile of a colour.
struct Gradient {
    QColor top;
    QColor bottom;
};
Gradient gradient(const QColor& color);

// The application palette of each scheme.
QPalette qpalette(Scheme scheme);

} // namespace Palette
