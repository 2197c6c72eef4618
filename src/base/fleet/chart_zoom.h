#pragma once
// The zoom of the drawn fleet charts: the fit factor that shrinks a chart into its space, the
// steps of the zoom buttons and of a pinch, the percentage shown, and the scroll position that
// keeps the point under the pointer where it was. A stored zoom of 0 is the fit mode.
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace ChartZoom {

inline constexpr double least = 0.25; // a pinch and the zoom-out button stop here
inline constexpr double most = 3.0;   // a pinch and the zoom-in button stop here
inline constexpr double step = 1.25;
inline constexpr double margin = 8; // points kept free around a fitted chart

// The factor that fits `chart` into `space` with the margin, never above 1.
double fit(const QSizeF& space, const QSizeF& chart);
inline constexpr double readablePoints = 9; // the smallest text a fitted chart draws
// The fit mode's factor: `fit`, but never so small that the chart's smallest text, of
// `smallestPoints` at the natural size, reads under 9 points (nor above the natural size); past
// that the chart scrolls.
double readableFit(const QSizeF& space, const QSizeF& chart, double smallestPoints);
// A stored zoom as it is used: 0 (fit) for one that is not a positive finite number, and no
// more than `most`.
double stored(double value);
// The factor drawn with before a pinch: the stored zoom, or the fit factor in fit mode.
double base(double storedZoom, double fitFactor);
double zoomIn(double base);
double zoomOut(double base);
// What a pinch that ended at `magnification` stores.
double pinched(double base, double magnification);
// "80%": the scale in percent, halves away from zero.
QString percent(double scale);

// One axis of the scroll area: the scroll value that keeps the chart point under `pointer`
// (in the visible area, from its leading edge) in place when the scale goes from `from` to `to`.
// `extent` is the chart's natural length and `visible` the visible area's; a chart shorter than
// the area does not scroll, and stands centred in it across (`centred`) or at its top.
double anchoredScroll(double scroll, double pointer, double from, double to, double extent, double visible,
                      bool centred = true);
// Where a chart drawn `extent × scale` long starts in an area `visible` long: centred when it
// is shorter and `centred`, else at the edge.
double lead(double extent, double scale, double visible, bool centred = true);

} // namespace ChartZoom
