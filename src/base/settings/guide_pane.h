#pragma once
// What the Guide me pane says and offers: its introduction and footers, the ring shapes, and
// where the preview puts its sample field and ring.
#include <QList>
#include <QRectF>
#include <QString>

namespace GuidePane {

QString intro(const QString& appName);
inline const QString frontOnlyLabel = QStringLiteral("Only the app in front");
inline const QString readsFooter = QStringLiteral(
    "Off: every window you can see, so steps can point at two windows side by side. On: only the app in front, a "
    "little faster.");
inline const QString ringsFooter
    = QStringLiteral("Each thing to click gets a numbered ring. Changes show on the rings at once.");

struct Shape {
    QString value;
    QString label;
};
const QList<Shape>& shapes();

// The preview: 150 points high; its sample field sits 90 in and 62 up from the bottom-left
// corner, 220 by 26, and its ring is the one the guide would draw around that field.
inline constexpr double previewHeight = 150;
QRectF sampleField(double previewHeight = GuidePane::previewHeight);
inline const QString sampleText = QStringLiteral("  Search");

} // namespace GuidePane
