#include "app/wiring/dock_wiring.h"

#include "base/dock/overlay.h"
#include "base/look/window_fill.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "gui/dock/overlay_panels.h"
#include <QCoreApplication>
#include <QPointer>

namespace wiring {

void dockStart(StartupServices& s)
{
    // The live Dock overlay, for the life of the process; its panels come a turn later.
    s.overlay = [] {
        Overlay::Deps deps = Overlay::Deps::process();
        deps.makePanels = [](Overlay& overlay) { gui::OverlayPanels::make(overlay); };
        auto* overlay = new Overlay(std::move(deps), true);
        // Its panels are widgets: they go while the application object is still whole.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                         [guard = QPointer<Overlay>(overlay)] { delete guard.data(); });
        WindowFill::setOverlayFrame([]() -> std::optional<platform::NsRect> {
            const Overlay* o = Overlay::current();
            return o ? o->shownFrame() : std::nullopt;
        });
    };
}

void dockMenus(MenuContext& ctx)
{
    if (!Overlay::current())
        return;
    auto& o = ctx.services.overlay;
    o.iconOn = [] { return Overlay::current() && Overlay::current()->iconOn(); };
    o.setIconOn = [](bool on) {
        if (Overlay* overlay = Overlay::current())
            overlay->setIconOn(on);
    };
    o.dockOpen = [] { return Overlay::current() && Overlay::current()->dockOpen(); };
    o.setDockOpen = [](bool open) {
        if (Overlay* overlay = Overlay::current())
            overlay->setDockOpen(open);
    };
    o.toggle = [] {
        if (Overlay* overlay = Overlay::current())
            overlay->toggle();
    };
}

} // namespace wiring
