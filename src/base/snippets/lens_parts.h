#pragma once
// What a snippet file holds besides its title: the one-line summary and the body.
#include <QString>

struct LensParts {
    QString summary;
    QString body;
    bool operator==(const LensParts&) const = default;
};
