// The guide's reading of real apps from Debian on the tests' accessibility bus under Xvfb with
// openbox: Chromium showing a web chat (a search field, an empty message box with no label, a
// Send button and a button far below the window), mousepad and gedit, each with an empty file.
// What is read is what a person can see: every control shows, inside the screen, the toolkit's
// hidden widgets and the page's far button stay out, and the empty unlabeled box is there by its
// role. And a page of five thousand buttons: the buttons in the window are read, each with its
// frame on the screen, and every later reading answers too. CTest's guide_apps runs these;
// elsewhere they skip.
#include "base/guide/control_reader.h"
#include "base/guide/guide_geometry.h"
#include "base/guide/screen_reader.h"
#include "guide_scenes.h"
#include "platform/facilities.h"
#include "support/debian_apps.h"
#include "support/x11_app.h"

#include <gtest/gtest.h>

namespace {

using atspitest::DebianApp;
using atspitest::DebianAppKind;

const platform::AxRect screen{0, 0, 1280, 800};

class GuideAppsRig : public atspitest::Test {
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
                    if (!app->isPage() || c.label == QLatin1String("Send"))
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

class GuideApps : public GuideAppsRig, public ::testing::WithParamInterface<const DebianAppKind*> {};

TEST_P(GuideApps, WhatIsReadShowsOnTheScreenAndTheEmptyBoxIsNamedByItsRole)
{
    QString why;
    std::unique_ptr<DebianApp> app = start(*GetParam(), &why);
    if (!app)
        GTEST_SKIP() << qPrintable(why);
    // The window away from the screen's corner, where a place given in the window's own frame
    // (GTK 4's) would read as on the screen.
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    quint32 window = 0;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
        if (x->pidOf(w) == app->pid())
            window = w;
    ASSERT_TRUE(window);
    std::optional<QRect> placed;
    ASSERT_TRUE(x11test::waitFor([&] {
        placed = x11test::rootRect(window);
        if (placed && placed->x() >= 300 && placed->y() >= 150)
            return true;
        x->sendClientMessage(window, "_NET_MOVERESIZE_WINDOW", {(1u << 8) | (1u << 9) | (2u << 12), 320, 170, 0, 0});
        x->flush();
        return false;
    })) << "the window never moved";
    Guide::ScreenReading r;
    // Read once the app shows its box: FocusWriter lays a loading screen over the whole window
    // at first.
    ASSERT_TRUE(x11test::waitFor([&] {
        r = readScreen(app->pid());
        return r.window && std::abs(r.window->x - placed->x()) < 40 && std::abs(r.window->y - placed->y()) < 40
               && std::any_of(r.found.begin(), r.found.end(),
                              [](const GuideControl& c) { return c.role == QLatin1String("textarea"); });
    })) << "the window is read at "
        << (r.window ? r.window->x : -1) << "," << (r.window ? r.window->y : -1) << ", not where it is, " << placed->x()
        << "," << placed->y();
    const QString all = described(r.found);
    int boxes = 0;
    for (const GuideControl& c : r.found) {
        // A hidden widget of the toolkit reports a place far off every screen; none is listed.
        EXPECT_TRUE(c.frame.intersects(screen)) << qPrintable(c.label) << " is off the screen\n" << qPrintable(all);
        EXPECT_TRUE(c.frame.intersects(GuideGeometry::grown(*r.window, 2)))
            << qPrintable(c.label) << " lies outside the window\n"
            << qPrintable(all);
        EXPECT_NE(c.label, "Far below") << "the button far below the window shows nowhere\n" << qPrintable(all);
        // GTK 4 names an unlabelled widget by its class: Text Editor's box is "EditorSourceView";
        // Kate names its editor by the document.
        const bool box = c.label == QLatin1String("message box")
                         || (GetParam() == &atspitest::textEditorApp && c.label == QLatin1String("EditorSourceView"))
                         || (GetParam() == &atspitest::kateApp && c.label == QLatin1String("notes.txt"));
        boxes += c.role == QLatin1String("textarea") && box ? 1 : 0;
        if (!app->isPage()) {
            EXPECT_NE(c.role, "textfield") << "the editor shows no text field\n" << qPrintable(all);
        }
    }
    EXPECT_EQ(boxes, 1) << "the empty message box, named by its role\n" << qPrintable(all);
    if (app->isPage()) {
        QStringList labels;
        for (const GuideControl& c : r.found)
            labels << c.label;
        EXPECT_TRUE(labels.contains("Send")) << qPrintable(all);
        EXPECT_TRUE(labels.contains("Search chats")) << qPrintable(all);
    }
    EXPECT_TRUE(r.cutShort.isEmpty()) << qPrintable(r.cutShort);
}

INSTANTIATE_TEST_SUITE_P(RealApps, GuideApps,
                         ::testing::Values(&atspitest::chromiumGuidePage, &atspitest::mousepadApp, &atspitest::geditApp,
                                           &atspitest::textEditorApp, &atspitest::kateApp, &atspitest::focuswriterApp,
                                           &atspitest::firefoxGuidePage),
                         [](const ::testing::TestParamInfo<const DebianAppKind*>& i) {
                             std::string s;
                             for (const char c : std::string(i.param->label))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     s += c;
                             return s;
                         });

// The page of five thousand buttons, one container holding them all: Chromium lists such a
// container's children slowly and hit-tests its points one after the other, tens of
// milliseconds each, so a reading that asked for all of them at once went unanswered and left
// Chromium too busy for the readings after it.
using LongPageGuideApps = GuideAppsRig;

TEST_F(LongPageGuideApps, TheButtonsInTheWindowAreReadWithTheirFramesAndEveryReadingAnswers)
{
    DebianApp app(atspitest::chromiumButtonsPage);
    if (!app.problem().isEmpty())
        GTEST_SKIP() << qPrintable(app.problem());
    const platform::AxElement root = ax->application(app.pid());
    if (!x11test::waitFor([&] { return ax->attribute(root, "AXFocusedWindow").ok(); }, 30000))
        GTEST_SKIP() << "Chromium showed no window on the accessibility bus\n" << qPrintable(app.errors());
    // The page's buttons come onto the bus a while after its window.
    Guide::ScreenReading r;
    const auto lists = [](const Guide::ScreenReading& s, const QString& label) {
        return std::any_of(s.found.begin(), s.found.end(), [&](const GuideControl& c) { return c.label == label; });
    };
    ASSERT_TRUE(x11test::waitFor([&] { return lists(r = readScreen(app.pid()), "Button 1"); }, 60000))
        << "the first button was never read (stopped by " << qPrintable(r.cutShort) << ")\n"
        << qPrintable(described(r.found));
    // Then reading after reading: each answers whole, with the buttons the window shows.
    for (int reading = 1; reading <= 3; ++reading) {
        r = readScreen(app.pid());
        const QString all = described(r.found);
        EXPECT_TRUE(r.cutShort.isEmpty()) << "reading " << reading << " stopped by " << qPrintable(r.cutShort);
        ASSERT_TRUE(r.window) << "reading " << reading;
        EXPECT_TRUE(lists(r, "Button 1")) << "reading " << reading << "\n" << qPrintable(all);
        EXPECT_TRUE(lists(r, "Button 40")) << "reading " << reading << "\n" << qPrintable(all);
        EXPECT_FALSE(lists(r, "Button 5000")) << "the last button lies far below the window\n" << qPrintable(all);
        int buttons = 0;
        for (const GuideControl& c : r.found) {
            // The buttons scrolled out of the window are no control a person can click.
            EXPECT_TRUE(GuideGeometry::inside(c.frame, GuideGeometry::grown(*r.window, 2)))
                << qPrintable(c.label) << " lies outside the window\n"
                << qPrintable(all);
            EXPECT_TRUE(c.frame.intersects(screen)) << qPrintable(c.label) << " is off the screen";
            buttons += c.role == QLatin1String("button") && c.label.startsWith(QLatin1String("Button ")) ? 1 : 0;
        }
        EXPECT_GE(buttons, 40) << qPrintable(all);
    }
}

} // namespace
