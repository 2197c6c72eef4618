#pragma once
#include "base/look/fuel.h"

#include <QColor>
#include <QString>

// One contributor of a fuel bar; parts are known by their id (the name in the legend).
struct FuelPart {
    QString id;
    Fuel fuel;
    QColor color;
};
