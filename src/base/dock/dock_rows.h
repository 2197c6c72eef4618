#pragma once
// The open dock's column as rules: which rows it shows in which order, their outer paddings,
// the section caption, the header's buttons, the agent grid's tile limit and places, and the
// height of the column's scroll frame.
#include "base/dock/dock_inputs.h"

#include <QList>
#include <QMargins>
#include <QString>
#include <optional>

namespace DockRows {

enum class Row {
    header,
    unread,
    sessionsAbove,
    screenshot,
    sessionsBelow,
    snippets,
    caption,
    guide,
    enhance,
    takeToChat,
    voice,
    agents,
    board,
};

// The rows shown, top to bottom. A row whose owner is not installed is left out, and the
// caption heads the rows under it only while one of them shows.
QList<Row> shown(const DockInputs& in);
// Whether the edition allows the chat feature by itself (the unread list and the floating
// icon's marks ask only this, not the user's switch).
bool editionHasChat(Flavor edition);

// Space around a row, in points.
QMargins padding(Row row);

// The caption: "Magic" with a tooltip in the public edition, "Agents" without one elsewhere.
QString caption(Flavor edition);
QString captionTip(Flavor edition);

// The header's buttons right of the title, and the settings button's right padding.
struct Header {
    bool settings = false;
    bool pin = false;
    int settingsRightPadding = 0;
    bool operator==(const Header&) const = default;
};
Header header(const DockInputs& in);
QString pinSymbol(bool pinned);
double pinTurnDegrees(bool pinned);
QString pinTip(bool pinned);
// What the pinned dock says, once and in its pin's tooltip, where the desktop gives no place on
// the screen for Claude's window (a Wayland client's, outside KDE and sway).
QString pinNoPlace();

// The most agent tiles the grid shows, from ZEPHLE_TILES: absent, empty, not a whole decimal
// number (an optional sign and digits, nothing else) or out of range is no limit; a negative
// number shows none.
qint64 tileLimit(const std::optional<QString>& value);
// The process's limit, read afresh.
qint64 tileLimit();
// How many of `agents` the grid shows.
qsizetype tilesShown(qsizetype agents, qint64 limit);
// The place of the i-th tile: row and column of two 84-point columns, left column first.
struct Cell {
    int row = 0;
    int column = 0;
    bool operator==(const Cell&) const = default;
};
Cell cell(qsizetype index);
inline constexpr int tileWidth = 84;
inline constexpr int tileHeight = 72;
inline constexpr int gridGap = 8;

// The column's scroll frame: the reported height, at least 60, at most the screen's visible
// height less 16 (884 without a screen); scroll bars only when the column is taller than that.
double screenCap(std::optional<double> visibleHeight);
double scrollHeight(double gridHeight, double cap);
bool scrolls(double gridHeight, double cap);
// Whether a measured height is a change worth passing on: more than half a point.
bool heightChanged(double stored, double measured);

inline constexpr int columnWidth = 200;
inline constexpr int rowWidth = 176;
inline constexpr int headerHeight = 44;

} // namespace DockRows
