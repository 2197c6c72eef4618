// Screen points as stored text, both ways.
#include "base/foundation/point_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using foundation::PointValue;

TEST(PointText, WritesShortestDigitsInBraces)
{
    const struct {
        double x, y;
        const char* text;
    } cases[] = {
        {42, -72, "{42, -72}"}, {12.5, 3.25, "{12.5, 3.25}"}, {0, 0, "{0, 0}"},
        {-0.0, 5, "{0, 5}"},    {1432, 497, "{1432, 497}"},   {0.1, -1e-3, "{0.1, -0.001}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::pointText(c.x, c.y), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(foundation::pointFromText(QString::fromUtf8(c.text)), (PointValue{c.x, c.y})) << c.text;
    }
}

// A point is taken whole or not at all: "{5}" gives {0, 0} rather than {5, 0}, and 1e999, too
// large for a double, also drops the good 4 beside it. A third number is ignored.
TEST(PointText, ReadsTheFirstTwoNumbersElseZero)
{
    const struct {
        const char* text;
        PointValue point;
    } cases[] = {
        {"{42, -72}", {42, -72}},
        {"{1e3, 2.5E-1}", {1000, 0.25}},
        {"  { 7 ,8 } trailing", {7, 8}},
        {"{1, 2, 3}", {1, 2}},
        {"{+3, .5}", {3, 0.5}},
        {"{5}", {0, 0}},
        {"", {0, 0}},
        {"nonsense", {0, 0}},
        {"{1e999, 4}", {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foundation::pointFromText(QString::fromUtf8(c.text)), c.point) << c.text;
}
