/*
 * Turns the enhance model's state into the window's buttons and texts, and works out where the
 * window and the pill go. The text functions keep nothing, so a view has to ask again once the
 * model or the time has changed. Placement reckons with the window's outer frame but hands back
 * the client rectangle inside it, and both window and pill end up in onScreen. Only a pill drag
 * holds state: its first move records the press and the release clears it.
 */
#include "base/enhance/enhance_page.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_request.h"
#include "base/foundation/graphemes.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace EnhancePage {

Controls controls(const EnhanceModel& m, PasteTarget target)
{
    Controls c;
    const bool words = !m.draft().trimmed().isEmpty();
    c.enhance = !m.working() && words;
    c.copy = !m.result().isEmpty();
    c.send = !m.working() && (!m.result().isEmpty() || words || !m.shots().isEmpty());
    c.sendLabel = QStringLiteral("Send to ") + PasteTargets::chatAppName(target);
    c.sendTooltip = m.result().isEmpty() ? QStringLiteral("Sends your ask as you wrote it, with the pictures")
                                         : QStringLiteral("Sends the enhanced prompt, with the pictures");
    return c;
}

QString waiting(const QDateTime& since, const QDateTime& now)
{
    // msecsTo is negative when the clock was set back after the start, hence the floor of 0.
    // Seconds are cut, not rounded: 2999 ms reads "2s".
    const qint64 s = std::max<qint64>(0, since.msecsTo(now) / 1000);
    return QString::number(s) + QStringLiteral("s \u00B7 Thinking");
}

Overlay overlay(const EnhanceModel& m, const QDateTime& now)
{
    // The order of the tests is the rule: a running job comes before all else, and a result hides
    // a problem that is still set.
    if (m.working())
        return {Overlay::Kind::waiting, waiting(m.since(), now)};
    if (!m.result().isEmpty())
        return {};
    if (m.problem())
        return {Overlay::Kind::problem, *m.problem()};
    return {Overlay::Kind::hint, resultHint};
}

QString stripHint(const QString& keysLabel)
{
    return QStringLiteral("Hold ") + keysLabel
           + QStringLiteral(" and draw while this is open: each picture lands here as ") + Enhance::pictureLabel(1)
           + QStringLiteral(", ") + Enhance::pictureLabel(2) + QStringLiteral(", with a box for a note on it.");
}

QString showTip(int n) { return QStringLiteral("Show ") + Enhance::pictureLabel(n) + QStringLiteral(" big"); }
QString removeTip(int n) { return QStringLiteral("Remove ") + Enhance::pictureLabel(n); }
QString notePlaceholder(int n)
{
    return QStringLiteral("Note on ") + Enhance::pictureLabel(n) + QStringLiteral(" (optional)");
}

QString previewCaption(int n, const QString& note)
{
    QString c = Enhance::pictureLabel(n);
    if (!note.isEmpty())
        c += QStringLiteral(": ") + foundation::graphemePrefix(note, 120);
    return c;
}

QString pillCount(qsizetype n)
{
    if (n == 0)
        return QStringLiteral("no pictures yet");
    return QString::number(n) + (n == 1 ? QStringLiteral(" picture") : QStringLiteral(" pictures"));
}

