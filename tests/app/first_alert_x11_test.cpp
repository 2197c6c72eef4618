// A new user's first start without `claude`, on a 1600 × 1000 screen at scale 1 and 2: the
// prerequisite alert is up, and nothing of ours covers it, though the dock and the floating icon
// float over every window (whichever would cover it gives way); a real click on its Later
// answers it, and the dock is back where it was. CTest's first_alert_x11 runs these under
// xvfb-run with openbox and an accessibility bus, through which the test finds the Later button.
#include "app/app_process.h"
#include "support/atspi_session.h"
#include "support/shots.h"
#include "support/x11_app.h"

#include <QGuiApplication>
#include <QQueue>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using platform::AxElement;
using x11test::ShownWindow;

// A window of the app's as the X server has it: a child of the root or of a frame there, shown
// or not.
struct OurWindow {
    quint32 id = 0;
    QRect rect;
    bool shown = false;
    bool operator==(const OurWindow&) const = default;
};

bool viewable(quint32 w)
{
    xcb_connection_t* c = platform::lnx::X11Connection::shared()->xcb();
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
}

std::optional<OurWindow> ourWindow(qint64 pid, const QString& title)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    QList<quint32> all = x11test::stacking();
    for (quint32 top : x11test::stacking())
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                all << kids[i];
            std::free(tree);
        }
    for (quint32 w : all)
        if (x->pidOf(w) == pid && x->title(w) == title)
            if (const std::optional<QRect> r = x11test::rootRect(w))
                return OurWindow{w, *r, viewable(w)};
    return std::nullopt;
}

// The top-level window the screen shows at `p`: the highest shown child of the root there.
quint32 shownAt(QPoint p)
{
    const QList<quint32> stack = x11test::stacking();
    for (qsizetype i = stack.size() - 1; i >= 0; --i)
        if (viewable(stack[i]))
            if (const std::optional<QRect> r = x11test::rootRect(stack[i]); r && r->contains(p))
                return stack[i];
    return 0;
}

QString text(platform::Accessibility& ax, const AxElement& e, const char* name)
{
    const platform::AxResult r = ax.attribute(e, QLatin1String(name));
    const auto* s = r.get<QString>();
    return s ? *s : QString();
}

// The button titled `title` in the app's accessible tree, where the screen has it.
std::optional<QRect> buttonOnScreen(platform::Accessibility& ax, qint64 pid, const QString& title)
{
    QQueue<AxElement> queue;
    queue.enqueue(ax.application(pid));
    for (int looked = 0; !queue.isEmpty() && looked < 800; ++looked) {
        const AxElement e = queue.dequeue();
        if (text(ax, e, "AXRole") == QLatin1String("AXButton") && text(ax, e, "AXTitle") == title) {
            const platform::AxResult p = ax.attribute(e, QStringLiteral("AXPosition"));
            const platform::AxResult s = ax.attribute(e, QStringLiteral("AXSize"));
            const auto* at = p.get<platform::AxPoint>();
            const auto* size = s.get<platform::AxSize>();
            if (at && size)
                return QRect(int(at->x), int(at->y), int(size->width), int(size->height));
            return std::nullopt;
        }
        const platform::AxResult kids = ax.attribute(e, QStringLiteral("AXChildren"));
        if (const auto* list = kids.get<QList<AxElement>>())
            for (const AxElement& k : *list)
                queue.enqueue(k);
    }
    return std::nullopt;
}

