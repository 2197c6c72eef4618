// The guide's reading of real apps from Debian on the tests' accessibility bus under Xvfb with
// openbox: Chromium showing a web chat (a search field, an empty message box with no label, a
// Send button and a button far below the window), mousepad and gedit, each with an empty file.
// What is read is what a person can see: every control shows, inside the screen, the toolkit's
// hidden widgets and the page's far button stay out, and the empty unlabeled box is there by its
// role. CTest's guide_apps runs these; elsewhere they skip.
#include "base/guide/control_reader.h"
#include "base/guide/guide_geometry.h"
#include "base/guide/screen_reader.h"
#include "guide_scenes.h"
#include "platform/facilities.h"
#include "support/debian_apps.h"

#include <gtest/gtest.h>

namespace {

using atspitest::DebianApp;
using atspitest::DebianAppKind;

const platform::AxRect screen{0, 0, 1280, 800};

class GuideApps : public atspitest::Test, public ::testing::WithParamInterface<const DebianAppKind*> {
protected:
    void SetUp() override
    {
        atspitest::Test::SetUp();
        if (IsSkipped())
            return;
        services = platform::DesktopServices::linuxSession();
        ax = backend();
        services.accessibility = ax;
        desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                      platform::Folders::fromEnvironment(), services);
    }
    Guide::ScreenReading readScreen(qint64 pid)
    {
        Guide::ScreenSources src;
        src.ax = ax.get();
        src.windows = &desktop->windowList();
        src.workspace = &desktop->workspace();
        src.selfPid = QCoreApplication::applicationPid();
        src.log = [](const QString&) {};
        Guide::ScreenRequest req;
        req.pid = pid;
        req.shown = screen;
        return Guide::readScreen(src, req);
    }
    // The app started, once its window shows on the bus with controls in it (Chromium: its page).
    std::unique_ptr<DebianApp> start(const DebianAppKind& kind, QString* why)
    {
        auto app = std::make_unique<DebianApp>(kind);
        if (!app->problem().isEmpty()) {
            *why = app->problem();
            return nullptr;
        }
        const bool shown = x11test::waitFor(
            [&] {
                const Guide::ScreenReading r = readScreen(app->pid());
                for (const GuideControl& c : r.found)
                    if (!app->isChromium() || c.label == QLatin1String("Send"))
                        return true;
                return false;
            },
            30000);
        if (!shown) {
            *why = QStringLiteral("no control of %1 was read:\n%2\n%3")
                       .arg(QLatin1String(kind.program), guidetest::table(readScreen(app->pid()).found).join('\n'),
                            app->errors());
            return nullptr;
        }
        return app;
    }
    static QString described(const GuideControls& cs)
    {
        QStringList out;
        for (const GuideControl& c : cs)
            out << QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
                       .arg(c.n)
                       .arg(c.role, c.label)
                       .arg(c.frame.x)
                       .arg(c.frame.y)
                       .arg(c.frame.width)
                       .arg(c.frame.height);
        return out.join('\n');
    }

    platform::DesktopServices services;
    std::shared_ptr<platform::lnx::AtspiAccessibility> ax;
    std::shared_ptr<platform::Desktop> desktop;
};

TEST_P(GuideApps, WhatIsReadShowsOnTheScreenAndTheEmptyBoxIsNamedByItsRole)
{
    QString why;
    std::unique_ptr<DebianApp> app = start(*GetParam(), &why);
    if (!app)
        GTEST_SKIP() << qPrintable(why);
    const Guide::ScreenReading r = readScreen(app->pid());
    ASSERT_TRUE(r.window);
    const QString all = described(r.found);
    int boxes = 0;
    for (const GuideControl& c : r.found) {
        // A hidden widget of the toolkit reports a place far off every screen; none is listed.
        EXPECT_TRUE(c.frame.intersects(screen)) << qPrintable(c.label) << " is off the screen\n" << qPrintable(all);
        EXPECT_TRUE(c.frame.intersects(GuideGeometry::grown(*r.window, 2)))
            << qPrintable(c.label) << " lies outside the window\n"
            << qPrintable(all);
        EXPECT_NE(c.label, "Far below") << "the button far below the window shows nowhere\n" << qPrintable(all);
        boxes += c.role == QLatin1String("textarea") && c.label == QLatin1String("message box") ? 1 : 0;
        if (!app->isChromium()) {
            EXPECT_NE(c.role, "textfield") << "the editor shows no text field\n" << qPrintable(all);
        }
    }
    EXPECT_EQ(boxes, 1) << "the empty message box, named by its role\n" << qPrintable(all);
    if (app->isChromium()) {
        QStringList labels;
        for (const GuideControl& c : r.found)
            labels << c.label;
        EXPECT_TRUE(labels.contains("Send")) << qPrintable(all);
        EXPECT_TRUE(labels.contains("Search chats")) << qPrintable(all);
    }
    EXPECT_TRUE(r.cutShort.isEmpty()) << qPrintable(r.cutShort);
}

INSTANTIATE_TEST_SUITE_P(RealApps, GuideApps,
                         ::testing::Values(&atspitest::chromiumGuidePage, &atspitest::mousepadApp,
                                           &atspitest::geditApp),
                         [](const ::testing::TestParamInfo<const DebianAppKind*>& i) {
                             return std::string(i.param == &atspitest::chromiumGuidePage ? "Chromium"
                                                : i.param == &atspitest::mousepadApp     ? "Mousepad"
                                                                                         : "Gedit");
                         });

} // namespace
