#pragma once
// How the usage window and its activity section print counts: compact token counts (999, 1k,
// 1.2M, 1.0B; halves to the even digit, a point in every locale) and shares of a whole ("<1%"
// for a sliver, halves away from zero).
#include <QString>

namespace UsageNumbers {

QString compact(qint64 n);
QString share(qint64 part, qint64 whole);

} // namespace UsageNumbers
