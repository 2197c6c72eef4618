#pragma once
// How one tile of the dock is painted under its content: a fill, drop shadows drawn in order
// beneath it, and an edge drawn inside the shape's border.
#include <QColor>
#include <QList>

struct TileSurface {
    struct Shadow {
        QColor color;
        double blur = 0;
        double down = 0; // points below the shape
        bool operator==(const Shadow&) const = default;
    };
    QColor fill;
    QList<Shadow> shadows;
    // The edge: none when its width is 0. A raised edge fades from `edgeTop` at the top to
    // transparent at the middle (`edgeFades`); otherwise it is one colour all round.
    double edgeWidth = 0;
    QColor edgeTop;
    bool edgeFades = false;
    bool operator==(const TileSurface&) const = default;
};
