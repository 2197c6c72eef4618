#pragma once
// The application table without a window system (offscreen, Wayland): our builds and launched
// apps from /proc, but no frontmost application and no activation, said once.
#include "platform/linux/proc_workspace.h"

#include <atomic>

namespace platform::lnx {

class HeadlessWorkspace final : public ProcWorkspace {
    Q_OBJECT
public:
    using ProcWorkspace::ProcWorkspace;
    std::optional<RunningApp> frontmost() const override
    {
        tell();
        return std::nullopt;
    }
    bool activate(const RunningApp&) override
    {
        tell();
        return false;
    }

private:
    void tell() const
    {
        if (!told_.test_and_set())
            qInfo("platform: frontmost application and activation not available without X11 (told none)");
    }
    mutable std::atomic_flag told_;
};

} // namespace platform::lnx
