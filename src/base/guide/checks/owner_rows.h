#pragma once
// The rows of a window that show who owns the machine: a control whose label holds the user's
// full name, or "Apple Account" in any case. The check modes that send a capture (the guide check
// and the site shot) cover them over in the picture they send the guide agent as much as in the
// check's own picture, and keep their labels out of the agent's context. The live guide does not
// use this: what it sends is the screen as read.
#include "base/guide/guide_control.h"

#include <QColor>
#include <QImage>

namespace Guide {

class OwnerRows {
public:
    // The case of the full name counts; an empty name matches nothing.
    static bool shows(const QString& label, const QString& fullName);
    // The frames of the owner rows among `controls`, in their order.
    static QList<platform::AxRect> of(const GuideControls& controls, const QString& fullName);
    // The controls with every owner row's label replaced by `hiddenLabel`.
    static GuideControls hidden(GuideControls controls, const QString& fullName);
    static const QString hiddenLabel;

    // Where the cover of `row` goes in a picture of `shown` at `scale` pixels per point: from 8
    // points inside the window's left edge, as wide as the window's left edge to 12 points past
    // the row's right end, reaching 8 points above and below the row.
    static QRectF cover(const platform::AxRect& row, const platform::AxRect& window, const platform::AxRect& shown,
                        double scale);
    // Covers each row in `picture` (a capture of `shown`) with corners of 8 points, in the
    // capture's own colour 4 points inside the window's left edge at the cover's middle, or in
    // `fallback` where that lies outside the capture.
    static void coverAll(QImage& picture, const QList<platform::AxRect>& rows, const platform::AxRect& window,
                         const platform::AxRect& shown, double scale, const QColor& fallback);
};

} // namespace Guide
