#pragma once
// One row of the snippet window's sets column, as the column shows it.
#include <QString>

struct LensSetRow {
    QString set;    // the set's name, as the store names it
    QString shown;  // "My snippets" for "My lenses", else the name unchanged
    QString symbol; // "shippingbox" for a set named "Built-in", else "folder"
    int count = 0;  // its snippets, whether the set is on or off
    bool on = true; // not in "lens.sets.off"
    bool operator==(const LensSetRow&) const = default;
};
