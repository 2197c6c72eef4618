/*
 * Turns a picture's name into an image: the catalogue gives the entry, viewFor builds the matching
 * view with its models, and draw sets it in a frame that is shown off screen, waits for it to
 * settle, lays it out and renders it. Views refer to objects held in Keep and take colours from
 * the application palette that SchemeFor swaps, so palette, Keep and frame are set up in that
 * order and go in reverse. Several views work on the process's shared stores, and a change made
 * there, such as the chosen settings pane, outlasts the picture.
 */
#include "gui/devmodes/rendering.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/commands/commands_model.h"
#include "base/devmodes/picture_catalogue.h"
#include "base/dock/overlay.h"
#include "base/guard/permissions.h"
#include "base/guard/welcome_model.h"
#include "base/highlight/highlighter.h"
#include "base/history/history_model.h"
#include "base/paste/paster.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_pair_model.h"
#include "base/settings/settings_nav.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_store.h"
#include "base/telegram/marlo_setup_model.h"
#include "gui/agent_window/hub_window.h"
#include "gui/commands/commands_view.h"
#include "gui/devmodes/picture_sheets.h"
#include "gui/dock/dock_sources.h"
#include "gui/dock/overlay_view.h"
#include "gui/guard/welcome_view.h"
#include "gui/highlight/capture_diagnostic_view.h"
#include "gui/history/history_view.h"
#include "gui/phone/pippet_pair_view.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_view.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/png_file.h"
#include "gui/telegram/marlo_setup_view.h"
#include "platform/privacy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPainter>
#include <memory>
#include <vector>

