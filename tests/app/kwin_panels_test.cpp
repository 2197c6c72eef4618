// The real app's panels on KDE's real Wayland desktop (support/wayland_session.h), as a person
// uses them with a Wayland-native mousepad: the guide's ring lets the person's click through to
// the control it points at, and that click crosses its step; the dock and the floating icon stay
// on the screen after the agents window is minimised and after the guide closes. CTest's
// panels_wayland runs these.
#include "app/app_process.h"
#include "base/agent_window/reading_route.h"
#include "base/guide/control_reader.h"
#include "base/guide/read_budget.h"
#include "support/kwin_pointer.h"
#include "support/kwin_windows.h"
#include "support/wayland_app.h"
#include "support/wayland_session.h"

#include <gtest/gtest.h>

namespace {

using namespace kwintest;
using waylandtest::onSession;
using waylandtest::quits;
using waylandtest::xWindowShown;
using waylandtest::xWindowsTitled;

class KwinPanels : public waylandtest::KwinTest {
protected:
    // The public edition, which has the guide, with the fake claude playing `script`.
    struct Box : AppSandbox {
        QProcessEnvironment guideEnv(const waylandtest::Session& s, const QString& script) const
        {
            QDir().mkpath(home() + "/.local/bin");
            const QString claude = home() + "/.local/bin/claude";
            QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
            QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QProcessEnvironment e = onSession(*this, s);
            e.insert("ZEPHLE_FLAVOR", "mossby");
            e.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/") + script);
            return e;
        }
    };

    // The window KWin has active belongs to `pid` (and has `caption`).
    static bool activeIs(const KwinFrames& frames, qint64 pid, const QString& caption = {})
    {
        for (const KwinWindow& w : frames.windows())
            if (w.active)
                return w.pid == pid && w.caption.contains(caption);
        return false;
    }
    static QString active(const KwinFrames& frames)
    {
        for (const KwinWindow& w : frames.windows())
            if (w.active)
                return QStringLiteral("%1 \"%2\"").arg(w.pid).arg(w.caption);
        return QStringLiteral("none");
    }

    // Places the process's window at `at` through KWin, once KWin has it, and waits for KWin's
    // report of it there; none when it does not come there.
    static std::optional<KwinWindow> placeAt(Placer& placer, const KwinFrames& frames, qint64 pid, const AxPoint& at,
                                             QString* why)
    {
        if (!reportsUntil(frames, [&] { return windowOf(frames, pid).has_value(); }) || !placer.place(pid, at, why))
            return std::nullopt;
        std::optional<KwinWindow> w;
        const bool there = reportsUntil(frames, [&] {
            w = windowOf(frames, pid);
            return w && std::abs(w->frame.x - at.x) < 0.5 && std::abs(w->frame.y - at.y) < 0.5;
        });
        return there ? w : std::nullopt;
    }

    // Whether the dock and the floating icon are both on the screen.
    bool panelsShown(qint64 pid) const
    {
        return xWindowShown(*session, pid, "Dock") == std::optional(true)
               && xWindowShown(*session, pid, "Floating icon") == std::optional(true);
    }
    // They stay: KWin hides an app's utility windows with their group a moment after what hid
    // the group, so they are watched for a while and must not go.
    void panelsStay(qint64 pid, const AppSandbox& box, const char* after) const
    {
        EXPECT_FALSE(x11test::waitFor([&] { return !panelsShown(pid); }, 3000))
            << "the dock or the floating icon went " << after << "\n"
            << box.log().constData();
        EXPECT_TRUE(panelsShown(pid)) << after;
    }

