#pragma once
// A snippet's use counter as "counters.json" keeps it: the last number pasted and when.
#include <QtGlobal>

struct LensCounter {
    qint64 n = 0;
    double at = 0; // seconds since 1970
    bool operator==(const LensCounter&) const = default;
};
