#pragma once
// A Dock overlay over a simulated desktop, with its two real panels: one 1440 × 900 screen
// (visible 0…1440 × 0…875 in bottom-up points), the Claude app with one window, a settings
// store of its own, the test's manual clock and the log kept.
#include "base/dock/overlay.h"
#include "gui/dock/overlay_panels.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/facilities.h"
#include "platform/sim/sim_desktop.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <set>

#include <gtest/gtest.h>

#include <memory>

struct OverlayRig {
    static constexpr qint64 claudePid = 4101;

    QTemporaryDir dir;
    foundation::ManualClock clock{1'800'000'000'000};
    foundation::ManualScheduler scheduler{clock};
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    std::unique_ptr<platform::Defaults> defaults;
    QStringList log;
    std::set<Feature> off;
    std::optional<platform::RunningApp> lastOther;
    std::unique_ptr<Overlay> overlay;
    // What the dock's views read: nothing beyond the settings and the gate unless a test adds it.
    gui::DockSources sources;

    // `claudeFrame` in top-down points (x, y from the top-left, width, height); none: Claude
    // is not running. `stored` is put in the settings before the overlay reads them.
    // `scale` is the screen's.
    explicit OverlayRig(std::optional<QJsonArray> claudeFrame = QJsonArray{40, 75, 1400, 700},
                        const QVariantMap& stored = {}, double tileSize = 0, double scale = 1)
    {
        QJsonObject scene{{"scene", 1},
                          {"screens", QJsonArray{QJsonObject{{"name", "Built-in Display"},
                                                             {"frame", QJsonArray{0, 0, 1440, 900}},
                                                             {"visible", QJsonArray{0, 25, 1440, 875}},
                                                             {"scale", scale}}}},
                          {"permissions", QJsonObject{{"accessibility", true}, {"screen", true}, {"input", true}}}};
        if (tileSize > 0)
            scene.insert("defaults",
                         QJsonObject{{"com.apple.dock", QJsonObject{{"tilesize", QJsonObject{{"double", tileSize}}}}}});
        if (claudeFrame)
            scene.insert("apps", QJsonArray{QJsonObject{{"template", "claude"},
                                                        {"pid", claudePid},
                                                        {"front", true},
                                                        {"options", QJsonObject{{"frame", *claudeFrame}}}}});
        // The scene's delays run on the test's clock too.
        const qint64 startMs = clock.nowMs();
        auto hooks = std::make_shared<platform::sim::HookClock>(platform::sim::HookClock::Hooks{
            [this, startMs] { return clock.nowMs() - startMs; },
            [this](qint64 ms, std::function<void()> fn) { scheduler.after(ms, std::move(fn)); },
            [this](qint64 ms) { clock.advance(ms); }});
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(scene, dir.path(), &reason, hooks);
        EXPECT_TRUE(sim) << qPrintable(reason);
        desktop = sim->desktop();
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
        for (auto it = stored.begin(); it != stored.end(); ++it)
            defaults->set(it.key(), it.value());
        sources.defaults = defaults.get();
        sources.scheduler = &scheduler;
        sources.edition = Flavor::hobbet;
        sources.featureOn = [this](Feature f) { return !off.count(f); };
        sources.tilesVariable = [] { return std::optional<QString>(); };
    }

    Overlay::Deps deps()
    {
        Overlay::Deps d;
        d.desktop = desktop.get();
        d.defaults = defaults.get();
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.log = [this](const QString& line) { log << line; };
        d.featureOn = [this](Feature f) { return !off.count(f); };
        d.lastOtherApp = [this] { return lastOther; };
        d.edition = Flavor::hobbet;
        return d;
    }

    // The overlay with its panels, as the live one has them a turn after launch (without the
    // live one's observers, so tests drive every step).
    Overlay& make()
    {
        overlay = std::make_unique<Overlay>(deps(), false);
        gui::OverlayPanels::make(*overlay, sources);
        return *overlay;
    }

    void advance(qint64 ms) { scheduler.advance(ms); }

    // The Claude window's frame as the simulated desktop has it, in top-down points.
    platform::AxRect claudeWindow() const
    {
        for (const platform::WindowInfo& w : sim->windowList())
            if (w.ownerPid == claudePid)
                return w.bounds;
        return {};
    }
    // The user resizes the Claude window (its top-left corner stays).
    void resizeClaude(double width, double height)
    {
        platform::Accessibility& ax = desktop->accessibility();
        const auto w = overlay->mainWindow(claudePid);
        ASSERT_TRUE(w);
        ax.setAttribute(*w, QStringLiteral("AXSize"), platform::AxSize{width, height});
    }
    std::optional<QString> stored(const QString& key) const
    {
        const auto v = defaults->object(key);
        return v && v->typeId() == QMetaType::QString ? std::optional(v->toString()) : std::nullopt;
    }
    platform::NsRect dockFrame() const { return overlay->panel()->frame(); }
    platform::NsRect iconFrame() const { return overlay->iconPanel()->frame(); }
};
