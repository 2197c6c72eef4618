/*
 * Holds one table of the settings panes and derives everything else from it: lookups by pane,
 * parsing of names, and the lists and sections the sidebar shows. An edition check feeds the
 * visible list, which feeds both the reachable list and the sections; a search then narrows those
 * sections. The table is built once on first use and never changes, so the remaining functions
 * depend only on their arguments.
 */
#include "base/settings/settings_pane.h"

#include <array>

namespace {

struct Row {
    SettingsPane pane;
    const char* id;
    const char* title;
    const char* icon;
    // A function rather than a tone, so the colour is asked for at each call and not fixed when
    // the table is built.
    Palette::Tone (*color)();
};

const std::array<Row, 16>& rows()
{
    // Rows must stand in the order of the SettingsPane enumerators, because row() uses the
    // enumerator as an index. A new pane needs an enumerator, a row at the same position and a
    // larger array size; a row out of place gives panes each other's titles and icons.
    static const std::array<Row, 16> r{{
        {SettingsPane::general, "general", "General", "gearshape.fill", Palette::gray},
        {SettingsPane::features, "features", "Features", "switch.2", Palette::blue},
        {SettingsPane::screenshots, "screenshots", "Highlight", "pencil.tip.crop.circle", Palette::blue},
        {SettingsPane::lenses, "lenses", "Snippets", "text.quote", Palette::snippets},
        {SettingsPane::magic, "magic", "Magic", "sparkles", Palette::indigo},
        {SettingsPane::guide, "guide", "Guide me", "hand.point.up.left.fill", Palette::pink},
        {SettingsPane::enhance, "enhance", "Enhance", "wand.and.stars", Palette::purple},
        {SettingsPane::dock, "dock", "Dock", "square.grid.2x2.fill", Palette::indigo},
        {SettingsPane::voice, "voice", "Voice", "waveform", Palette::pink},
        {SettingsPane::models, "models", "Models", "cpu.fill", Palette::purple},
        {SettingsPane::toolbox, "toolbox", "Toolbox", "wrench.and.screwdriver.fill", Palette::gray},
        {SettingsPane::telegram, "telegram", "Assistant", "paperplane.fill", Palette::cyan},
        {SettingsPane::tracking, "tracking", "Packages", "shippingbox.fill", Palette::green},
        {SettingsPane::location, "location", "Location", "location.fill", Palette::blue},
        {SettingsPane::chief, "chief", "Chief of Staff", "briefcase.fill", Palette::gray},
        {SettingsPane::support, "support", "Support", "heart.fill", Palette::red},
    }};
    return r;
}

// No bounds check: the pane must be one of the declared enumerators.
const Row& row(SettingsPane pane) { return rows()[static_cast<size_t>(pane)]; }

} // namespace

