/*
 * Pins the text swiftDescription gives for a double. One test compares exact text for values
 * around the points where the format changes, the other turns the text back into a number and
 * expects the very same double. Together they fix both the look of the text and its precision.
 */
#include "base/foundation/swift_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace foundation;

namespace {

TEST(SwiftNumberTest, DescriptionTable)
{
    using L = std::numeric_limits<double>;
    // Whole numbers keep ".0" in the plain form but not before an exponent, which has a sign and
    // at least two digits. Zero keeps its minus sign, while a negated NaN is written like any
    // other.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {300.0, "300.0"},
        {-300.0, "-300.0"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {100.25, "100.25"},
        {4.35, "4.35"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e15, "1000000000000000.0"},
        {123456789012.5, "123456789012.5"},
        // Plain digits up to 2^53, exponent form beyond.
        {9007199254740992.0, "9007199254740992.0"},
        {9007199254740994.0, "9.007199254740994e+15"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {1.5e17, "1.5e+17"},
        {9223372036854775807.0, "9.223372036854776e+18"},
        {1e22, "1e+22"},
        {L::max(), "1.7976931348623157e+308"},
        // Plain digits down to 1e-4, exponent form below.
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1e-05"},
        {-1.5e-5, "-1.5e-05"},
        {1e-100, "1e-100"},
        {L::min(), "2.2250738585072014e-308"},
        {L::denorm_min(), "5e-324"},
        {L::quiet_NaN(), "nan"},
        {-L::quiet_NaN(), "nan"},
        {L::infinity(), "inf"},
        {-L::infinity(), "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(swiftDescription(c.value).toStdString(), c.text) << c.text;
}

TEST(SwiftNumberTest, DigitsReadBackToTheSameValue)
{
    // The literal 9007199254740993.0 has no double of its own and is already rounded to
    // 9007199254740992 here, so that is the value making the trip.
    const double values[] = {0.1, 2.0 / 3.0, 1e-7, 6.02214076e23, 5e-324, 123.456, 9007199254740993.0, -7.0e-10};
    for (double v : values) {
        const QString text = swiftDescription(v);
        bool ok = false;
        EXPECT_EQ(text.toDouble(&ok), v) << text.toStdString();
        EXPECT_TRUE(ok) << text.toStdString();
    }
}

} // namespace
