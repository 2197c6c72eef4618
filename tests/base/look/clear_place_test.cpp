// Where a window goes so that the dock or an alert does not stand over it.
#include "base/look/clear_place.h"

#include <gtest/gtest.h>

namespace {

struct ClearCase {
    const char* what;
    QRect frame;
    QList<QRect> covered;
    std::optional<QRect> placed;
};

} // namespace

TEST(ClearPlace, AWindowGoesTheNearestPlaceBesideWhatItWouldMeetWhereTheAreaHasRoom)
{
    const QRect area(0, 0, 1600, 1000);
    const QRect centred(310, 230, 980, 540);
    const ClearCase cases[] = {
        {"nothing over it", centred, {QRect(1330, 400, 200, 340)}, centred},
        {"no dock", centred, {}, centred},
        // The dock near the right edge of the window: left of it is nearest.
        {"dock over its right part", centred, {QRect(1100, 100, 200, 400)}, QRect(108, 230, 980, 540)},
        // Left of the dock there is no room; right of it there is.
        {"dock over its left part", centred, {QRect(150, 100, 200, 400)}, QRect(362, 230, 980, 540)},
        // Neither beside nor above or below has room: none.
        {"dock in the middle", centred, {QRect(700, 100, 200, 800)}, std::nullopt},
        // A card at the top over an alert in the middle: no room above it or beside it, so below.
        {"card over an alert", QRect(580, 60, 440, 140), {QRect(450, 150, 700, 300)}, QRect(580, 462, 440, 140)},
        // With room above the alert, above is nearest.
        {"card over a lower alert", QRect(580, 60, 440, 140), {QRect(450, 180, 700, 300)}, QRect(580, 28, 440, 140)},
        // The icon beside the dock and over the window too: left of the dock meets neither, where
        // left of the icon would still meet the dock.
        {"dock and icon", centred, {QRect(1000, 100, 200, 400), QRect(1210, 400, 80, 80)}, QRect(8, 230, 980, 540)},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClearPlace::away(c.frame, area, c.covered, 12), c.placed);
    }
}
