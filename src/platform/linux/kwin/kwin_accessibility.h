#pragma once
// The accessibility bus on a Wayland session, with places on the screen where KWin tells them.
// A Wayland client's toolkit knows nothing of where its window is, so the positions it gives
// count from its own surface; KWin's frames (kwin_frames.h) say where that surface is, and the
// two together are places on the screen, as an X client's are. Everything else is the
// accessibility bus's own answer; where KWin tells nothing, a Wayland client's elements stay
// unplaced (placesOnScreen false) and the guide and the dock do without.
#include "platform/ax.h"

#include <functional>
#include <memory>

namespace platform::lnx {

class KwinFrames;
struct KwinWindow;

class KwinAccessibility final : public Accessibility {
public:
    // `placedByX`: whether the process has windows on the X server (XWayland), which place
    // themselves; the inner accessibility's own answer when empty. `frames` may be null.
    KwinAccessibility(std::shared_ptr<Accessibility> inner, std::shared_ptr<KwinFrames> frames,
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

    std::shared_ptr<Accessibility> inner_;
    std::shared_ptr<KwinFrames> frames_;
    std::function<bool(qint64)> placedByX_;
};

} // namespace platform::lnx
