#pragma once
// Doubles printed the way our files and messages have always shown them: the shortest digits
// that read back to the same value, whole values with ".0", and exponent form for very large
// or very small magnitudes.
#include <QString>

namespace foundation {

// 300 -> "300.0", 0.1 -> "0.1", 1e15 -> "1000000000000000.0", 1e16 -> "1e+16",
// 0.0001 -> "0.0001", 0.00001 -> "1e-05", -0.0 -> "-0.0", NaN -> "nan", infinity -> "inf".
// Plain decimals run from 1e-4 up to 2^53 in magnitude; beyond either end the digits are
// written as d.ddde±XX (at least two exponent digits, no ".0" on a single digit).
QString swiftDescription(double value);

} // namespace foundation
