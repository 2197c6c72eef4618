// The app in front on a Wayland desktop without KWin, as the accessibility bus marks it: the
// reading waits in a local event loop that lets the window system's events in, and one of them
// (our own window taking the focus, which the dock follows) asks again on the same thread.
#include "platform/linux/accessible_workspace.h"
#include "platform/linux/atspi/atspi_apps.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "platform/linux/headless_workspace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using platform::AxElement;
using platform::AxResult;

// An accessibility bus whose answer to which app is focused runs `during` first, as a window's
// event handled while the answer is awaited would.
class ReenteredAccessibility final : public platform::Accessibility {
public:
    std::function<void()> during;
    int reads = 0;

    AxElement application(qint64 pid) const override { return AxElement{1, pid, 0}; }
    AxElement systemWide() const override { return AxElement{1, -1, 0}; }
    AxResult attribute(const AxElement&, const QString& name) override
    {
        if (name != QLatin1String("AXFocusedApplication"))
            return {};
        ++reads;
        if (during)
            std::exchange(during, {})();
        return {platform::AxError::noValue, {}};
    }
    int setAttribute(const AxElement&, const QString&, const platform::AxValue&) override
    {
        return platform::AxError::failure;
    }
    int perform(const AxElement&, const QString&) override { return platform::AxError::failure; }
    AxResult elementAtPosition(const AxElement&, platform::AxPoint) override { return {}; }
};

TEST(AccessibleWorkspace, AskingWhichAppIsInFrontWhileItsAnswerIsAwaitedGetsTheLastAnswer)
{
    auto ax = std::make_shared<ReenteredAccessibility>();
    // Held to the end of the process: a reading that never returns leaves its thread waiting on
    // what it reads.
    static std::shared_ptr<platform::lnx::AccessibleWorkspace> workspace;
    workspace = std::make_shared<platform::lnx::AccessibleWorkspace>(
        std::make_shared<platform::lnx::HeadlessWorkspace>(),
        std::make_shared<platform::lnx::AtspiApps>(
            std::make_shared<platform::lnx::AtspiBus>(QStringLiteral("unix:path=/nonexistent/zephle-test-bus"))),
        ax);
    std::optional<platform::RunningApp> inner = platform::RunningApp{};
    ax->during = [&] { inner = workspace->frontmost(); };

    std::promise<std::optional<platform::RunningApp>> answered;
    std::future<std::optional<platform::RunningApp>> outer = answered.get_future();
    std::thread([&answered] { answered.set_value(workspace->frontmost()); }).detach();
    ASSERT_EQ(outer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "asking again while the first answer was awaited never returned";
    EXPECT_EQ(outer.get(), std::nullopt);
    // The inner asking took the last answer (none yet) and did not read the bus again.
    EXPECT_EQ(inner, std::nullopt);
    EXPECT_EQ(ax->reads, 1);
}

} // namespace
