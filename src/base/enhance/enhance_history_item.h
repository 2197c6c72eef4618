#pragma once
// One row of the recent asks: a saved ask (its folder's name) or an older ask read back from
// an enhance run folder.
#include <QDateTime>
#include <QString>

namespace EnhanceHistory {

struct Item {
    QString id;    // the folder's name
    QString title; // its one-line title
    QDateTime at;  // from the folder's name
    bool fromRun = false;

    bool operator==(const Item&) const = default;
};

} // namespace EnhanceHistory
