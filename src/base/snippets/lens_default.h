#pragma once
// One built-in snippet that is offered to the user's sets.
#include <QString>

struct LensDefault {
    QString name; // the file's base name, lower-cased
    QString url;  // the built-in file
    QString set;  // the user's set it goes into
    bool operator==(const LensDefault&) const = default;
};
