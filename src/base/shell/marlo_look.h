#pragma once
// One of the persona's four looks: the symbol it is shown with and its colour, by the names the
// other parts and the phone use.
#include <QColor>
#include <QString>

struct MarloLook {
    QString symbol;    // "sparkles", "leaf.fill", "star.fill", "moon.stars.fill"
    QString colorName; // "indigo", "green", "pink", "purple"
    QColor color;      // the standard colour of that name
    bool operator==(const MarloLook&) const = default;
};