// In the folders the prerequisite check searches after the home's own: the start then shows no alert.
bool claudeInstalled()
{
    return !QStandardPaths::findExecutable("claude", {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"})
                .isEmpty();
}

class FirstAlertX11 : public atspitest::Test {
protected:
    QProcessEnvironment xEnv(const AppSandbox& box, double scale) const
    {
        QProcessEnvironment e = box.env();
        e.remove("ZEPHLE_DESKTOP");
        e.insert("QT_QPA_PLATFORM", "xcb");
        if (scale != 1)
            e.insert("QT_SCALE_FACTOR", QString::number(scale));
        return e;
    }
    // The app started in `box` at `scale`, its prerequisite alert up and settled; the app's name
    // is the alert's title.
    struct Started {
        std::unique_ptr<QProcess> app;
        qint64 pid = 0;
        QString appName;
        ShownWindow alert;
    };
    // `title` is the alert's when the edition's name is not the alert's first words.
    Started startToAlert(const AppSandbox& box, double scale, const QStringList& args = {},
                         std::optional<QProcessEnvironment> env = {}, const QString& title = {})
    {
        Started s;
        s.app = box.start(args, env ? *env : xEnv(box, scale));
        s.pid = s.app->processId();
        EXPECT_TRUE(box.waitForLog("alert: ", 1, x11test::startMs)) << box.log().constData();
        s.appName = !title.isEmpty() ? title
                                     : QRegularExpression(QStringLiteral("alert: (.+?) needs "))
                                           .match(QString::fromUtf8(box.log()))
                                           .captured(1);
        EXPECT_FALSE(s.appName.isEmpty()) << box.log().constData();
        EXPECT_TRUE(x11test::waitFor([&] { return x11test::appWindow(s.pid, s.appName).has_value(); }));
        if (const std::optional<ShownWindow> a
            = x11test::settled([&] { return x11test::appWindow(s.pid, s.appName); }, 1200))
            s.alert = *a;
        return s;
    }
    // The button `title` of the app's, in the screen's pixels.
    std::optional<QRect> button(qint64 pid, const QString& title, double scale)
    {
        const std::shared_ptr<platform::lnx::AtspiAccessibility> ax = backend();
        std::optional<QRect> b;
        if (!x11test::waitFor([&] { return (b = buttonOnScreen(*ax, pid, title)).has_value(); }))
            return std::nullopt;
        // Qt's accessibility gives the app's own points, which the scale makes pixels.
        return QRect((QPointF(b->topLeft()) * scale).toPoint(), (QSizeF(b->size()) * scale).toSize());
    }
    // Nothing of ours that floats (the dock, the floating icon) is shown over `w` and meets it.
    void nothingFloatsOver(qint64 pid, const ShownWindow& w)
    {
        const QList<quint32> stack = x11test::stacking();
        const qsizetype at = stack.indexOf(x11test::topLevelOf(w.id));
        for (const char* title : {"Dock", "Floating icon"}) {
            const std::optional<OurWindow> p = ourWindow(pid, QString::fromLatin1(title));
            if (!p || !p->shown)
                continue;
            EXPECT_FALSE(stack.indexOf(x11test::topLevelOf(p->id)) > at && p->rect.intersects(w.frame))
                << title << " at " << p->rect.x() << "," << p->rect.y() << " " << p->rect.width() << "x"
                << p->rect.height() << " covers the window at " << w.frame.x() << "," << w.frame.y() << " "
                << w.frame.width() << "x" << w.frame.height();
        }
    }
    // The screen shows `top` all over `r`.
    static void shownAllOver(const QRect& r, quint32 top, const char* what)
    {
        const QRect inside = r.adjusted(2, 2, -2, -2);
        for (const QPoint p :
             {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight(), inside.center()})
            EXPECT_EQ(shownAt(p), top) << what << " at " << p.x() << "," << p.y();
    }
    void shot(const QString& name)
    {
        QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots")) + "/" + name);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(FirstAlertX11, NothingOfOursCoversTheAlertItsLaterAnswersAClickAndTheDockIsBackAfter)
{
    if (claudeInstalled())
        GTEST_SKIP() << "claude is installed here, so the start shows no alert";
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        AppSandbox box; // a new home: no `claude`, nothing chosen yet
        std::unique_ptr<QProcess> app = box.start({}, xEnv(box, scale));
        const qint64 pid = app->processId();
        ASSERT_TRUE(box.waitForLog("alert: ", 1, x11test::startMs)) << box.log().constData();
        const QString appName
            = QRegularExpression(QStringLiteral("alert: (.+?) needs ")).match(QString::fromUtf8(box.log())).captured(1);
        ASSERT_FALSE(appName.isEmpty()) << box.log().constData();

        // The alert, placed and framed, and the panels beside it where they then stay.
        std::optional<ShownWindow> alert;
        ASSERT_TRUE(x11test::waitFor([&] { return (alert = x11test::appWindow(pid, appName)).has_value(); }))
            << x11test::appTitles(pid).join(", ").toStdString();
        const auto panels = [&] {
            return std::make_tuple(x11test::appWindow(pid, appName), ourWindow(pid, "Dock"),
                                   ourWindow(pid, "Floating icon"));
        };
        ASSERT_TRUE(x11test::waitFor([&] { return ourWindow(pid, "Dock").has_value(); }))
            << "the dock's window is made";
        const auto [settledAlert, dockUp, iconUp] = x11test::settled(panels, 1200);
        ASSERT_TRUE(settledAlert);
        ASSERT_TRUE(dockUp);
        alert = settledAlert;
        const quint32 alertTop = x11test::topLevelOf(alert->id);

        // Nothing of ours shown above the alert meets its frame.
        const QList<quint32> stack = x11test::stacking();
        for (const std::optional<OurWindow>& w : {dockUp, iconUp}) {
            if (!w || !w->shown)
                continue;
            const qsizetype above = stack.indexOf(x11test::topLevelOf(w->id));
            EXPECT_FALSE(above > stack.indexOf(alertTop) && w->rect.intersects(alert->frame))
                << "a panel at " << w->rect.x() << "," << w->rect.y() << " " << w->rect.width() << "x"
                << w->rect.height() << " covers the alert at " << alert->frame.x() << "," << alert->frame.y() << " "
                << alert->frame.width() << "x" << alert->frame.height();
        }

        // The screen shows the alert all over its Later button.
        const std::shared_ptr<platform::lnx::AtspiAccessibility> ax = backend();
        std::optional<QRect> later;
        ASSERT_TRUE(x11test::waitFor([&] { return (later = buttonOnScreen(*ax, pid, "Later")).has_value(); }))
            << "the alert's Later is read through the accessibility bus";
        // Qt's accessibility gives the app's own points, which the scale makes pixels.
        later = QRect((QPointF(later->topLeft()) * scale).toPoint(), (QSizeF(later->size()) * scale).toSize());
        ASSERT_TRUE(alert->client.contains(*later))
            << "Later at " << later->x() << "," << later->y() << " " << later->width() << "x" << later->height()
            << " lies in the alert's window";
        const QRect inside = later->adjusted(2, 2, -2, -2);
        for (const QPoint p :
             {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight(), inside.center()})
            EXPECT_EQ(shownAt(p), alertTop) << "at " << p.x() << "," << p.y();
        shot(QStringLiteral("first_alert_x11_scale%1.png").arg(scale));

        // A real click on Later answers it.
        x11test::click(later->center());
        ASSERT_TRUE(x11test::waitFor([&] { return !x11test::appWindow(pid, appName); })) << "Later answered the click";

        // The dock is back, where it stood (or would have stood) while the alert was up.
        std::optional<OurWindow> dock;
        ASSERT_TRUE(x11test::waitFor([&] { return (dock = ourWindow(pid, "Dock")) && dock->shown; }))
            << "the dock is shown again:\n"
            << box.log().constData();
        EXPECT_EQ(dock->rect, dockUp->rect);
        if (iconUp) {
            const std::optional<OurWindow> icon = ourWindow(pid, "Floating icon");
            ASSERT_TRUE(icon);
            EXPECT_TRUE(icon->shown);
            EXPECT_EQ(icon->rect, iconUp->rect);
        }
        shot(QStringLiteral("first_alert_x11_after_later_scale%1.png").arg(scale));
        EXPECT_EQ(AppSandbox::stop(*app), 0);
    }
}

// The dock's place, stored in a run at scale 2, is the same spot of the screen in the next run at
// scale 1, not a spot halfway there (which is where the alert stands).
TEST_F(FirstAlertX11, TheDocksPlaceFromARunAtScale2IsTheSameSpotOfTheScreenAtScale1)
{
    const std::optional<QRect> screen = x11test::rootRect(platform::lnx::X11Connection::shared()->root());
    if (!screen || screen->width() != 1600 || screen->height() != 1000)
        GTEST_SKIP() << "needs a 1600 x 1000 screen (CTest's first_alert_x11)";
    AppSandbox box;
    const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    const auto dockIn = [&](double scale) {
        std::unique_ptr<QProcess> app = box.start({}, xEnv(box, scale));
        const qint64 pid = app->processId();
        std::optional<OurWindow> dock;
        EXPECT_TRUE(x11test::waitFor([&] { return (dock = ourWindow(pid, "Dock")).has_value(); }, x11test::startMs));
        // Laid out and stored (shown or giving way to the alert, its window keeps its place).
        EXPECT_TRUE(x11test::waitFor([&] {
            QFile f(defaults);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("dock.anchorScale");
        })) << box.log().constData();
        dock = x11test::settled([&] { return ourWindow(pid, "Dock"); }, 1200);
        EXPECT_EQ(AppSandbox::stop(*app), 0);
        return dock;
    };
    const std::optional<OurWindow> atTwo = dockIn(2);
    ASSERT_TRUE(atTwo);
    const std::optional<OurWindow> atOne = dockIn(1);
    ASSERT_TRUE(atOne);
    const auto corner = [](const QRect& r) { return QString("%1,%2").arg(r.right()).arg(r.top()).toStdString(); };
    // Its top-right corner, the anchor, within the pixel a scale rounds to.
    EXPECT_NEAR(atOne->rect.right(), atTwo->rect.right(), 2) << corner(atOne->rect) << " vs " << corner(atTwo->rect);
    EXPECT_NEAR(atOne->rect.top(), atTwo->rect.top(), 2) << corner(atOne->rect) << " vs " << corner(atTwo->rect);
    EXPECT_TRUE(screen->contains(atOne->rect));
}

// The Welcome, which opens once the alert is answered with Later, shows whole: neither the dock
// nor the floating icon covers it (they are kept above every window, so a click on the Welcome
// would not bring it over them), its Later and Copy Command buttons included.
TEST_F(FirstAlertX11, TheWelcomeAfterTheAlertShowsWholeWithNothingOfOursOverIt)
{
    if (claudeInstalled())
        GTEST_SKIP() << "claude is installed here, so the start shows no alert";
    // The Welcome opens while a permission is missing: the desktop's accessibility is off, and the
    // app, told to, is on the accessibility bus all the same, where the test finds its buttons.
    buses.setEnabled(false);
    ASSERT_TRUE(x11test::waitFor([] { return buses.bus()->enabled() == false; }));
    const std::shared_ptr<void> on(nullptr, [](void*) {
        buses.setEnabled(true);
        x11test::waitFor([] { return buses.bus()->enabled() == true; });
    });
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        AppSandbox box;
        QProcessEnvironment env = xEnv(box, scale);
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        Started s = startToAlert(box, scale, {}, env);
        ASSERT_TRUE(s.alert.id) << x11test::appTitles(s.pid).join(", ").toStdString();
        const std::optional<QRect> later = button(s.pid, "Later", scale);
        ASSERT_TRUE(later);
        x11test::click(later->center());
        ASSERT_TRUE(x11test::waitFor([&] { return !x11test::appWindow(s.pid, s.appName); }));

        ASSERT_TRUE(x11test::waitFor([&] { return x11test::appWindow(s.pid, "Welcome").has_value(); }))
            << box.log().constData();
        // Where it stays once the dock has given way or the window was placed beside it.
        const std::optional<ShownWindow> welcome
            = x11test::settled([&] { return x11test::appWindow(s.pid, "Welcome"); }, 1200);
        ASSERT_TRUE(welcome);
        x11test::settled([&] { return std::make_pair(ourWindow(s.pid, "Dock"), ourWindow(s.pid, "Floating icon")); },
                         600);
        nothingFloatsOver(s.pid, *welcome);
        const quint32 top = x11test::topLevelOf(welcome->id);
        shownAllOver(welcome->client, top, "the Welcome");
        for (const char* title : {"Later", "Copy Command"})
            if (const std::optional<QRect> b = button(s.pid, QString::fromLatin1(title), scale))
                shownAllOver(*b, top, title);
            else
                ADD_FAILURE() << "no " << title << " in the Welcome";
        shot(QStringLiteral("first_alert_x11_welcome_scale%1.png").arg(scale));

        // Once it is answered the dock is shown again.
        const std::optional<QRect> welcomeLater = button(s.pid, "Later", scale);
        ASSERT_TRUE(welcomeLater);
        x11test::click(welcomeLater->center());
        ASSERT_TRUE(x11test::waitFor([&] {
            const std::optional<ShownWindow> w = x11test::appWindow(s.pid, "Welcome");
            return !w || !viewable(w->id);
        }));
        EXPECT_TRUE(x11test::waitFor([&] {
            const std::optional<OurWindow> dock = ourWindow(s.pid, "Dock");
            return dock && dock->shown;
        })) << box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*s.app), 0);
    }
}

