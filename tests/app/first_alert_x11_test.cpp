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
    void shot(const QString& name)
    {
        QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots")) + "/" + name);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(FirstAlertX11, NothingOfOursCoversTheAlertItsLaterAnswersAClickAndTheDockIsBackAfter)
{
    // The folders the prerequisite check searches after the home's own.
    if (!QStandardPaths::findExecutable("claude", {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"})
             .isEmpty())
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