    // A person's keys on the desktop (evdev codes), each pressed and let go.
    bool type(const QList<int>& codes, QString* why)
    {
        for (int code : codes)
            if (!session->keys({code}, true, why) || !session->keys({code}, false, why))
                return false;
        return true;
    }
};

TEST_F(KwinPanels, TheGuidesRingLetsAPersonsClickThroughToItsControlAndTheClickCrossesItsStep)
{
    QTemporaryDir home;
    QProcess* editor = startMousepad(*session, home);
    if (!editor)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 editorPid = editor->processId();
    const std::shared_ptr<KwinFrames> frames = KwinFrames::shared(session->busAddress());
    Placer placer(*session);
    QString why;
    const AxPoint at{300, 200};
    ASSERT_TRUE(placeAt(placer, *frames, editorPid, at, &why)) << qPrintable(why);

    // mousepad's File menu where it is on the screen, and whether its menu is up.
    const std::shared_ptr<platform::Desktop> desktop = kdeDesktop(*session);
    platform::Accessibility& ax = desktop->accessibility();
    std::optional<GuideControl> file;
    ASSERT_TRUE(x11test::waitFor([&] {
        Guide::ReadBudget budget;
        Guide::BoundedAx bounded(ax, budget);
        for (const GuideControl& c : Guide::read(bounded, editorPid, {}, false, std::nullopt, 300).controls)
            if (c.label == QStringLiteral("File") && c.frame.x >= at.x)
                file = c;
        return file.has_value();
    })) << "mousepad's File menu was not read in its window";
    const auto menuShows = [&] {
        const AxResult kids = ax.attribute(*file->element, QStringLiteral("AXChildren"));
        if (const auto* list = std::get_if<QList<AxElement>>(&kids.value))
            for (const AxElement& e : *list)
                if (ax.attribute(e, QStringLiteral("AXShowing")).value == platform::AxValue(true))
                    return true;
        return false;
    };
    ASSERT_FALSE(menuShows());
    const QPoint centre(int(file->frame.midX()), int(file->frame.midY()));
    const QRect control(int(file->frame.x), int(file->frame.y), int(file->frame.width), int(file->frame.height));

    // The person is in mousepad and opens the guide; its card takes their keys.
    ASSERT_TRUE(frames->activate(windowOf(*frames, editorPid)->id, &why)) << qPrintable(why);
    Box box;
    auto app
        = box.start({QStringLiteral("--guide-open")}, box.guideEnv(*session, QStringLiteral("guide_wayland_file")));
    const qint64 pid = app->processId();
    ASSERT_TRUE(box.waitForLog("guide: open for ", 1, 60000)) << box.log().constData();
    ASSERT_TRUE(x11test::waitFor([&] { return xWindowShown(*session, pid, "Guide me") == std::optional(true); }))
        << box.log().constData();
    ASSERT_TRUE(reportsUntil(*frames, [&] { return activeIs(*frames, pid, QStringLiteral("Guide me")); }))
        << "the card never had the keyboard: " << qPrintable(active(*frames));
    // Its reading ahead takes our windows off the screen for a moment: the keys come after it.
    ASSERT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    ASSERT_TRUE(type({34, 24, 28}, &why)) << qPrintable(why); // g, o, Return
    ASSERT_TRUE(box.waitForLog("guide: 1 step(s), 1 on screen, done", 1, 30000)) << box.log().constData();

    // The ring stands around the File menu, and nothing of ours is over its middle.
    waylandtest::expectRingAround(*session, pid, control, centre, box.log());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(reportsUntil(*frames, [&] { return activeIs(*frames, editorPid); }))
        << "the guide did not bring mousepad forward";

    // The person clicks the ringed File menu once the guide follows it: mousepad has the click, and
    // the click crosses the step.
    ASSERT_TRUE(box.waitForLog("guide: watching the ringed controls for clicks")) << box.log().constData();
    Pointer mouse(*session);
    ASSERT_TRUE(mouse.click(centre, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor(menuShows, 5000)) << "the click did not reach mousepad's File menu";
    EXPECT_TRUE(box.waitForLog("guide: step 1 done")) << box.log().constData();
    EXPECT_TRUE(x11test::waitFor([&] { return xWindowsTitled(*session, pid, "Guide ring 1").isEmpty(); }))
        << "the crossed step's ring stayed";
    quits(*app, box);
    session->end(QStringLiteral("mousepad"));
}

// The dock and the floating icon stay on the screen when the agents window is minimised, and when
// the guide's card, opened over mousepad, is closed with Escape.
TEST_F(KwinPanels, TheDockAndTheIconStayAfterTheAgentsWindowIsMinimisedAndAfterTheGuideCloses)
{
    QTemporaryDir home;
    QProcess* editor = startMousepad(*session, home);
    if (!editor)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 editorPid = editor->processId();
    const std::shared_ptr<KwinFrames> frames = KwinFrames::shared(session->busAddress());
    ASSERT_TRUE(reportsUntil(*frames, [&] { return windowOf(*frames, editorPid).has_value(); }));

    Box box;
    auto app = box.start({QStringLiteral("--dock-open")}, box.guideEnv(*session, QStringLiteral("guide_wayland_file")));
    const qint64 pid = app->processId();
    ASSERT_TRUE(x11test::waitFor([&] { return panelsShown(pid); }, 60000)) << box.log().constData();
    // Without a tray the agents window is up: the person minimises it.
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        for (const KwinWindow& w : frames->windows())
            if (w.pid == pid && w.caption.contains(HubRules::windowTitle))
                return true;
        return false;
    })) << "the agents window never came";
    Placer placer(*session);
    QString why;
    ASSERT_TRUE(placer.minimize(pid, &why, HubRules::windowTitle)) << qPrintable(why);
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        for (const KwinWindow& w : frames->windows())
            if (w.pid == pid && w.caption.contains(HubRules::windowTitle))
                return w.minimized;
        return false;
    })) << "KWin did not minimise the agents window";
    panelsStay(pid, box, "after the agents window was minimised");

    // The person works in mousepad and opens the guide from there, then closes its card.
    ASSERT_TRUE(frames->activate(windowOf(*frames, editorPid)->id, &why)) << qPrintable(why);
    // As a launcher does: a second start hands the flag to the running app.
    const AppSandbox::Ended later = box.run({QStringLiteral("--guide-open")}, 30000,
                                            box.guideEnv(*session, QStringLiteral("guide_wayland_file")));
    ASSERT_EQ(later.status, 0) << later.err.constData();
    ASSERT_TRUE(x11test::waitFor([&] { return xWindowShown(*session, pid, "Guide me") == std::optional(true); }))
        << box.log().constData();
    ASSERT_TRUE(reportsUntil(*frames, [&] { return activeIs(*frames, pid, QStringLiteral("Guide me")); }))
        << "the card never had the keyboard: " << qPrintable(active(*frames));
    ASSERT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    ASSERT_TRUE(type({1}, &why)) << qPrintable(why); // Escape
    ASSERT_TRUE(x11test::waitFor([&] { return xWindowShown(*session, pid, "Guide me") != std::optional(true); }))
        << "Escape did not close the card\n"
        << box.log().constData();
    panelsStay(pid, box, "after the guide closed");
    quits(*app, box);
    session->end(QStringLiteral("mousepad"));
}