namespace SettingsPanes {

const QList<SettingsPane>& all()
{
    static const QList<SettingsPane> panes = [] {
        QList<SettingsPane> out;
        for (const Row& r : rows())
            out << r.pane;
        return out;
    }();
    return panes;
}

QString id(SettingsPane pane) { return QString::fromLatin1(row(pane).id); }
QString title(SettingsPane pane) { return QString::fromUtf8(row(pane).title); }
QString icon(SettingsPane pane) { return QString::fromLatin1(row(pane).icon); }
Palette::Tone color(SettingsPane pane) { return row(pane).color(); }

std::optional<SettingsPane> fromRawValue(const QString& raw)
{
    for (const Row& r : rows())
        if (raw == QLatin1String(r.id))
            return r.pane;
    return std::nullopt;
}

std::optional<SettingsPane> fromName(const QString& word)
{
    const QString w = word.trimmed();
    // A word of nothing but spaces is empty after trimming and names no pane.
    if (w.isEmpty())
        return std::nullopt;
    for (const Row& r : rows())
        if (w.compare(QLatin1String(r.id), Qt::CaseInsensitive) == 0
            || w.compare(QString::fromUtf8(r.title), Qt::CaseInsensitive) == 0)
            return r.pane;
    return std::nullopt;
}

QStringList names(Flavor edition, bool chiefOn)
{
    QStringList out;
    // Uses the reachable list, not the visible one, so Enhance is named although no sidebar lists
    // it.
    const QList<SettingsPane> listed = reachable(edition, chiefOn);
    for (const Row& r : rows()) {
        if (!listed.contains(r.pane))
            continue;
        const QString shown = QString::fromUtf8(r.title).toLower();
        const QString id = QString::fromLatin1(r.id);
        // The title alone is enough when it equals the identifier: "voice" stays "voice", while
        // Packages becomes "packages (tracking)".
        out << (shown == id ? shown : QStringLiteral("%1 (%2)").arg(shown, id));
    }
    return out;
}

bool inThisApp(SettingsPane pane, Flavor edition)
{
    using P = SettingsPane;
    // The first edition is defined by what it leaves out, so a new pane appears there by itself.
    // The other two name what they carry, and a new pane stays hidden in them until added.
    switch (edition.value) {
    case Flavor::hobbet:
        return pane != P::magic && pane != P::enhance;
    case Flavor::lumora:
        return pane == P::general || pane == P::features || pane == P::voice || pane == P::models || pane == P::toolbox
               || pane == P::telegram || pane == P::tracking || pane == P::location || pane == P::chief;
    case Flavor::mossby:
        return pane == P::general || pane == P::screenshots || pane == P::lenses || pane == P::dock || pane == P::magic
               || pane == P::guide || pane == P::support;
    }
    return false;
}

QList<SettingsPane> visible(Flavor edition, bool chiefOn)
{
    QList<SettingsPane> out;
    // Chief of Staff needs both the edition and the switch; in an edition that lacks it, turning
    // the switch on changes nothing.
    for (SettingsPane p : all())
        if (inThisApp(p, edition) && (p != SettingsPane::chief || chiefOn))
            out << p;
    return out;
}

QList<SettingsPane> reachable(Flavor edition, bool chiefOn)
{
    QList<SettingsPane> out;
    const QList<SettingsPane> listed = visible(edition, chiefOn);
    // Walks the full list again instead of appending Enhance, which keeps it in its fixed place
    // between Guide me and Dock.
    for (SettingsPane p : all())
        if (listed.contains(p) || p == SettingsPane::enhance)
            out << p;
    return out;
}

QList<Group> groups(Flavor edition, bool chiefOn)
{
    const QList<SettingsPane> shown = visible(edition, chiefOn);
    QList<Group> fixed;
    // These sections set their own order, with Dock ahead of Magic, unlike the fixed pane order. A
    // pane made visible in this edition must also be added here, or the sidebar leaves it out.
    if (edition == Flavor::mossby) {
        using P = SettingsPane;
        fixed = {{std::nullopt, {P::general}},
                 {std::nullopt, {P::screenshots, P::lenses, P::dock, P::magic, P::guide}},
                 {std::nullopt, {P::support}}};
    } else {
        fixed = {{std::nullopt, shown}};
    }
    QList<Group> out;
    for (const Group& g : fixed) {
        Group kept{g.header, {}};
        // The visible list has the last word: a pane named in a section but not visible is
        // dropped, and a section left with none goes too.
        for (SettingsPane p : g.panes)
            if (shown.contains(p))
                kept.panes << p;
        if (!kept.panes.isEmpty())
            out << kept;
    }
    return out;
}

QList<Group> filtered(const QList<Group>& groups, const QString& search, const QLocale& locale)
{
    // Only a truly empty search keeps everything. The text is not trimmed, so a single space
    // matches just titles containing one, such as "Guide me".
    if (search.isEmpty())
        return groups;
    // Case folded through the user's locale, so "İ" and "ß" fold as the user reads them.
    const QString needle = locale.toLower(search);
    QList<Group> out;
    for (const Group& g : groups) {
        Group kept{g.header, {}};
        // Searching "ma" in the three-section sidebar leaves one section holding only Magic.
        for (SettingsPane p : g.panes)
            if (locale.toLower(title(p)).contains(needle))
                kept.panes << p;
        if (!kept.panes.isEmpty())
            out << kept;
    }
    return out;
}

} // namespace SettingsPanes
