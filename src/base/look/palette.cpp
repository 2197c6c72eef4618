/*
 * Holds the colours of the look as tones, pairs of a light and a dark colour from which a scheme
 * or a widget palette picks one. Base hues come first, and the named roles further down mostly
 * reuse them, so a change to one hue reaches each role built on it. color() maps an author's name
 * to such a role, and qpalette() builds a whole Qt palette from the tones and some fixed shades.
 */
#include "base/look/palette.h"

#include "base/foundation/graphemes.h"

namespace Palette {

namespace {
// fromRgb ignores the alpha byte, so the six-digit values used here come out opaque.
Tone hues(QRgb light, QRgb dark) { return {QColor::fromRgb(light), QColor::fromRgb(dark)}; }
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}
} // namespace

QColor Tone::in(const QPalette& p) const { return in(schemeOf(p)); }

// Judges by the window colour's lightness, from 0 to 255. The window shades set by qpalette() lie
// well apart, 236 for light and 50 for dark, so its palettes are read back as the scheme they were
// made for.
Scheme schemeOf(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Scheme::dark : Scheme::light;
}

// The desktop's standard hues in their light and dark variants.
Tone red() { return hues(0xFF3B30, 0xFF453A); }
Tone destructive() { return hues(0xFF3B30, 0xFF6961); }
Tone orange() { return hues(0xFF9500, 0xFF9F0A); }
Tone yellow() { return hues(0xFFCC00, 0xFFD60A); }
Tone green() { return hues(0x28CD41, 0x32D74B); }
Tone mint() { return hues(0x00C7BE, 0x63E6E2); }
Tone teal() { return hues(0x30B0C7, 0x40C8E0); }
Tone cyan() { return hues(0x32ADE6, 0x64D2FF); }
Tone blue() { return hues(0x007AFF, 0x0A84FF); }
Tone indigo() { return hues(0x5856D6, 0x5E5CE6); }
Tone purple() { return hues(0xAF52DE, 0xBF5AF2); }
Tone pink() { return hues(0xFF2D55, 0xFF375F); }
Tone gray() { return hues(0x8E8E93, 0x98989D); }

Tone secondary() { return {withAlpha(Qt::black, 0.5), withAlpha(Qt::white, 0.55)}; }
Tone tertiary()
{
    // The secondary colour at 70 % of its strength.
    Tone t = secondary();
    // Scales the alpha already there: 0.5 becomes 0.35 in light, 0.55 becomes 0.385 in dark.
    t.light.setAlphaF(t.light.alphaF() * 0.7f);
    t.dark.setAlphaF(t.dark.alphaF() * 0.7f);
    return t;
}
Tone primary() { return {QColor(Qt::black), QColor(Qt::white)}; }
Tone windowBackground() { return hues(0xECECEC, 0x323232); }
Tone separator() { return {withAlpha(Qt::black, 0.1), withAlpha(Qt::white, 0.1)}; }
Tone quaternaryFill() { return {QColor(116, 116, 128, 20), QColor(118, 118, 128, 46)}; }

Tone background() { return windowBackground(); }
// Translucent white in both schemes, so the background shows through and the card is lighter than
// what lies under it.
Tone card() { return {withAlpha(Qt::white, 0.75), withAlpha(Qt::white, 0.06)}; }
Tone edge() { return separator(); }
Tone orbit() { return blue(); }
Tone watch() { return green(); }
Tone task() { return purple(); }
Tone officer() { return pink(); }
Tone chat() { return teal(); }
Tone lead() { return indigo(); }
Tone member() { return cyan(); }
Tone working() { return yellow(); }
Tone snippets() { return orange(); }
// One colour for both schemes.
Tone enhance()
{
    const QColor c = QColor::fromRgbF(0.42f, 0.33f, 0.80f, 1.0f);
    return {c, c};
}

QList<Tone> agentColors() { return {cyan(), mint(), teal(), blue(), green(), purple()}; }

// The fixed names must match exactly, case included. "QA" counts as an officer, "Anna" as a
// member.
Tone color(const QString& author)
{
    if (author == QLatin1String("Lead"))
        return lead();
    if (author == QLatin1String("Watcher"))
        return watch();
    if (author == QLatin1String("Agent"))
        return orbit();
    // Must come before the test for capitals: an empty name equals its own upper case and would
    // pass as an officer.
    if (author.isEmpty())
        return secondary();
    // Role abbreviations such as CEO or QA; digits and punctuation do not change case.
    if (foundation::graphemeCount(author) <= 4 && author == author.toUpper())
        return officer();
    return member();
}

Gradient gradient(const QColor& color)
{
    // A gentle lift at the top and a little depth at the bottom, like the desktop's own
    // single-colour gradients.
    return {color.lighter(112), color.darker(106)};
}

// Sets each role for all colour groups at once and then overrides the disabled texts.
QPalette qpalette(Scheme scheme)
{
    QPalette p;
    const bool dark = scheme == Scheme::dark;
    const QColor window = windowBackground().in(scheme);
    // Not fully opaque: 217 of 255 is about 85 %, and the 64 of `dim` about 25 %.
    const QColor text = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    const QColor base = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white);
    const QColor button = dark ? QColor(0x4A, 0x4A, 0x4A) : QColor(0xFA, 0xFA, 0xFA);
    const QColor accent = blue().in(scheme);
    const QColor dim = dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 64);

    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xF4, 0xF5, 0xF5));
    p.setColor(QPalette::ToolTipBase, dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xFF, 0xFF, 0xF0));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, secondary().in(scheme));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, red().in(scheme));
    p.setColor(QPalette::Light, dark ? QColor(0x5A, 0x5A, 0x5A) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, dark ? QColor(0x48, 0x48, 0x48) : QColor(0xE3, 0xE3, 0xE3));
    p.setColor(QPalette::Mid, dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xB8, 0xB8, 0xB8));
    p.setColor(QPalette::Dark, dark ? QColor(0x20, 0x20, 0x20) : QColor(0x9F, 0x9F, 0x9F));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 90));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, purple().in(scheme));
    // Has to follow the calls above, since setColor without a group also writes the disabled group
    // and would undo this.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

} // namespace Palette
