#pragma once
// The rules of the Enhance window as the user meets them: which of Enhance, Copy and Send may
// be pressed and what Send says, the line over the result box (the waiting count, the problem,
// the hint), the pictures' hint and labels, the pill's count line, and the pill's drag: a press
// that moves less than 3 points is a click that opens the window, a longer one moves the pill,
// always kept whole on the screen's free area. The views only show what these give.
#include "base/paste/paste_target.h"

#include <QDateTime>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class EnhanceModel;

namespace EnhancePage {

struct Controls {
    bool enhance = false;
    bool copy = false;
    bool send = false;
    QString sendLabel;   // "Send to Claude", "Send to Grok Bot"
    QString sendTooltip; // by whether there is a rewrite
    bool operator==(const Controls&) const = default;
};
Controls controls(const EnhanceModel& model, PasteTarget target);

// What lies over the result box: the waiting line while a job runs, else the problem or the
// hint while there is no rewrite, else nothing.
struct Overlay {
    enum class Kind { none, waiting, problem, hint } kind = Kind::none;
    QString text;
    bool operator==(const Overlay&) const = default;
};
Overlay overlay(const EnhanceModel& model, const QDateTime& now);
// "<n>s · Thinking", n the whole seconds since `since` (never below 0).
QString waiting(const QDateTime& since, const QDateTime& now);

inline const QString askPlaceholder = QStringLiteral("Write it rough: what you want, and anything Claude should know.");
inline const QString resultHint
    = QStringLiteral("Your Claude rewrites it here: the goal, the context, the constraints, what done looks like. In "
                     "your words, nothing made up. You can edit it.");
// The pictures strip with no picture yet, naming the highlighter's chord.
QString stripHint(const QString& keysLabel);
// "Show 🖼 2 big", "Remove 🖼 2", "Note on 🖼 2 (optional)".
QString showTip(int number);
QString removeTip(int number);
QString notePlaceholder(int number);
// The large picture's caption: "🖼 2" and, with a note, ": " and its first 120 characters.
QString previewCaption(int number, const QString& note);

// "no pictures yet", "1 picture", "3 pictures".
QString pillCount(qsizetype pictures);

// `origin` moved so that a frame of `size` lies inside `visible`; the lower bound first, so a
// frame larger than the area ends flush with its right and bottom edges.
QPoint onScreen(QPoint origin, QSize size, const QRect& visible);

// Where the window first goes, its frame being the client and `frame` around it: the client
// of the `wanted` size, smaller where the free area `area` is smaller but never below `least`,
// centred on the area when that leaves `keepClear` (our own panels, such as the dock) clear,
// else centred in the part of the area that they leave free. Where no part holds the least size (a small screen), the window goes smaller, down to
// `floor` (the least its content lays out at), rather than under a panel; the whole area when
// no part holds even that. The client's rectangle.
QRect firstPlace(QSize wanted, QSize least, QSize floor, const QMargins& frame, const QRect& area,
                 const QList<QRect>& keepClear);

// One press on the pill, from its press to its release.
class PillDrag {
public:
    static constexpr double clickLimit = 3.0;
    // The pill's new origin for the mouse at `mouse`: the first call records the press.
    QPoint to(QPointF mouse, QPoint pillOrigin, QSize pillSize, const QRect& visible);
    // The release: true when the press moved less than 3 points (a click), and then the origin
    // the pill goes back to. None when no press is under way.
    struct End {
        bool click = false;
        QPoint origin;
    };
    std::optional<End> end(QPointF mouse);
    bool active() const { return press_.has_value(); }

private:
    std::optional<std::pair<QPointF, QPoint>> press_; // mouse, pill origin
};

// "enhance.pill", the pill's top-left corner: "{x, y}".
QString pointText(QPoint p);
// (0, 0) for a text that does not parse.
QPoint pointFrom(const QString& text);

} // namespace EnhancePage
