/*
 * Maps each fleet layout to a raw text and a separate display label, and raw text back to a
 * layout. Reading back has no table of its own: it compares against `raw` for every entry of
 * `all`.
 */
#include "base/fleet/fleet_layout.h"

namespace FleetLayouts {

QList<FleetLayout> all()
{
    // A layout left out here is never found by `fromRaw`, even when `raw` and `label` know it.
    return {FleetLayout::outline, FleetLayout::board,  FleetLayout::org,
            FleetLayout::teams,   FleetLayout::radial, FleetLayout::table};
}

QString raw(FleetLayout l)
{
    switch (l) {
    case FleetLayout::outline:
        return QStringLiteral("outline");
    case FleetLayout::board:
        return QStringLiteral("board");
    case FleetLayout::org:
        return QStringLiteral("org");
    case FleetLayout::teams:
        return QStringLiteral("teams");
    case FleetLayout::radial:
        return QStringLiteral("radial");
    case FleetLayout::table:
        return QStringLiteral("table");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("outline");
}

QString label(FleetLayout l)
{
    switch (l) {
    case FleetLayout::outline:
        return QStringLiteral("Outline");
    case FleetLayout::board:
        return QStringLiteral("Cards");
    case FleetLayout::org:
        return QStringLiteral("People");
    case FleetLayout::teams:
        return QStringLiteral("Org by team");
    case FleetLayout::radial:
        return QStringLiteral("Radial");
    case FleetLayout::table:
        return QStringLiteral("Table");
    }
    return QStringLiteral("Outline");
}

// The match is exact and case-sensitive: "board" is found, its label "Cards" is not.
std::optional<FleetLayout> fromRaw(const QString& text)
{
    for (FleetLayout l : all())
        if (raw(l) == text)
            return l;
    return std::nullopt;
}

// Empty or unknown text falls back to the outline.
FleetLayout shown(const QString& text) { return fromRaw(text).value_or(FleetLayout::outline); }

} // namespace FleetLayouts
