#pragma once
// The compact form of token figures: 999, 2k, 1000k, 2.5M. Halves round to the even neighbour
// (2500 gives 2k), and the decimal point is a point in every locale.
#include <QString>

namespace CompactCount {

QString k(qint64 n);

} // namespace CompactCount
