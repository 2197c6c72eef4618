/*
 * Supplies the pane's introduction, the ring shapes to choose from and the place of the preview's
 * sample field.
 */
#include "base/settings/guide_pane.h"

namespace GuidePane {

QString intro(const QString& appName)
{
    return QStringLiteral("Ask how to do something in any app; %1 rings each thing to click, in order. It uses your "
                          "own Claude plan, through Claude Code on this Mac.")
        .arg(appName);
}

const QList<Shape>& shapes()
{
    static const QList<Shape> list{{QStringLiteral("box"), QStringLiteral("Box that hugs the control")},
                                   {QStringLiteral("circle"), QStringLiteral("Circle")}};
    return list;
}

QRectF sampleField(double height)
{
    // Placed from the bottom-left corner; the widget's rows run downwards.
    const double fromBottom = 62, h = 26;
    // At the default height of 150 the top is 150 - 62 - 26 = 62, so the field covers 62 to 88 and
    // leaves 62 below it.
    return QRectF(90, height - fromBottom - h, 220, h);
}

} // namespace GuidePane
