#pragma once
// The accessibility bus on a Wayland session, with places on the screen where the compositor
// tells them (KWin, or sway through its layout tree).
// A Wayland client's toolkit knows nothing of where its window is, so the positions it gives
// count from its own surface; KWin's frames (kwin_frames.h) say where that surface is, and the
// two together are places on the screen, as an X client's are. Everything else is the
// accessibility bus's own answer; where KWin tells nothing, a Wayland client's elements stay
// unplaced (placesOnScreen false) and the guide and the dock do without.
#include "platform/ax.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace platform::lnx {

class KwinFrames;
struct KwinWindow;

class KwinAccessibility final : public Accessibility {
public:
    // `placedByX`: whether the process has windows on the X server (XWayland), which place
    // themselves; the inner accessibility's own answer when empty. `frames` may be null.
    KwinAccessibility(std::shared_ptr<Accessibility> inner, std::shared_ptr<KwinFrames> frames,
                      std::function<bool(qint64)> placedByX = {});
    // A Wayland client's windows as another compositor tells them (none when it tells nothing).
    using WindowsOf = std::function<std::optional<QList<KwinWindow>>(qint64 pid)>;
    struct CompositorWindows {
        WindowsOf of;
    };
    KwinAccessibility(std::shared_ptr<Accessibility> inner, CompositorWindows windows,
                      std::function<bool(qint64)> placedByX = {});

    AxElement application(qint64 pid) const override;
    AxElement systemWide() const override;
    AxResult attribute(const AxElement& element, const QString& name) override;
    int setAttribute(const AxElement& element, const QString& name, const AxValue& value) override;
    int perform(const AxElement& element, const QString& action) override;
    AxResult elementAtPosition(const AxElement& app, AxPoint point) override;
    bool placesOnScreen(qint64 pid) const override;
    QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                           const AxDescend& descend = {}) override;
    void together(const QList<std::function<void()>>& reads) override;

private:
    // Where the surface of the window holding `e` is on the screen, when `e`'s process is a
    // Wayland client KWin knows.
    std::optional<AxPoint> originOf(const AxElement& e);
    std::optional<AxPoint> originIn(const QList<KwinWindow>& windows, const AxElement& e);

    // The windows of `pid` the compositor tells of; empty when it tells nothing.
    QList<KwinWindow> windowsOf(qint64 pid) const;

    std::shared_ptr<Accessibility> inner_;
    WindowsOf windowsOf_;
    std::function<bool(qint64)> placedByX_;
};

} // namespace platform::lnx