namespace Rendering {

namespace {

// What a picture's view reads lives as long as the picture is drawn.
struct Keep {
    // What the objects read: kept until they are gone.
    std::vector<std::shared_ptr<void>> read;
    // Members are destroyed in reverse order, so declaring objects last makes them go before what
    // they read.
    std::vector<std::shared_ptr<QObject>> objects;
    // Takes ownership and hands back a reference for wiring up. The object must have no QObject
    // parent, which would delete it a second time.
    template <class T> T& own(T* object)
    {
        objects.emplace_back(object);
        return *object;
    }
};

QWidget* settingsView(SettingsPane pane, Keep& keep)
{
    // The view is built over this same shared nav, so the pane is chosen first; it stays chosen
    // afterwards.
    SettingsNav::shared().setPane(pane);
    // Models of their own that install nothing and watch no keys.
    Expander& expander = keep.own(new Expander(LensStore::locate(), false, Expander::Deps::process()));
    Overlay& overlay = keep.own(new Overlay(Overlay::Deps::process(), false));
    SettingsSources sources = SettingsWindow::processSources();
    sources.expander = &expander;
    sources.overlay = &overlay;
    return new gui::SettingsView(sources, SettingsNav::shared());
}

QWidget* dockView(Keep& keep)
{
    AgentStore::shared().refresh();
    Overlay& overlay = keep.own(new Overlay(Overlay::Deps::process(), false));
    overlay.setExpanded(true);
    return new gui::OverlayView(overlay, gui::DockSources::process());
}

// The Welcome as a new user of an X11 session meets it: the screen and the keys granted, the
// desktop's accessibility still off. Drawn off screen the process has no X11 display, and the
// window would show what a session without one says instead.
QWidget* welcomeView(Keep& keep)
{
    auto privacy
        = std::make_shared<platform::LinuxPrivacy>([] { return true; }, [] { return false; }, [] { return false; });
    // Permissions and the model get bare pointers, so privacy has to be held here past this
    // function's return.
    keep.read.push_back(privacy);
    Permissions::Deps permissionDeps;
    permissionDeps.privacy = privacy.get();
    permissionDeps.scheduler = &foundation::Scheduler::main();
    Permissions& permissions = keep.own(new Permissions(permissionDeps));
    WelcomeModel::Deps deps = WelcomeModel::Deps::process();
    deps.privacy = privacy.get();
    deps.permissions = &permissions;
    WelcomeModel& model = keep.own(new WelcomeModel(deps));
    gui::WelcomeView::Env env = gui::WelcomeView::Env::process();
    env.trustCommand = [privacy] { return privacy->trustCommand(); };
    env.fix = [&permissions](Permissions::Which which) { permissions.fix(which); };
    return new gui::WelcomeView(model, env);
}

// Gives a view without a parent. With no default label a compiler can report a picture left out of
// the switch; a value that matches no case falls to the Welcome at the end, as does welcome itself
// by its break.
QWidget* viewFor(const DocPictureEntry& entry, Keep& keep)
{
    switch (entry.picture) {
    case DocPicture::marlo: {
        MarloSetupModel& model = keep.own(new MarloSetupModel(MarloSetupModel::Deps::process()));
        return new gui::MarloSetupView(model, gui::MarloSetupView::Env::process());
    }
    case DocPicture::pair: {
        Pippet::shared().newCode();
        PippetPairModel& model = keep.own(new PippetPairModel(PippetPairModel::process()));
        return new PippetPairView(model, {});
    }
    case DocPicture::avatars:
        return PictureSheets::avatars();
    case DocPicture::marks:
        return PictureSheets::marks();
    case DocPicture::pin:
        return PictureSheets::pin();
    case DocPicture::dock:
    case DocPicture::dockSite:
        return dockView(keep);
    case DocPicture::history: {
        HistoryModel& model = keep.own(new HistoryModel(HistoryModel::Deps::process()));
        model.load();
        return new HistoryView(model, HistoryView::Env::app());
    }
    case DocPicture::settings:
    case DocPicture::settingsSnippets:
        return settingsView(entry.pane.value_or(SettingsPane::general), keep);
    case DocPicture::commands: {
        CommandsModel& model = keep.own(new CommandsModel(CommandsModel::Deps::process()));
        // The opening tab depends on the menus, so both reads come before the choice.
        model.loadDoc();
        model.readMenus();
        // The tab the window itself opens on: without a Claude app's menus, Claude Code's commands.
        model.chooseOpeningTab();
        auto* view = new CommandsView(model);
        QObject::connect(view, &CommandsView::pasteClicked, view,
                         [](const QString& text) { Paster::shared().pasteIntoClaude(text); });
        return view;
    }
    case DocPicture::dockIcon:
        return PictureSheets::dockIcon();
    case DocPicture::highlightSample:
        return PictureSheets::highlightSample();
    case DocPicture::menubarIcon:
        return PictureSheets::menubarIcon();
    case DocPicture::screenshots: {
        const SettingsSources sources = SettingsWindow::processSources();
        auto* form = new gui::SettingsForm;
        form->section();
        form->widget(new gui::CaptureDiagnosticView(sources.diagnostic()));
        // The rows are the picture: their section opened.
        for (Disclosure* d : form->findChildren<Disclosure*>())
            d->setChecked(true);
        return form;
    }
    case DocPicture::teamwork: {
        AgentStore::shared().refresh();
        HubWindow::Env env;
        env.engine = &AgentEngine::shared();
        return new HubWindow(AgentStore::shared(), AgentWindows::state(), env);
    }
    case DocPicture::welcome:
        break;
    }
    return welcomeView(keep);
}

// The scheme a name asks for, for as long as the picture is drawn.
class SchemeFor {
public:
    // With no scheme kept_ stays empty, which is also how the destructor knows to leave the
    // palette alone.
    explicit SchemeFor(std::optional<Palette::Scheme> scheme)
    {
        if (!scheme)
            return;
        kept_ = QApplication::palette();
        QApplication::setPalette(Palette::qpalette(*scheme));
    }
    ~SchemeFor()
    {
        if (kept_)
            QApplication::setPalette(*kept_);
    }

private:
    std::optional<QPalette> kept_;
};

} // namespace

QImage draw(const QString& name, const Options& options)
{
    const DocPictureRequest request = PictureCatalogue::lookup(name);
    const DocPictureEntry& entry = request.entry;
    const SchemeFor scheme(request.scheme);
    // Declared before frame so that the early return below also destroys the view ahead of its
    // models.
    Keep keep;

    // The frame centres the view at the entry's size over the window's ground (or none).
    auto frame = std::make_unique<QWidget>(nullptr, entry.clear ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
    // Set before show(), which then lays out and polishes the window without putting it on screen.
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    frame->setAttribute(Qt::WA_TranslucentBackground, entry.clear);
    frame->setAutoFillBackground(!entry.clear);
    auto* grid = new QGridLayout(frame.get());
    grid->setContentsMargins(0, 0, 0, 0);
    QWidget* view = viewFor(entry, keep);
    // Taking a parent this way also clears a window type the view may have, so a view that is a
    // window becomes plain content.
    view->setParent(frame.get());
    // A window's content fills the picture; a sheet keeps its own size in the middle.
    if (entry.sheet)
        grid->addWidget(view, 0, 0, Qt::AlignCenter);
    else
        grid->addWidget(view, 0, 0);
    QSize size = entry.size.toSize();
    if (entry.picture == DocPicture::dockSite) {
        view->adjustSize();
        // The larger of the two in each direction: a hint of 200 × 300 and a minimum of 220 × 280
        // give 220 × 300.
        size = view->sizeHint().expandedTo(view->minimumSizeHint());
    }
    frame->setFixedSize(size);
    frame->show();

    // Without wait the view is drawn at once, before work that needs the run loop. A settle time
    // of 1500 at scale 0.25 waits 375 ms.
    if (options.wait)
        options.wait(int(entry.settleMs * options.settleScale));
    // Data that landed during the wait may have left layout requests in the queue; they are
    // delivered now, or the picture could show the old geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    grid->activate();

    const qreal density = entry.fixedDensity ? 4.0 : frame->devicePixelRatioF();
    // A 420 × 160 picture at density 4 has 1680 × 640 pixels. The image is null when the size is
    // empty or the memory can't be had.
    QImage image(size * density, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(density);
    // A new QImage holds undefined pixels, and with a clear entry no background is drawn over
    // them.
    image.fill(Qt::transparent);
    frame->render(&image, QPoint(), QRegion(),
                  entry.clear ? QWidget::DrawChildren : QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (options.drawn)
        options.drawn(*view);
    frame->hide();
    frame.reset();
    return image;
}

void write(const QString& name, const QString& path, const Options& options)
{
    PngFile::write(draw(name, options), path);
}

} // namespace Rendering
