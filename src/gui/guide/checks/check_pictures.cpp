/*
 * Builds the dependency structs for the guide check and the site shot, with the bubble drawn off
 * screen by BubblePicture and the caller's wait function giving it time to settle. A shared
 * template binds the desktop, store, colours and PNG writer, and each public function adds its
 * printer and its bubble lambda. The lambdas own their copy of the wait function, so they can
 * outlive the call that made them.
 */
#include "gui/guide/checks/check_pictures.h"

#include "base/agents/agent_store.h"
#include "base/guide/guide_state.h"
#include "base/guide/ring_look.h"
#include "base/guide/ring_plan.h"
#include "gui/guide/checks/bubble_picture.h"
#include "gui/shell/png_file.h"
#include "platform/desktop.h"

#include <QApplication>

namespace CheckPictures {

namespace {
template <class D> void checkPicturesCommon(D& d)
{
    platform::Desktop& desktop = platform::Desktop::current();
    d.desktop = &desktop;
    d.run = Guide::CheckRun::Deps::process();
    d.touchStore = [] { AgentStore::shared(); };
    d.refreshStore = [] { AgentStore::shared().refresh(); };
    // Taken once: the ring, info and ground colours stay those of the palette in force when the
    // struct was filled.
    const QPalette palette = QApplication::palette();
    d.ring = Guide::RingLook::from(desktop.standardDefaults()).color.in(palette);
    d.info = Guide::infoInk().in(palette);
    d.writePng = [](const QImage& image, const QString& path) { return PngFile::write(image, path); };
}
} // namespace

Guide::GuideCheck::Deps guideCheck(Guide::GuideCheck::Print print, Wait wait)
{
    Guide::GuideCheck::Deps d;
    checkPicturesCommon(d);
    d.print = std::move(print);
    d.bubbles = [wait = std::move(wait)](GuideState& state, const QString& steps, const std::function<void()>& openMore,
                                         const QString& more) {
        // Each picture comes from a new bubble over the same state, so the second shows what
        // openMore changed there without any refresh. A failed first picture does not keep the
        // second from being tried.
        const bool first = PngFile::write(BubblePicture::draw(state, Palette::Scheme::dark, 500, wait), steps);
        openMore();
        return PngFile::write(BubblePicture::draw(state, Palette::Scheme::dark, 600, wait), more) && first;
    };
    return d;
}

Guide::SiteShot::Deps siteShot(Guide::SiteShot::Print print, Wait wait)
{
    Guide::SiteShot::Deps d;
    checkPicturesCommon(d);
    d.print = std::move(print);
    d.ground = Palette::windowBackground().in(QApplication::palette());
    d.bubble = [wait = std::move(wait)](GuideState& state, bool dark, double scale) {
        QImage image = BubblePicture::draw(state, dark ? Palette::Scheme::dark : Palette::Scheme::light, 500, wait);
        // Drawn at the screen's ratio; the picture wants the capture's.
        if (image.isNull() || qFuzzyCompare(image.devicePixelRatio(), scale))
            return image;
        // An image of 600 x 400 pixels at ratio 2 measures 300 x 200 points; for a scale of 1 it
        // is resampled to 300 x 200 pixels. The ratio is set again afterwards so that its size in
        // points stays the same.
        const QSizeF points = image.deviceIndependentSize();
        image = image.scaled((points * scale).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(scale);
        return image;
    };
    return d;
}

} // namespace CheckPictures
