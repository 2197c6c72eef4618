/*
 * Builds the process's one highlighter over the current desktop and ties the start hook and the
 * menu rows to it. Both go through startHighlighter(), so whichever runs first builds it and later
 * callers get the same object. Switches and permissions are handed over as lambdas and asked at
 * each call, while the desktop, its defaults and the app name are fixed when the highlighter is
 * made.
 */
#include "app/wiring/highlight_wiring.h"

#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/guard/access.h"
#include "base/guard/permissions.h"
#include "base/highlight/highlight_menu.h"
#include "base/highlight/highlighter.h"
#include "base/paste/paste_deps.h"
#include "base/paste/paster.h"
#include "base/paste/picture_labels.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/notice.h"
#include "base/shell/startup_schedule.h"
#include "gui/enhance/ask_panel.h"
#include "gui/enhance/enhance_window.h"
#include "gui/highlight/highlight_panels_view.h"
#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/privacy.h"

#include <QImage>

namespace wiring {

Highlighter& startHighlighter()
{
    // The initialiser of a function-local static runs once, even if two callers arrive together.
    // Code that runs inside it must not call startHighlighter() again, because re-entering the
    // initialiser is undefined.
    static Highlighter* made = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        // Without a compositor an X server shows a translucent window as black, so the panels
        // show the screen as it was under their dim.
        gui::HighlightPanelsView::Backdrop backdrop;
        // In simulation, or when Qt has no X, the backdrop stays an empty function.
        if (!desktop.simulation() && platform::LinuxPrivacy::qtHasX())
            backdrop = [&desktop](const platform::AxRect& screen) { return desktop.capture().now(screen); };
        // Static because its address goes into the deps, which outlive this lambda.
        static gui::HighlightPanelsView panels(desktop.ownWindows(), desktop.standardDefaults(), backdrop);
        Highlighter::Deps d;
        d.desktop = &desktop;
        d.defaults = &desktop.standardDefaults();
        d.clock = &foundation::Clock::system();
        d.scheduler = &foundation::Scheduler::main();
        d.panels = &panels;
        d.log = [](const QString& line) { Log::line(line); };
        d.captureOn = [] { return Features::on(Feature::capture); };
        d.editionHasCapture = [] { return PasteDeps::editionAllows(Flavor::current(), Feature::capture); };
        d.captureAllowed = [] { return Features::allowed(Feature::capture); };
        d.permissionName = [] { return Access::permissionName(); };
        d.appName = AppName::shown();
        d.checkPermissions = [] { Permissions::shared().check(); };
        d.fixPermissions = [] { Permissions::shared().fix(std::nullopt); };
        d.setStartedAt = [](std::optional<qint64> ms) { Paster::shared().setStartedAt(ms); };
        d.captureFolder = [] { return foundation::privateTempFolder(); };
        // Long enough to read a way to mend it.
        d.notice = [](const QString& text) { Notice::show(text, 12); };
        // While the Enhance window or its pill shows, a picture joins the ask; else, when the
        // settings ask for a question, the ask panel opens under it.
        d.routes.enhancer = [](const QByteArray& png) { return EnhanceWindow::takePicture(png); };
        d.routes.ask = [](const QByteArray& png, const platform::NsRect& under, bool listen) {
            AskPanel::show(png, under, listen);
        };
        d.routes.paste = [](const QByteArray& png) { Paster::shared().pasteImageIntoClaude(png); };
        auto* h = new Highlighter(std::move(d));
        // The callbacks below capture h rather than calling startHighlighter(), so one that ran at
        // once would not re-enter the unfinished static.
        Highlighter::setShared(h);
        Permissions::useHighlighter(h);
        // The key monitors wait for accessibility trust.
        Access::whenTrusted([h] { h->install(); });
        return h;
    }();
    return *made;
}

void highlightMenus(MenuContext& ctx)
{
    // A reference, so the assignments below land in ctx itself.
    MenuServices& services = ctx.services;
    services.highlighter.keysLabel = [] { return startHighlighter().keysLabel(); };
    services.highlighter.highlight = [] { startHighlighter().beginFromButton(); };
    // Made anew at each call, so the capture switch, the picture numbering and the permission name
    // are those of the moment; labels is a local that is read before the call returns.
    services.highlighter.menu = [](bool inBar) {
        platform::Desktop& desktop = platform::Desktop::current();
        PictureLabels labels(desktop.standardDefaults(), foundation::Clock::system());
        return HighlightMenu::live(startHighlighter(), Permissions::shared(), desktop.standardDefaults(), inBar,
                                   Features::on(Feature::capture), labels.numberPictures(), Access::permissionName(),
                                   [](const QString& line) { Log::line(line); });
    };
}

// Stores the hook without building anything. The returned reference can be dropped, since the
// static keeps the highlighter.
void highlightStart(StartupServices& s)
{
    s.highlighter = [] { startHighlighter(); };
}

} // namespace wiring
