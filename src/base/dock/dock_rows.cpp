/*
 * Decides the open dock's rows and their measures from the inputs given, keeping nothing between
 * calls. shown builds the list top to bottom, and padding, caption and header describe its parts.
 * The agent grid goes through tileLimit, tilesShown and cell, while the scroll frame's height
 * comes from screenCap and scrollHeight.
 */
#include "base/dock/dock_rows.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <limits>

namespace DockRows {

bool editionHasChat(Flavor edition)
{
    switch (edition.value) {
    case Flavor::hobbet:
        return true;
    case Flavor::lumora:
        return Flavor::lumoraFeatures().contains(Feature::chat);
    case Flavor::mossby:
        return Flavor::mossbyFeatures().contains(Feature::chat);
    }
    return false;
}

QList<Row> shown(const DockInputs& in)
{
    // An unset gate counts as every feature off, where calling an empty std::function would throw.
    const auto on = [&](Feature f) { return in.on && in.on(f); };
    const bool isPublic = in.edition == Flavor::mossby;
    QList<Row> rows{Row::header};
    if (in.hasUnread && editionHasChat(in.edition))
        rows << Row::unread;
    // rowAbove puts the sessions row on one side of the screenshot row or the other; the two tests
    // exclude each other, so it can't appear twice.
    if (on(Feature::sessions) && in.rowAbove)
        rows << Row::sessionsAbove;
    if (on(Feature::capture))
        rows << Row::screenshot;
    if (on(Feature::sessions) && !in.rowAbove)
        rows << Row::sessionsBelow;
    if (on(Feature::lenses))
        rows << Row::snippets;

    // Collected apart from rows, because whether the caption is needed is known only once every
    // candidate has been tested.
    QList<Row> section;
    if (on(Feature::guide) && in.guide)
        section << Row::guide;
    // The public edition skips the guide switch for this row and the next, but both still need
    // their owner installed.
    if ((isPublic || on(Feature::guide)) && in.enhance)
        section << Row::enhance;
    if ((isPublic || on(Feature::guide)) && in.takeToChat)
        section << Row::takeToChat;
    if (on(Feature::voice) && in.voice)
        section << Row::voice;
    if (in.hasAgents && on(Feature::chat))
        section << Row::agents;
    if (!section.isEmpty())
        rows << Row::caption << section;

    // Added after the section, so the board alone does not bring up the caption.
    if (on(Feature::board) && in.board)
        rows << Row::board;
    return rows;
}

QMargins padding(Row row)
{
    // left, top, right, bottom
    switch (row) {
    case Row::header:
        return {0, 0, 0, 0};
    case Row::sessionsBelow:
    case Row::snippets:
        return {12, 0, 12, 12};
    case Row::caption:
        return {0, 0, 0, 4};
    case Row::agents:
        return {12, 4, 12, 12};
    case Row::unread:
    case Row::sessionsAbove:
    case Row::screenshot:
    case Row::guide:
    case Row::enhance:
    case Row::takeToChat:
    case Row::voice:
    case Row::board:
        return {12, 0, 12, 8};
    }
    return {};
}

QString caption(Flavor edition)
{
    return edition == Flavor::mossby ? QStringLiteral("Magic") : QStringLiteral("Agents");
}

QString captionTip(Flavor edition)
{
    return edition == Flavor::mossby ? QStringLiteral("These use your Claude plan") : QString();
}

Header header(const DockInputs& in)
{
    Header h;
    h.settings = in.settings;
    h.pin = in.on && in.on(Feature::pin);
    h.settingsRightPadding = h.pin ? 0 : 6;
    return h;
}

QString pinSymbol(bool pinned) { return pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"); }

double pinTurnDegrees(bool pinned) { return pinned ? 0 : 45; }

QString pinTip(bool pinned)
{
    return pinned ? QStringLiteral("Pinned to Claude's window. Click, or drag the dock away, to unpin")
                  : QStringLiteral("Pin to Claude's window: it follows Claude and makes room beside it");
}

QString pinNoPlace()
{
    return QStringLiteral("Pinned, but this desktop doesn't tell apps where Claude's window is, so the dock stays "
                          "beside its icon");
}

qint64 tileLimit(const std::optional<QString>& value)
{
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    if (!value || value->isEmpty())
        return none;
    // The \A and \z anchors match the whole string; a $ would also accept a trailing newline.
    // "+12" passes, while " 12" and "1e3" do not.
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!whole.match(*value).hasMatch())
        return none;
    bool ok = false;
    // The pattern does not bound the length, so a number too big for 64 bits is caught here
    // through ok.
    const qint64 n = value->toLongLong(&ok, 10);
    if (!ok)
        return none;
    // A negative limit cannot take agents away: it shows none.
    return std::max<qint64>(n, 0);
}

qint64 tileLimit()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString name = QStringLiteral("ZEPHLE_TILES");
    return tileLimit(env.contains(name) ? std::optional(env.value(name)) : std::nullopt);
}

qsizetype tilesShown(qsizetype agents, qint64 limit)
{
    // The result never exceeds agents, so narrowing it back to qsizetype loses nothing.
    return limit < 0 ? 0 : qsizetype(std::min<qint64>(agents, limit));
}

// Fills row by row: index 3 gives row 1, column 1.
Cell cell(qsizetype index) { return {int(index / 2), int(index % 2)}; }

double screenCap(std::optional<double> visibleHeight) { return visibleHeight ? *visibleHeight - 16 : 884; }

double scrollHeight(double gridHeight, double cap)
{
    double h = gridHeight <= 60 ? 60 : gridHeight;
    // The cap is applied after the minimum of 60 and so wins over it: on a very low screen the
    // frame may be shorter than 60.
    return std::min(h, cap);
}

// Compares the full grid height, not the result of scrollHeight, which never exceeds the cap. A
// column exactly as tall as the cap does not scroll.
bool scrolls(double gridHeight, double cap) { return cap < gridHeight; }

// From 300, a measured 300.5 is ignored and 300.6 is passed on, so rounding noise does not count
// as a change.
bool heightChanged(double stored, double measured) { return std::abs(measured - stored) > 0.5; }

} // namespace DockRows
