// The guide's reading of a real app through AT-SPI: the tests' Qt chat app on a private
// accessibility bus under Xvfb, read as the guide reads the screen, and the same peer stopped
// (SIGSTOP) part way through a reading, which then ends with what it had and says so once.
// CTest's guide_atspi runs these; elsewhere they skip.
#include "base/guide/guide_geometry.h"
#include "base/guide/screen_reader.h"
#include "guide_scenes.h"
#include "support/atspi_session.h"

#include <atomic>

namespace {

// The real backend, which stops the peer just before the request numbered `stopAt`.
class StoppingAx final : public platform::Accessibility {
public:
    StoppingAx(platform::Accessibility& real, qint64 pid, std::function<void()> stop)
        : real_(real), pid_(pid), stop_(std::move(stop))
    {
    }
    platform::AxElement application(qint64 pid) const override { return real_.application(pid); }
    platform::AxElement systemWide() const override { return real_.systemWide(); }
    platform::AxResult attribute(const platform::AxElement& e, const QString& name) override
    {
        tick(e.pid);
        return real_.attribute(e, name);
    }
    int setAttribute(const platform::AxElement& e, const QString& name, const platform::AxValue& v) override
    {
        return real_.setAttribute(e, name, v);
    }
    int perform(const platform::AxElement& e, const QString& action) override { return real_.perform(e, action); }
    platform::AxResult elementAtPosition(const platform::AxElement& app, platform::AxPoint p) override
    {
        tick(app.pid);
        return real_.elementAtPosition(app, p);
    }
    std::atomic<int> stopAt{-1};
    std::atomic<int> requests{0};

private:
    // Only the peer's requests count.
    void tick(qint64 pid)
    {
        if (pid == pid_ && ++requests == stopAt)
            stop_();
    }
    platform::Accessibility& real_;
    qint64 pid_;
    std::function<void()> stop_;
};

class GuideAtspi : public atspitest::Test {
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
    std::unique_ptr<atspitest::ChatPeer> start()
    {
        auto peer
            = std::make_unique<atspitest::ChatPeer>(QStringList{"--caption", "Chat Peer", "--frame", "80,90,640,480"});
        if (!peer->waitFor("ready"))
            return nullptr;
        const platform::AxElement app = ax->application(peer->pid());
        const bool readable
            = x11test::waitFor([&] { return ax->attribute(app, QStringLiteral("AXFocusedWindow")).ok(); });
        return readable ? std::move(peer) : nullptr;
    }
    Guide::ScreenReading readPeer(qint64 pid, platform::Accessibility& through, QStringList* log,
                                  qint64 allowMs = Guide::ReadBudget::defaultAllowMs)
    {
        Guide::ScreenSources src;
        src.ax = &through;
        src.windows = &desktop->windowList();
        src.workspace = &desktop->workspace();
        src.selfPid = QCoreApplication::applicationPid();
        src.log = [log](const QString& line) { *log << line; };
        src.allowMs = allowMs;
        Guide::ScreenRequest req;
        req.pid = pid;
        req.shown = {0, 0, 1280, 800};
        return Guide::readScreen(src, req);
    }
    platform::DesktopServices services;
    std::shared_ptr<platform::lnx::AtspiAccessibility> ax;
    std::shared_ptr<platform::Desktop> desktop;
};

} // namespace

TEST_F(GuideAtspi, TheChatPeerReadsAsItsMenusFieldBoxAndButtonInsideItsWindow)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start();
    ASSERT_TRUE(peer);
    QStringList log;
    const Guide::ScreenReading r = readPeer(peer->pid(), *ax, &log);
    ASSERT_TRUE(r.window);
    // The window the window manager placed, as the X server lists it.
    std::optional<platform::AxRect> listed;
    for (const platform::WindowInfo& w : desktop->windowList().onScreenWindows(true))
        if (w.ownerPid == peer->pid())
            listed = w.bounds;
    ASSERT_TRUE(listed);
    EXPECT_LT(GuideGeometry::frameDistance(*r.window, *listed), 60) << "the window's frame and its decorations";
    EXPECT_EQ(guidetest::table(r.found),
              (QStringList{"1 menubaritem File", "2 menubaritem Edit", "3 menubaritem View", "4 textfield Search chats",
                           "5 textarea Message", "6 button Send"}))
        << qPrintable(guidetest::table(r.found).join('\n'));
    for (const GuideControl& c : r.found) {
        EXPECT_TRUE(GuideGeometry::inside(c.frame, GuideGeometry::grown(*r.window, 1))) << qPrintable(c.label);
        ASSERT_TRUE(c.element);
        EXPECT_EQ(c.element->pid, peer->pid());
    }
    EXPECT_EQ(r.titles, (QSet<QString>{"Chat Peer"}));
    EXPECT_TRUE(r.cutShort.isEmpty()) << qPrintable(r.cutShort);
    EXPECT_TRUE(log.isEmpty()) << qPrintable(log.join('\n'));
}

TEST_F(GuideAtspi, APeerStoppedPartWayEndsTheReadingWithWhatItHadSaidOnce)
{
    std::unique_ptr<atspitest::ChatPeer> peer = start();
    ASSERT_TRUE(peer);
    QStringList log;
    StoppingAx counting(*ax, peer->pid(), [] {});
    const Guide::ScreenReading whole = readPeer(peer->pid(), counting, &log);
    ASSERT_EQ(whole.found.size(), 6) << qPrintable(guidetest::table(whole.found).join('\n'));
    const int all = counting.requests;

    // Stopped a third of the way through the same reading.
    atspitest::PlatformLines platformLines;
    StoppingAx stopping(*ax, peer->pid(), [&peer] { peer->stop(); });
    stopping.stopAt = all / 3;
    // The request to the stopped peer waits out what is left of the second's deadline, unless
    // the backend sees the stop first and refuses at once.
    const Guide::ScreenReading cut = readPeer(peer->pid(), stopping, &log, 1000);
    peer->resume();
    EXPECT_TRUE(cut.cutShort == "its deadline" || cut.cutShort == QStringLiteral("%1 did not answer").arg(peer->pid()))
        << qPrintable(cut.cutShort);
    ASSERT_LT(cut.found.size(), whole.found.size()) << all << " requests, stopped at " << stopping.stopAt;
    for (qsizetype i = 0; i < cut.found.size(); ++i)
        EXPECT_EQ(cut.found[i].label, whole.found[i].label);
    ASSERT_EQ(log.size(), 1) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.first().startsWith("guide: the screen reading ended early (")) << qPrintable(log.first());
    EXPECT_TRUE(log.first().endsWith(QStringLiteral(" with %1 controls").arg(cut.found.size())))
        << qPrintable(log.first());
    // The app was not asked again once it had not answered.
    EXPECT_LE(stopping.requests - stopping.stopAt, 2);

    // Going again, it reads whole.
    ASSERT_TRUE(x11test::waitFor([&] {
        QStringList again;
        return readPeer(peer->pid(), *ax, &again).found.size() == whole.found.size();
    }));
}