QRect firstPlace(QSize wanted, QSize least, QSize floor, const QMargins& frame, const QRect& area,
                 const QList<QRect>& keepClear)
{
    // The parts of the area beside what is kept clear: left of it, right of it, above, below.
    QRect clear;
    // The panels merge into one bounding rectangle, cut to the area, so two panels at opposite
    // edges also block the space between them.
    for (const QRect& r : keepClear)
        if (r.intersects(area))
            clear = clear.united(r.intersected(area));
    QList<QRect> parts{area};
    if (!clear.isEmpty()) {
        // These corners are inclusive, hence the steps of 1. With an area of x 0 to 999 and panels
        // at 400 to 599, the left part is 0 to 399 and the right 600 to 999, each 400 wide.
        parts = {QRect(QPoint(area.left(), area.top()), QPoint(clear.left() - 1, area.bottom())),
                 QRect(QPoint(clear.right() + 1, area.top()), QPoint(area.right(), area.bottom())),
                 QRect(QPoint(area.left(), area.top()), QPoint(area.right(), clear.top() - 1)),
                 QRect(QPoint(area.left(), clear.bottom() + 1), QPoint(area.right(), area.bottom()))};
    }
    const auto clientIn = [&](const QRect& part) {
        const QSize room = part.marginsRemoved(frame).size();
        return QSize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    };
    // Centred on the screen, as a new window opens, wherever that leaves our panels clear.
    if (const QSize c = clientIn(area); c.width() >= least.width() && c.height() >= least.height()) {
        const QSize outer = c.grownBy(frame);
        const QPoint at = onScreen(area.center() - QPoint(outer.width() / 2, outer.height() / 2), outer, area);
        if (clear.isEmpty() || !QRect(at, outer).intersects(clear))
            return {at + QPoint(frame.left(), frame.top()), c};
    }
    // Compares the client each part would hold, not the part itself. Two parts that both fit the
    // wanted size tie, and the earlier stays, in the order left, right, above, below.
    const auto largestHolding = [&](QSize smallest) {
        std::optional<QRect> best;
        for (const QRect& part : parts) {
            const QSize c = clientIn(part);
            if (c.width() < smallest.width() || c.height() < smallest.height())
                continue;
            if (!best || qint64(c.width()) * c.height() > qint64(clientIn(*best).width()) * clientIn(*best).height())
                best = part;
        }
        return best;
    };
    // A part that holds the least size; else, on a small screen, one that holds the least the
    // content can lay out at, so the panels still cover nothing of it.
    std::optional<QRect> best = largestHolding(least);
    // boundedTo takes the smaller of each dimension, so a floor larger than the least size never
    // asks for more than the first try did.
    if (!best && !clear.isEmpty())
        best = largestHolding(floor.boundedTo(least));
    if (best) {
        const QSize c = clientIn(*best);
        const QSize outer = c.grownBy(frame);
        const QPoint at = onScreen(best->center() - QPoint(outer.width() / 2, outer.height() / 2), outer, area);
        return {at + QPoint(frame.left(), frame.top()), c};
    }
    // No part beside them holds even that: the side with more room, flush with the area's
    // edge there and no wider than that room allows, so the panels overlap as little of it as
    // can be; the window opens above them.
    QSize c = clientIn(area).expandedTo(least);
    const int leftRoom = clear.isEmpty() ? 0 : clear.left() - area.left();
    const int rightRoom = clear.isEmpty() ? 0 : area.right() - clear.right();
    // The margins come off because the width set below is the client's: 500 free pixels and
    // margins of 8 on each side leave 484.
    const int room = std::max(leftRoom, rightRoom) - frame.left() - frame.right();
    if (!clear.isEmpty())
        c.setWidth(std::max(least.width(), std::min(c.width(), room)));
    const QSize outer = c.grownBy(frame);
    QPoint at = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    if (!clear.isEmpty())
        at.setX(leftRoom >= rightRoom ? area.left() : area.right() + 1 - outer.width());
    at = onScreen(at, outer, area);
    return {at + QPoint(frame.left(), frame.top()), c};
}

// In an area of x 0 to 999, a frame 300 wide asked for at 900 lands at 700. One 1200 wide lands at
// -200, its right edge on the area's.
QPoint onScreen(QPoint origin, QSize size, const QRect& v)
{
    if (v.isEmpty())
        return origin;
    // Qt's rectangles end one pixel before x + width.
    const int x = std::min(std::max(origin.x(), v.left()), v.left() + v.width() - size.width());
    const int y = std::min(std::max(origin.y(), v.top()), v.top() + v.height() - size.height());
    return {x, y};
}

QPoint PillDrag::to(QPointF mouse, QPoint pillOrigin, QSize pillSize, const QRect& visible)
{
    // Each move is measured from the press, not from the last position, so neither rounding nor
    // the stop at a screen edge adds up over a drag. pillOrigin counts only in the first call.
    if (!press_)
        press_ = std::pair{mouse, pillOrigin};
    return onScreen(press_->second + (mouse - press_->first).toPoint(), pillSize, visible);
}

std::optional<PillDrag::End> PillDrag::end(QPointF mouse)
{
    if (!press_)
        return std::nullopt;
    const auto [pressed, origin] = *press_;
    press_.reset();
    // The straight distance from press to release, not the path, so a pill brought back to where
    // it started counts as a click. An offset of (2, 2) is about 2.83, a click; (3, 0) is exactly
    // the limit, a drag.
    const QPointF d = mouse - pressed;
    const double distance = std::hypot(d.x(), d.y());
    return End{distance < clickLimit, origin};
}

QString pointText(QPoint p) { return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y()); }

QPoint pointFrom(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*\\}$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return {int(std::lround(m.captured(1).toDouble())), int(std::lround(m.captured(2).toDouble()))};
}

} // namespace EnhancePage