// A second launch that asks for Settings while the alert is up: Settings opens (the hand-over
// still works), and the alert stays in front of it with the keyboard until it is answered.
TEST_F(FirstAlertX11, ASecondLaunchsSettingsOpensBehindTheAlertWhichKeepsTheKeyboard)
{
    if (claudeInstalled())
        GTEST_SKIP() << "claude is installed here, so the start shows no alert";
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        AppSandbox box;
        Started s = startToAlert(box, scale);
        ASSERT_TRUE(s.alert.id) << x11test::appTitles(s.pid).join(", ").toStdString();
        const QString settingsTitle = s.appName + " Settings";

        const AppSandbox::Ended second = box.run({"--settings", "voice"}, 30000, xEnv(box, scale));
        EXPECT_EQ(second.status, 0) << second.out.constData();
        std::optional<ShownWindow> settings;
        ASSERT_TRUE(x11test::waitFor([&] { return (settings = x11test::appWindow(s.pid, settingsTitle)).has_value(); }))
            << x11test::appTitles(s.pid).join(", ").toStdString();
        const quint32 alertTop = x11test::topLevelOf(s.alert.id), settingsTop = x11test::topLevelOf(settings->id);
        // Settled: the alert above Settings, with the keyboard.
        EXPECT_TRUE(x11test::waitFor([&] {
            const QList<quint32> stack = x11test::stacking();
            return stack.indexOf(alertTop) > stack.indexOf(settingsTop)
                   && x11test::topLevelOf(x11test::activeWindow()) == alertTop;
        })) << "the alert is in front of Settings, and has the keyboard";
        x11test::settled([&] { return x11test::stacking(); }, 600);
        const QList<quint32> stack = x11test::stacking();
        EXPECT_GT(stack.indexOf(alertTop), stack.indexOf(settingsTop));
        const std::optional<QRect> later = button(s.pid, "Later", scale);
        ASSERT_TRUE(later);
        shownAllOver(*later, alertTop, "the alert's Later");
        shot(QStringLiteral("first_alert_x11_settings_scale%1.png").arg(scale));

        // Answered, it lets Settings be.
        x11test::click(later->center());
        ASSERT_TRUE(x11test::waitFor([&] { return !x11test::appWindow(s.pid, s.appName); }));
        EXPECT_TRUE(x11test::appWindow(s.pid, settingsTitle).has_value());
        EXPECT_EQ(AppSandbox::stop(*s.app), 0);
    }
}

