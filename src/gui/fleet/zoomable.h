#pragma once
// The zoom and scroll container of a drawn chart whose natural size is known: it scrolls both
// ways, draws the chart scaled, and keeps its zoom under a key of its own in the user's
// defaults, 0 being the fit mode that shrinks the whole chart into the visible area. A pinch
// (or Ctrl and the wheel) zooms about the pointer, keeping the point under it in place; the bar
// at the top right, in a band of its own above the chart, zooms about the middle and fits. Fit
// never shrinks a chart's smallest words under 9 points once it says how small they are: a
// larger chart scrolls.
#include "base/fleet/fleet_settings.h"
#include "base/foundation/setting.h"

#include <QPointer>
#include <QScrollArea>
#include <QSizeF>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
namespace platform {
class Defaults;
}

class Zoomable : public QScrollArea {
    Q_OBJECT
public:
    // Draws the chart at its natural size; `exposed` is the part to be drawn, in its points.
    using Paint = std::function<void(QPainter&, const QRectF& exposed)>;
    using Click = std::function<void(const QPointF&)>; // a click at a point of the chart

    // The keys of the three charts.
    static inline const QString& orgKey = fleet_settings::orgZoom.key;
    static inline const QString& teamsKey = fleet_settings::teamsZoom.key;
    static inline const QString& radialKey = fleet_settings::radialZoom.key;

    Zoomable(const QString& key, platform::Defaults& defaults, QWidget* parent = nullptr);

    void setChart(const QSizeF& size, Paint paint, Click click = {});
    // The chart point a chart larger than its space opens on, in the middle of the view as far
    // as the chart reaches: until the user scrolls or zooms, each layout keeps it there. The
    // middle of the top edge unless told.
    void setHome(const QPointF& chartPoint);
    // The size of the chart's smallest words at its natural size: fit then shrinks it no
    // further than 9-point words, and a larger chart scrolls. None (0): fit shrinks it whole.
    void setSmallestText(double points);
    QSizeF chartSize() const { return size_; }

    // The scale drawn now, the stored zoom (0: fit) and the fit factor of the present space.
    double scale() const;
    double stored() const;
    double fitFactor() const;
    // A chart point where it shows in the visible area, and back.
    QPointF toView(const QPointF& chart) const;
    QPointF toChart(const QPointF& view) const;

    // Zooms about `anchor` (a point of the visible area) to what `zoom` stores.
    void zoomAbout(double zoom, const QPointF& anchor);
    // The pinch in progress: its magnification about `anchor`; `ended` stores it.
    void pinch(double magnification, const QPointF& anchor, bool ended);

    QToolButton* zoomOutButton() const { return out_; }
    QToolButton* zoomInButton() const { return in_; }
    QToolButton* fitButton() const { return fit_; }
    QLabel* percentLabel() const { return percent_; }
    QWidget* zoomBar() const { return bar_; }

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Canvas;
    void relayout();
    void placeBar();
    void goHome();
    QPointF middle() const;

    Setting<double> zoom_;
    platform::Defaults& defaults_;
    QSizeF size_;
    Paint paint_;
    Click click_;
    double smallestText_ = 0;
    std::optional<QPointF> home_;
    bool moved_ = false;   // the user has scrolled or zoomed since the chart opened
    double live_ = 1.0;    // the magnification of a pinch in progress, as drawn
    double gesture_ = 1.0; // the trackpad's pinch gathered since it began
    Canvas* canvas_;
    QWidget* bar_;
    QToolButton* out_;
    QToolButton* in_;
    QToolButton* fit_;
    QLabel* percent_;
};
