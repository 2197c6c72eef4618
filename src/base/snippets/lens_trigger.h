#pragma once
// One active snippet's trigger: the abbreviation the expander watches for, and the snippet.
#include <QString>

struct LensTrigger {
    QString abbrev;
    QString name;
    bool operator==(const LensTrigger&) const = default;
};
