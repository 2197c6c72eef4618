// The two canned screens of the DNS task: their numbered controls, their words (the project's
// own record on the first only) and their pictures, the active tab white.
#include "base/guide/checks/mock_screen.h"

#include <QImage>

#include <gtest/gtest.h>

namespace mockscreen {
// The white level of an opaque gray pixel, 0 to 255; -1 when the pixel is not gray.
int grayAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    // Callers compare with a tolerance of 1 against 217, 237 or 255, so the -1 of a tinted or
    // see-through pixel can't pass for a near miss.
    return c.red() == c.green() && c.green() == c.blue() && c.alpha() == 255 ? c.red() : -1;
}
int level(double white) { return int(white * 255 + 0.5); }
} // namespace mockscreen

using namespace mockscreen;

TEST(GuideMockScreen, BothScreensShareTheTabsAndTheAddressBarAndNumberTheirControlsInOrder)
{
    const Guide::MockScreen one = Guide::mockScreen(false);
    const Guide::MockScreen two = Guide::mockScreen(true);
    // These sizes must stop the test on failure, because the code below indexes up to found[6]
    // directly.
    ASSERT_EQ(one.found.size(), 7);
    ASSERT_EQ(two.found.size(), 8);
    for (const Guide::MockScreen* s : {&one, &two})
        for (int i = 0; i < s->found.size(); ++i) {
            EXPECT_EQ(s->found[i].n, i + 1);
            // Canned controls carry no live element, and an unset window is also how the read
            // check's cases mark a control of the front window.
            EXPECT_FALSE(s->found[i].element);
            EXPECT_FALSE(s->found[i].window);
        }
    // The two tabs and the address bar keep role and place on both screens. Only the address bar's
    // label differs, so it is compared apart from the tabs' labels.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(one.found[i].role, two.found[i].role);
        EXPECT_EQ(one.found[i].frame, two.found[i].frame);
    }
    EXPECT_EQ(one.found[0].label, two.found[0].label);
    EXPECT_EQ(one.found[1].label, two.found[1].label);
    EXPECT_EQ(one.found[2].label, "hostlane.example/myteam/website/settings/domains");
    EXPECT_EQ(two.found[2].label, "namebarn.example/account/domainsSpeedy/dns/mysite.example");

    QStringList roles;
    for (const GuideControl& c : two.found)
        roles << c.role + ' ' + c.label;
    // Skipping the three shared controls leaves five of the eight, numbers 4 to 8.
    EXPECT_EQ(roles.mid(3), QStringList({"popupbutton A - Address record", "textfield Host", "textfield Answer / Value",
                                         "textfield TTL 600", "button Add"}));
    EXPECT_EQ(one.found[6].role, "link");
    EXPECT_EQ(one.found[6].label, "Learn more");
}

TEST(GuideMockScreen, TheProjectsOwnTargetIsDrawnOnTheFirstScreenOnly)
{
    const QString own = "3d9e6a1f7c2b5e84.hostlane-dns-052.example";
    const Guide::MockScreen one = Guide::mockScreen(false);
    const Guide::MockScreen two = Guide::mockScreen(true);
    EXPECT_TRUE(one.text.startsWith("demo.mysite.example \u2013 Domains \u2013 Hostlane mysite.example DNS \u2013 "
                                    "Namebarn hostlane.example/myteam/website/settings/domains Refresh Edit Copy "
                                    "Learn more Domains demo.mysite.example"))
        << qPrintable(one.text);
    EXPECT_TRUE(one.text.endsWith("CNAME demo " + own)) << qPrintable(one.text);
    // The target is among the drawn words, yet no numbered control has it as its label.
    for (const GuideControl& c : one.found)
        EXPECT_NE(c.label, own);
    EXPECT_FALSE(two.text.contains(own));
    // One for the ALIAS row and one for the CNAME row; as the ending checked next holds both, the
    // name stands nowhere earlier in the text.
    EXPECT_EQ(two.text.count("cname.hostlane-dns.example"), 2);
    EXPECT_TRUE(two.text.endsWith("Current records ALIAS mysite.example cname.hostlane-dns.example 600 CNAME "
                                  "shop.mysite.example cname.hostlane-dns.example 600"))
        << qPrintable(two.text);
}

TEST(GuideMockScreen, ThePictureIsTheWholeScreenWithTheActiveTabWhite)
{
    for (const bool second : {false, true}) {
        const QImage image = QImage::fromData(Guide::mockScreen(second).png, "PNG");
        // A PNG that fails to decode gives a null image of size 0 by 0, so this also guards the
        // pixel reads below.
        ASSERT_EQ(image.size(), QSize(1440, 900)) << second;
        const int white = 255;
        const int tabGray = level(0.85);
        // Low in each tab, past the end of its title.
        EXPECT_NEAR(grayAt(image, 480, 78), second ? tabGray : white, 1) << second;
        // This point lies in the second tab, so the expected levels are the reverse of those for
        // the first.
        EXPECT_NEAR(grayAt(image, 904, 78), second ? white : tabGray, 1) << second;
        // The browser's bar, the page below it and the address bar.
        EXPECT_NEAR(grayAt(image, 20, 20), level(0.93), 1);
        EXPECT_EQ(grayAt(image, 20, 600), white);
        EXPECT_EQ(grayAt(image, 1100, 36), white);
    }
}

TEST(GuideMockScreen, TheFirstScreenDrawsTheWarningInRedAndTheLinkInBlue)
{
    const QImage image = QImage::fromData(Guide::mockScreen(false).png, "PNG");
    ASSERT_FALSE(image.isNull());
    // One matching pixel is enough. QRect's bottom() is top + height - 1, so the inclusive loops
    // cover exactly the area: top 232 and height 22 scan rows 232 to 253.
    const auto has = [&image](QRect area, auto test) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    // The upper bounds on the other channels keep white out, since its red is 255 but so are its
    // green and blue.
    const auto reddish = [](QColor c) { return c.red() > 200 && c.green() < 120 && c.blue() < 120; };
    const auto bluish = [](QColor c) { return c.blue() > 200 && c.red() < 80; };
    EXPECT_TRUE(has(QRect(100, 232, 300, 22), reddish));
    EXPECT_TRUE(has(QRect(100, 410, 120, 20), bluish));
    // The link's words show whole below the top of their small box, not cut at its edge.
    EXPECT_TRUE(has(QRect(100, 424, 120, 6), bluish));
    // Rows 200 to 227 end just above the warning's area, which starts at 232, so the red must not
    // spill upwards.
    EXPECT_FALSE(has(QRect(100, 200, 500, 28), reddish));
}
