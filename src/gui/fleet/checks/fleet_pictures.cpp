/*
 * Renders a fresh fleet pane off screen for each layout and saves it as a picture. The pane is
 * handed no layout, so the choice travels through the stored setting, which is written before the
 * pane is built.
 */
#include "gui/fleet/checks/fleet_pictures.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_store.h"
#include "base/fleet/fleet_layout.h"
#include "base/shell/features.h"
#include "gui/fleet/fleet_pane.h"
#include "gui/shell/png_file.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QCoreApplication>

namespace FleetPictures {

void write(const QString& folder, const std::function<void(const QString&)>& say)
{
    Features::shared().setSwitch(Feature::missions, true);
    AgentStore& store = AgentStore::shared();
    store.refresh();
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    for (const FleetLayout layout : FleetLayouts::all()) {
        const QString name = FleetLayouts::raw(layout);
        defaults.set(FleetLayouts::settingKey, name);
        HubState state;
        FleetPane pane(store, state, {});
        // Lets show() run the usual show and layout work without a window appearing.
        pane.setAttribute(Qt::WA_DontShowOnScreen);
        pane.setAutoFillBackground(true);
        pane.setFixedSize(960, 620);
        pane.show();
        // No event loop runs between show() and render(), so waiting layout requests are delivered
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // 960 × 620 points at ratio 2 make 1920 × 1240 pixels; change the pane's size and this
        // together.
        QImage image(QSize(1920, 1240), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        pane.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        pane.hide();
        const QString file = QStringLiteral("fleet-") + name + QStringLiteral(".png");
        if (!PngFile::write(image, folder + u'/' + file))
            continue;
        say(QStringLiteral("wrote ") + file);
    }
}

} // namespace FleetPictures