// The Snippets window opens clear of the dock and the floating icon where the screen has room
// beside them; where it has none it is centred, whole on the screen.
TEST_F(FirstAlertX11, TheSnippetsWindowOpensClearOfTheDockWhereTheScreenHasRoom)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        AppSandbox box;
        // No prerequisite alert and no welcome.
        x11test::firstStartAnswered(box.home());
        {
            // The dock where a user moved it, right of the screen's middle and near its top (its
            // top-right corner, in points from the lower left at scale 1): over the middle of a
            // window centred on this screen, which has room on its left for the window.
            platform::Defaults defaults(AppSandbox::bundleId(),
                                        platform::Defaults::fileFor(box.home() + "/.config", AppSandbox::bundleId()));
            defaults.set("dock.anchor", QStringLiteral("{1250, 900}"));
            defaults.set("dock.anchorScale", 1.0);
        }
        std::unique_ptr<QProcess> app = box.start({"--lenses"}, xEnv(box, scale));
        const qint64 pid = app->processId();
        ASSERT_TRUE(x11test::waitFor([&] { return x11test::appWindow(pid, "Snippets").has_value(); }, x11test::startMs))
            << box.log().constData();
        const auto shown = [&] {
            return std::make_tuple(x11test::appWindow(pid, "Snippets"), ourWindow(pid, "Dock"),
                                   ourWindow(pid, "Floating icon"));
        };
        const auto [snippets, dock, icon] = x11test::settled(shown, 1200);
        ASSERT_TRUE(snippets);
        ASSERT_TRUE(dock && dock->shown) << "the dock is open on a first start";
        QRect floating = dock->rect;
        if (icon && icon->shown)
            floating |= icon->rect;
        const QRect area = x11test::workArea();
        const bool room = snippets->frame.width() <= floating.left() - area.left()
                          || snippets->frame.width() <= area.right() - floating.right();
        shot(QStringLiteral("first_alert_x11_snippets_scale%1.png").arg(scale));
        EXPECT_TRUE(area.contains(snippets->frame));
        if (room)
            EXPECT_FALSE(snippets->frame.intersects(floating))
                << "the Snippets window at " << snippets->frame.x() << "," << snippets->frame.y() << " "
                << snippets->frame.width() << "x" << snippets->frame.height() << " under the dock at " << floating.x()
                << "," << floating.y() << " " << floating.width() << "x" << floating.height();
        else
            EXPECT_NEAR(snippets->frame.center().x(), area.center().x(), 2);
        EXPECT_EQ(AppSandbox::stop(*app), 0);
    }
}

