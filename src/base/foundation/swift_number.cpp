/*
 * Turns a double into text by taking the shortest scientific digits from std::to_chars apart and
 * laying them out again, as a plain decimal or in exponent form. NaN, infinities and zeros return
 * early, so the layout code sees only finite, nonzero values. The digits come from the absolute
 * value, and the sign is put in front separately.
 */
#include "base/foundation/swift_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace foundation {

QString swiftDescription(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // The shortest round-trip digits and their exponent, from the scientific form d.ddde±X.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1);                                   // the decimal point
    // 0.00012 is written 1.2e-04, which leaves digits "12" and exponent -4.
    const int exponent = std::stoi(scientific.substr(e + 1)); // value = d.ddd * 10^exponent

    std::string out = std::signbit(value) ? "-" : "";
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    // 2^53 itself still prints as a plain decimal.
    if (exponent < -4 || std::fabs(value) > exactIntegerLimit) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const std::string magnitude = std::to_string(std::abs(exponent));
        if (magnitude.size() < 2)
            out += '0';
        out += magnitude;
    } else if (exponent < 0) {
        out += "0.";
        // With "12" and -4 this adds three zeros, giving 0.00012.
        out.append(size_t(-exponent - 1), '0');
        out += digits;
    } else {
        const size_t integerDigits = size_t(exponent) + 1;
        // 300 has digits "3" and exponent 2, so two zeros fill its three integer places.
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, integerDigits);
            out += '.';
            out += digits.substr(integerDigits);
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace foundation
