/*
 * Fills in the dependency structs that two of the guide's picture checks run on, binding them to
 * this process's desktop, agent store, palette and PNG writer. The shared part goes through one
 * template; guideCheck and siteShot then add the printer and their own way of drawing the bubble.
 * The bubble lambdas keep nothing between calls: a BubbleShot is made inside the call, left to
 * settle, refitted and turned into an image.
 */
#include "gui/guide/check_pictures.h"

#include "base/agents/agent_store.h"
#include "base/guide/guide_state.h"
#include "base/guide/ring_look.h"
#include "base/guide/ring_plan.h"
#include "gui/guide/bubble_shot.h"
#include "gui/shell/png_file.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace CheckPictures {

namespace {
// Falls back to 1 when there is no primary screen, so the pictures still get a usable scale.
double checkPicturesRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

// A template because both Deps structs are filled through members of the same names. The colours
// are resolved against the palette of this moment, so a later palette change does not reach them,
// while the store lambdas run when the check calls them.
template <class D> void checkPicturesCommon(D& d)
{
    platform::Desktop& desktop = platform::Desktop::current();
    d.desktop = &desktop;
    d.run = Guide::CheckRun::Deps::process();
    d.touchStore = [] { AgentStore::shared(); };
    d.refreshStore = [] { AgentStore::shared().refresh(); };
    const QPalette palette = QApplication::palette();
    d.ring = Guide::RingLook::from(desktop.standardDefaults()).color.in(palette);
    d.info = Guide::infoInk().in(palette);
    d.writePng = [](const QImage& image, const QString& path) { return PngFile::write(image, path); };
}
} // namespace

Guide::GuideCheck::Deps guideCheck(Guide::GuideCheck::Print print)
{
    Guide::GuideCheck::Deps d;
    checkPicturesCommon(d);
    d.print = std::move(print);
    d.bubbles = [](GuideState& state, const QString& steps, const std::function<void()>& openMore,
                   const QString& more) {
        BubbleShot shot(state, Palette::Scheme::dark);
        BubbleShot::settle(500);
        shot.refit();
        // The result is kept instead of returned at once, so the second picture is still tried
        // when the first could not be written.
        const bool first = PngFile::write(shot.image(checkPicturesRatio()), steps);
        openMore();
        BubbleShot::settle(300);
        shot.refit();
        BubbleShot::settle(300);
        return PngFile::write(shot.image(checkPicturesRatio()), more) && first;
    };
    return d;
}

Guide::SiteShot::Deps siteShot(Guide::SiteShot::Print print)
{
    Guide::SiteShot::Deps d;
    checkPicturesCommon(d);
    d.print = std::move(print);
    d.ground = Palette::windowBackground().in(QApplication::palette());
    d.bubble = [](GuideState& state, bool dark, double scale) {
        BubbleShot shot(state, dark ? Palette::Scheme::dark : Palette::Scheme::light);
        BubbleShot::settle(500);
        shot.refit();
        return shot.image(scale);
    };
    return d;
}

std::function<void(GuideState& state, const QString& path)> dnsSteps()
{
    return [](GuideState& state, const QString& path) { BubbleShot::write(state, Palette::Scheme::dark, 400, path); };
}

} // namespace CheckPictures