// The guide opened at the first start, while the alert is up (the edition with the guide): its
// card, which floats over every window, stands clear of the alert.
TEST_F(FirstAlertX11, TheGuidesCardOpenedWhileTheAlertIsUpStandsClearOfIt)
{
    if (claudeInstalled())
        GTEST_SKIP() << "claude is installed here, so the start shows no alert";
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        AppSandbox box;
        QProcessEnvironment env = xEnv(box, scale);
        env.insert("ZEPHLE_FLAVOR", "mossby");
        // The alert names the features that need `claude` here; its window has the edition's name.
        Started s = startToAlert(box, scale, {"--guide-open"}, env, "Mossby");
        ASSERT_TRUE(s.alert.id) << x11test::appTitles(s.pid).join(", ").toStdString();
        std::optional<ShownWindow> card;
        ASSERT_TRUE(x11test::waitFor([&] { return (card = x11test::appWindow(s.pid, "Guide me")).has_value(); },
                                     x11test::startMs))
            << box.log().constData();
        const auto both = [&] {
            return std::make_pair(x11test::appWindow(s.pid, s.appName), x11test::appWindow(s.pid, "Guide me"));
        };
        const auto [alert, settledCard] = x11test::settled(both, 1200);
        ASSERT_TRUE(alert && settledCard);
        shot(QStringLiteral("first_alert_x11_guide_scale%1.png").arg(scale));
        EXPECT_FALSE(settledCard->frame.intersects(alert->frame))
            << "the card at " << settledCard->frame.x() << "," << settledCard->frame.y() << " "
            << settledCard->frame.width() << "x" << settledCard->frame.height() << " over the alert at "
            << alert->frame.x() << "," << alert->frame.y() << " " << alert->frame.width() << "x"
            << alert->frame.height();
        EXPECT_TRUE(x11test::workArea().contains(settledCard->frame));
        EXPECT_EQ(AppSandbox::stop(*s.app), 0);
    }
}
