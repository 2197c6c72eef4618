// The address-bar and tour check on a real X display with a window manager: the guide's bubble
// window it drags is a real window there, placed and moved by the X server. CTest's
// guide_checks_x11 runs it under xvfb-run; elsewhere it skips.
#include "app/app_process.h"
#include "support/x11_session.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class GuideChecksX11 : public x11test::Test {};

} // namespace

TEST_F(GuideChecksX11, TheTourCheckDragsTheRealBubbleWindowAndPutsTheSavedSpotBack)
{
    AppSandbox box;
    QProcessEnvironment env = box.env();
    env.remove("ZEPHLE_DESKTOP");
    env.insert("QT_QPA_PLATFORM", "xcb");
    const QString prefix = box.dir.path() + "/tour";
    const AppSandbox::Ended e = box.run({"--guide-308-check", prefix}, 60000, env);
    EXPECT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
    const QString out = QString::fromUtf8(e.out);
    for (const char* label : {"PASS dragged: it follows the mouse  (", "PASS dragged far: stays on the screen\n",
                              "PASS its spot is remembered (next look, next time)  ("})
        EXPECT_TRUE(out.contains(label)) << label << "\n" << qPrintable(out);
    EXPECT_EQ(out.count("PASS "), 11) << qPrintable(out);
    EXPECT_TRUE(out.endsWith("all passed\n"));
    for (const char* name : {"-light.png", "-dark.png"}) {
        const QImage img(prefix + name);
        EXPECT_EQ(img.width(), 340) << name;
    }
    const QString settings = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    QFile f(settings);
    EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains("guide.panelTop"));
}
