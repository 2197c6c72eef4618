#pragma once
// What one dimming panel knows of the user's selection: where the latest press began, where
// the pointer is, the pen's strokes, and which rectangle of the screen that stands for. View
// coordinates have their origin at the panel's bottom-left corner and y upwards; the panel
// covers its screen exactly, so a view point plus the screen's origin is a global point.
// The widget that shows it forwards its mouse events here and paints what this holds.
#include "base/highlight/highlight_mode.h"
#include "platform/geometry.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

class Selection {
public:
    // An area needs both sides over 4 points; a drawing either side over 10, and the picture
    // then takes up to 160 points of what is around the ink.
    static constexpr double areaMinimum = 4;
    static constexpr double drawMinimum = 10;
    static constexpr double drawMargin = 160;
    // The hint's baseline sits this far below the panel's top edge.
    static constexpr double hintDrop = 80;

    // `screen`: the frame of the screen the panel covers, in global points.
    Selection(HighlightMode mode, QString hint, platform::NsRect screen);

    HighlightMode mode() const { return mode_; }
    const QString& hint() const { return hint_; }
    const platform::NsRect& screen() const { return screen_; }
    QSizeF size() const { return {screen_.width, screen_.height}; }

    // The same screen in top-left points: where the panel is placed.
    platform::AxRect place;

    // Called at every press, and at a release unless the highlight finishes on the keys.
    std::function<void()> onStart;
    std::function<void(std::optional<platform::NsRect>)> onDone;
    // Escape pressed in the panel: the highlight is called off.
    std::function<void()> onCancel;
    // The panel takes the keyboard: the highlight was started from our own menu or button, so
    // no other app's front is taken, and Escape and the app's keys come to the panel instead of
    // to the window under it.
    bool takesKeys = false;
    // Mouse-up does not finish: the highlighter finishes when the keys are let go.
    bool holdToFinish = false;
    // Only the pen's ink is drawn (no dim, no hint): the panel is about to be captured.
    bool inkOnly = false;

    void press(QPointF p);
    void drag(QPointF p);
    void release(QPointF p);

    const std::optional<QPointF>& start() const { return start_; }
    const std::optional<QPointF>& current() const { return current_; }
    // Every stroke since the panel came up, each from its press on.
    const QList<QPolygonF>& strokes() const { return strokes_; }
    // The hint shows until the first press and does not come back.
    bool showsHint() const { return !start_; }

    // The rectangle being dragged (area mode), spanning the press and the pointer.
    std::optional<QRectF> areaRect() const;
    // The bounds of the whole path; empty without strokes.
    QRectF inkBounds() const;
    // The selected rectangle in view coordinates, cut to the screen; none when too small.
    std::optional<QRectF> drawnInView() const;
    // The same in global points.
    std::optional<platform::NsRect> drawn() const;

    // Where the hint's lower-left corner goes for a text this wide: centred, below the top.
    QPointF hintOrigin(double textWidth) const;

private:
    HighlightMode mode_;
    QString hint_;
    platform::NsRect screen_;
    std::optional<QPointF> start_;
    std::optional<QPointF> current_;
    QList<QPolygonF> strokes_;
};
