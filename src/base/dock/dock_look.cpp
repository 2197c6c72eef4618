/*
 * Maps the stored look settings to colours and tile surfaces. The readers at the end fetch the
 * keys from the settings, and those keys then go into background and tile, which fall back to a
 * usual look for keys they don't know. The picker lists and the comparisons in color and tile
 * share plain strings, so a key must be spelled the same in both places.
 */
#include "base/dock/dock_look.h"

#include "base/dock/dock_settings.h"
#include "base/foundation/setting.h"

namespace DockLook {

namespace {
QColor alpha(QColor c, double a)
{
    // Replaces the colour's alpha instead of multiplying it, so a half-transparent tint gets the
    // same strength as an opaque one.
    c.setAlphaF(float(a));
    return c;
}
const QColor grey = QColor(0x8E, 0x8E, 0x93);
} // namespace

const QList<Choice>& tileStyles()
{
    static const QList<Choice> list{{"raised", "Raised"}, {"flat", "Flat"}, {"tinted", "Tinted"}};
    return list;
}

const QList<Choice>& darks()
{
    // Each key but "glass" needs its branch in color(); without one the choice would draw the
    // translucent material.
    static const QList<Choice> list{
        {"glass", "Glass"}, {"graphite", "Graphite"}, {"black", "Black"}, {"warmDark", "Warm dark"}};
    return list;
}

const QList<Choice>& lights()
{
    static const QList<Choice> list{
        {"glass", "Glass"}, {"white", "White"}, {"lightGrey", "Light grey"}, {"paper", "Warm paper"}};
    return list;
}

std::optional<QColor> color(const QString& key)
{
    if (key == QLatin1String("white"))
        return QColor::fromRgbF(1, 1, 1);
    if (key == QLatin1String("lightGrey"))
        return QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    if (key == QLatin1String("paper"))
        return QColor::fromRgbF(0.965f, 0.945f, 0.90f);
    if (key == QLatin1String("graphite"))
        return QColor::fromRgbF(0.17f, 0.17f, 0.17f);
    if (key == QLatin1String("black"))
        return QColor::fromRgbF(0.06f, 0.06f, 0.06f);
    if (key == QLatin1String("warmDark"))
        return QColor::fromRgbF(0.165f, 0.148f, 0.13f);
    return std::nullopt;
}

std::optional<QColor> background(bool dark, const QString& lightKey, const QString& darkKey)
{
    return color(dark ? darkKey : lightKey);
}

TileSurface tile(const QString& style, bool dark, const std::optional<QColor>& tint, const QColor& faint)
{
    TileSurface s;
    // Flat sets the fill alone; edge and shadows stay as TileSurface initialises them.
    if (style == QLatin1String("flat")) {
        s.fill = faint;
        return s;
    }
    if (style == QLatin1String("tinted")) {
        const QColor t = tint.value_or(grey);
        s.fill = alpha(t, dark ? 0.24 : 0.14);
        s.edgeWidth = 0.5;
        s.edgeTop = alpha(t, dark ? 0.35 : 0.25);
        return s;
    }
    // Raised has no test of its own: it is what remains after the two returns above, which is how
    // an unknown style ends up here.
    s.fill = alpha(Qt::white, dark ? 0.12 : 0.92);
    // Two layers, a wide soft one and a tight one close to the edge, both stronger in the dark
    // scheme.
    s.shadows = {{alpha(Qt::black, dark ? 0.45 : 0.12), dark ? 3.0 : 2.5, 1.5},
                 {alpha(Qt::black, dark ? 0.30 : 0.06), 0.5, 0.5}};
    s.edgeWidth = 0.75;
    s.edgeTop = alpha(Qt::white, dark ? 0.22 : 0.90);
    s.edgeFades = true;
    return s;
}

bool lit(bool hovering, const std::optional<QString>& renderHover, const QString& id)
{
    return hovering || (renderHover && *renderHover == id);
}

QString tileStyle(const platform::Defaults& d) { return dock_settings::tiles.get(d); }
QString lightKey(const platform::Defaults& d) { return dock_settings::light.get(d); }
QString darkKey(const platform::Defaults& d) { return dock_settings::dark.get(d); }
// Uses stored() where the others use get(), since lit() needs to tell an absent setting from a
// value.
std::optional<QString> renderHover(const platform::Defaults& d) { return dock_settings::renderHover.stored(d); }

} // namespace DockLook