// The dock pinned to a Wayland-native chat app, started before the app and after it: once KWin
// reports mousepad's window the dock takes its place beside it, and it never says the desktop
// gives it none.
TEST_F(KwinPanels, ThePinFindsTheChatAppsWindowKwinReports)
{
    for (const bool chatFirst : {true, false}) {
        SCOPED_TRACE(chatFirst ? "mousepad first" : "the app first");
        QTemporaryDir home;
        AppSandbox box;
        const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
        QDir().mkpath(QFileInfo(defaults).path());
        QFile f(defaults);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"chatApps.claude": {"array": [{"string": "org.xfce.mousepad"}]}, "overlay.pin": {"bool": true}})");
        f.close();
        std::unique_ptr<QProcess> app;
        if (!chatFirst)
            app = box.start({QStringLiteral("--dock-open")}, onSession(box, *session));
        QProcess* editor = startMousepad(*session, home);
        if (!editor)
            GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
        const qint64 editorPid = editor->processId();
        const std::shared_ptr<KwinFrames> frames = KwinFrames::shared(session->busAddress());
        Placer placer(*session);
        QString why;
        const std::optional<KwinWindow> w = placeAt(placer, *frames, editorPid, {400, 200}, &why);
        ASSERT_TRUE(w) << qPrintable(why);
        if (chatFirst)
            app = box.start({QStringLiteral("--dock-open")}, onSession(box, *session));
        const qint64 pid = app->processId();
        ASSERT_TRUE(box.waitForLog("dock pinned to Claude", 1, 60000)) << box.log().constData();
        // Pinned: the dock stands against mousepad's window, as KWin places it.
        QRect dock;
        const QRect editorFrame(int(w->frame.x), int(w->frame.y), int(w->frame.width), int(w->frame.height));
        EXPECT_TRUE(x11test::waitFor([&] {
            return xWindowShown(*session, pid, "Dock", &dock) == std::optional(true)
                   && (std::abs(dock.right() + 1 - editorFrame.left()) <= 24
                       || std::abs(dock.left() - editorFrame.right() - 1) <= 24)
                   && dock.top() >= editorFrame.top() - 24 && dock.top() <= editorFrame.bottom();
        })) << "dock at "
            << dock.x() << "," << dock.y() << " " << dock.width() << "x" << dock.height() << ", mousepad at "
            << editorFrame.x() << "," << editorFrame.y() << " " << editorFrame.width() << "x" << editorFrame.height()
            << "\n"
            << box.log().constData();
        EXPECT_FALSE(box.log().contains("gives no place on the screen")) << box.log().constData();
        quits(*app, box);
        session->end(QStringLiteral("mousepad"));
    }
}

} // namespace
