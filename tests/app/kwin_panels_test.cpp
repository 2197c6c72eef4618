// The real app's panels on KDE's real Wayland desktop (support/wayland_session.h), as a person
// uses them with a Wayland-native mousepad: the guide's ring lets the person's click through to
// the control it points at, and that click crosses its step. CTest's panels_wayland runs these.
#include "app/app_process.h"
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

    // The window KWin has active belongs to `pid`.
    static bool activeIs(const KwinFrames& frames, qint64 pid)
    {
        for (const KwinWindow& w : frames.windows())
            if (w.active)
                return w.pid == pid;
        return false;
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
    ASSERT_TRUE(reportsUntil(*frames, [&] { return windowOf(*frames, editorPid).has_value(); }));
    Placer placer(*session);
    QString why;
    const AxPoint at{300, 200};
    ASSERT_TRUE(placer.place(editorPid, at, &why)) << qPrintable(why);
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        const std::optional<KwinWindow> w = windowOf(*frames, editorPid);
        return w && std::abs(w->frame.x - at.x) < 0.5 && std::abs(w->frame.y - at.y) < 0.5;
    }));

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
    ASSERT_TRUE(reportsUntil(*frames, [&] { return activeIs(*frames, pid); })) << "the card never had the keyboard";
    ASSERT_TRUE(type({34, 24, 28}, &why)) << qPrintable(why); // g, o, Return
    ASSERT_TRUE(box.waitForLog("guide: 1 step(s), 1 on screen, done", 1, 30000)) << box.log().constData();

    // The ring stands around the File menu, and nothing of ours is over its middle.
    QList<waylandtest::XWindowSeen> ring;
    ASSERT_TRUE(x11test::waitFor([&] {
        ring = xWindowsTitled(*session, pid, "Guide ring 1");
        return !ring.isEmpty() && std::all_of(ring.begin(), ring.end(), [](const auto& r) { return r.shown; });
    })) << box.log().constData();
    QRect around;
    for (const waylandtest::XWindowSeen& r : ring) {
        around |= r.where;
        EXPECT_FALSE(r.where.contains(centre))
            << "a ring window at " << r.where.x() << "," << r.where.y() << " " << r.where.width() << "x"
            << r.where.height() << " covers the File menu's middle " << centre.x() << "," << centre.y();
    }
    EXPECT_TRUE(around.contains(control)) << "the ring surrounds the File menu";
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

} // namespace
