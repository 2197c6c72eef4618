// The real app's guide on sway's real Wayland desktop (support/wayland_session.h), as a person
// uses it with a Wayland-native mousepad: opened while mousepad has the focus it guides mousepad,
// its ring stands around mousepad's File menu where sway has the window, and a person's click
// (a virtual pointer's: headless sway has no pointer of its own) reaches File and crosses the
// step. CTest's panels_sway runs these.
#include "app/app_process.h"
#include "base/guide/control_reader.h"
#include "base/guide/read_budget.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/session_type.h"
#include "platform/linux/sway/sway_tree.h"
#include "support/test_paths.h"
#include "support/wayland_app.h"
#include "support/wayland_session.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using platform::AxElement;
using platform::AxResult;
using waylandtest::onSession;
using waylandtest::quits;
using waylandtest::xWindowsTitled;

class SwayPanels : public waylandtest::SwayTest {
protected:
    bool swaymsg(const QString& command) const { return session->swaymsg({command}) == 0; }
    // A person's keys in the window sway has focused: `text`, then Return, on one keyboard (a new
    // keyboard's first key can go before its keymap has reached XWayland: `text` leads with a
    // space for that).
    bool type(const QString& text) const
    {
        QProcess keys;
        keys.setProcessEnvironment(session->environment());
        keys.start(QStandardPaths::findExecutable(QStringLiteral("wtype")),
                   {text, QStringLiteral("-s"), QStringLiteral("200"), QStringLiteral("-k"), QStringLiteral("Return")});
        return keys.waitForFinished(10000) && keys.exitCode() == 0;
    }
};

TEST_F(SwayPanels, TheGuideRingsAWaylandAppsControlAndAPersonsClickOnItCrossesTheStep)
{
    QTemporaryDir home;
    QProcess* editor = waylandtest::startMousepad(*session, home);
    if (!editor)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 editorPid = editor->processId();
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, editorPid));
    // Floated where the test knows it, as a person may have it.
    ASSERT_TRUE(
        swaymsg(QStringLiteral("[pid=%1] floating enable, resize set 640 480, move position 100 60").arg(editorPid)));

    // mousepad's File menu where it is on the screen, as the app reads it there, and whether its
    // menu is up.
    const platform::lnx::SessionType sway{true, true, QStringLiteral("sway")};
    const std::shared_ptr<platform::Accessibility> ax = platform::lnx::makeAccessibility(
        sway, session->accessibilityBus(), session->busAddress(), session->swaySocket());
    std::optional<GuideControl> file;
    ASSERT_TRUE(x11test::waitFor([&] {
        Guide::ReadBudget budget;
        Guide::BoundedAx bounded(*ax, budget);
        for (const GuideControl& c : Guide::read(bounded, editorPid, {}, false, std::nullopt, 300).controls)
            if (c.label == QStringLiteral("File") && c.frame.x >= 100)
                file = c;
        return file.has_value();
    })) << "mousepad's File menu was not read in its window";
    const auto menuShows = [&] {
        const AxResult kids = ax->attribute(*file->element, QStringLiteral("AXChildren"));
        if (const auto* list = std::get_if<QList<AxElement>>(&kids.value))
            for (const AxElement& e : *list)
                if (ax->attribute(e, QStringLiteral("AXShowing")).value == platform::AxValue(true))
                    return true;
        return false;
    };
    ASSERT_FALSE(menuShows());
    const QPoint centre(int(file->frame.midX()), int(file->frame.midY()));
    const QRect control(int(file->frame.x), int(file->frame.y), int(file->frame.width), int(file->frame.height));

    // The app runs; the person is in mousepad and opens the guide (a later launch, as a desktop
    // shortcut or a terminal opens it); its card takes their keys.
    AppSandbox box;
    QDir().mkpath(box.home() + "/.local/bin");
    const QString claude = box.home() + "/.local/bin/claude";
    ASSERT_TRUE(QFile::copy(support::fixture("/fake_claude/fake_claude"), claude));
    QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = onSession(box, *session);
    env.insert("ZEPHLE_FLAVOR", "mossby");
    env.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/guide_wayland_file"));
    auto app = box.start({QStringLiteral("--dock-open")}, env);
    const qint64 pid = app->processId();
    ASSERT_TRUE(x11test::waitFor(
        [&] { return waylandtest::xWindowShown(*session, pid, "Dock") == std::optional(true); }, 60000))
        << box.log().constData();
    // Our windows may still take the focus as they come up: mousepad keeps it once given.
    platform::lnx::SwayTree tree(session->swaySocket());
    ASSERT_TRUE(x11test::waitFor([&] {
        if (!swaymsg(QStringLiteral("[pid=%1] focus").arg(editorPid)))
            return false;
        return !x11test::waitFor([&] { return tree.focusedPid() != std::optional(editorPid); }, 1000);
    })) << "mousepad did not keep sway's focus";
    const AppSandbox::Ended later = box.run({QStringLiteral("--guide-open")}, 30000, env);
    ASSERT_EQ(later.status, 0) << later.err.constData();
    ASSERT_TRUE(box.waitForLog("guide: open for ", 1, 60000)) << box.log().constData();
    EXPECT_TRUE(box.log().contains("guide: open for Mousepad")) << box.log().constData();
    ASSERT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    ASSERT_TRUE(type(QStringLiteral(" go")));
    ASSERT_TRUE(box.waitForLog("guide: 1 step(s), 1 on screen, done", 1, 30000))
        << "sway's focus: " << tree.focusedPid().value_or(0) << " (ours " << pid << ")\n"
        << box.log().constData();

    // The ring stands around the File menu, and nothing of ours is over its middle.
    waylandtest::expectRingAround(*session, pid, control, centre, box.log());
    if (HasFatalFailure())
        return;

    // The person clicks the ringed File menu once the guide follows it: mousepad has the click, and
    // the click crosses the step.
    ASSERT_TRUE(box.waitForLog("guide: watching the ringed controls for clicks")) << box.log().constData();
    QProcess& mouse = session->run(QStringLiteral("pointer"), support::swayPointer(),
                                   {QStringLiteral("1280"), QStringLiteral("800")});
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(QStringLiteral("pointer")).contains("ready"); }))
        << qPrintable(session->said(QStringLiteral("pointer")));
    mouse.write(QStringLiteral("move %1 %2\nclick\n").arg(centre.x()).arg(centre.y()).toUtf8());
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(QStringLiteral("pointer")).contains("done click"); }))
        << qPrintable(session->said(QStringLiteral("pointer")));
    EXPECT_TRUE(x11test::waitFor(menuShows, 5000)) << "the click did not reach mousepad's File menu";
    EXPECT_TRUE(box.waitForLog("guide: step 1 done")) << box.log().constData();
    EXPECT_TRUE(x11test::waitFor([&] { return xWindowsTitled(*session, pid, "Guide ring 1").isEmpty(); }))
        << "the crossed step's ring stayed";
    quits(*app, box);
    session->end(QStringLiteral("pointer"));
    session->end(QStringLiteral("mousepad"));
}

} // namespace
