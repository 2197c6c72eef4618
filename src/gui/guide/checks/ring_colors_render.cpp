/*
 * Draws the guide's bubble with its two kinds of ring on one canvas per colour scheme and judges
 * the result. run makes one sample state, calls draw for light and then dark, writes a PNG after
 * each pass and hands what both passes recorded to the verdicts. draw builds real widgets, places
 * them where Guide::RingColors says, asks the rings for their blinking and ink, and leaves the
 * drawing to BubblePicture. A failure does not stop the run; it clears the one flag that decides
 * the status.
 */
#include "gui/guide/checks/ring_colors_render.h"

#include "base/shell/app_name.h"
#include "gui/guide/checks/bubble_picture.h"
#include "gui/guide/guide_bubble.h"
#include "gui/guide/ring_view.h"
#include "gui/shell/look.h"
#include "gui/shell/png_file.h"

#include <QLabel>
#include <QLayout>

namespace RingColorsRender {

namespace {

constexpr int colorsSettleMs = 500;

// The canvas's ground: a white level, opaque.
QColor colorsGround(Palette::Scheme scheme)
{
    const double level = scheme == Palette::Scheme::dark ? 0.12 : 0.96;
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

Pass draw(GuideState& state, Palette::Scheme scheme, const Deps& deps,
          const std::function<void(const Guide::RingColors::Drawn&)>& built)
{
    // Comes before the canvas so that the widgets are made, drawn and destroyed under this
    // scheme's palette.
    const BubblePicture::SchemeScope inScheme(scheme);
    QWidget canvas(nullptr, Qt::Window | Qt::FramelessWindowHint);
    canvas.setAutoFillBackground(true);
    QPalette ground = canvas.palette();
    ground.setColor(QPalette::Window, colorsGround(scheme));
    canvas.setPalette(ground);

    auto* bubble = new GuideBubble(state, AppName::shown(), nullptr, &canvas);
    // The bubble is not shown yet, so its layout is forced here: the whole canvas is worked out
    // from its size.
    bubble->layout()->activate();
    bubble->adjustSize();
    const Guide::RingColors::Layout at = Guide::RingColors::layout(QSizeF(bubble->size()), deps.look.circle);
    canvas.setFixedSize(at.canvas.toSize());
    bubble->move(at.bubble.toPoint());

    const QList<Guide::RingColors::Ring> rings = Guide::RingColors::rings(deps.scene);
    // Paired with the rings by index, info first and action second, so the scene may give no more
    // than two rings.
    const QList<QRectF> frames{at.infoRing, at.actionRing};
    QList<RingView*> views;
    // The action ring is made first, then the info ring, and they go on the canvas in the
    // other order.
    for (qsizetype i = rings.size() - 1; i >= 0; --i) {
        auto* ring = new RingView(frames[i].size().toSize(), at.inset, rings[i].number, false, rings[i].info, deps.look,
                                  deps.composited, {}, &canvas);
        ring->move(frames[i].topLeft().toPoint());
        // Prepending undoes the backward loop: views[0] is the info ring again, in step with rings
        // and frames.
        views.prepend(ring);
    }
    // Each raise goes to the top, so the action ring, raised last, lies above the info ring.
    for (RingView* ring : views)
        ring->raise();
    for (qsizetype i = 0; i < rings.size(); ++i) {
        auto* label = new QLabel(rings[i].label, &canvas);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Look::font(canvas.font(), Look::Text::title3, QFont::Medium));
        label->adjustSize();
        label->move(Guide::RingColors::labelAt(frames[i], at.inset, QSizeF(label->size())).toPoint());
    }

    Pass pass;
    pass.drawn.scheme = scheme;
    // value() gives null for a ring the scene left out; such a ring counts as not blinking and has
    // an invalid colour.
    pass.drawn.infoBlinks = views.value(0) && views[0]->pulsing();
    pass.drawn.actionBlinks = views.value(1) && views[1]->pulsing();
    pass.drawn.infoInk = views.value(0) ? views[0]->ink() : QColor();
    pass.drawn.actionInk = views.value(1) ? views[1]->ink() : QColor();
    if (built)
        built(pass.drawn);
    pass.image = BubblePicture::drawWidget(canvas, colorsSettleMs, deps.wait);
    return pass;
}

int run(const QString& out, const Deps& deps)
{
    GuideState state(0);
    Guide::RingColors::sample(state);
    QList<Guide::RingColors::Drawn> passes;
    bool all = true;
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        const bool first = passes.isEmpty();
        // The callback runs inside draw, before the picture is made, so the blink line is printed
        // for the light pass even if its picture then fails.
        const Pass pass = draw(state, scheme, deps, [&](const Guide::RingColors::Drawn& drawn) {
            if (first)
                deps.print(Guide::RingColors::blinkLine(drawn, deps.look.blink));
        });
        // Recorded before the picture is checked: the verdicts get both passes whether or not the
        // files were written.
        passes << pass.drawn;
        const QString path
            = out + (scheme == Palette::Scheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        // The pictures are the result: a run that wrote none of them did not do its work.
        if (pass.image.isNull() || !PngFile::write(pass.image, path)) {
            all = false;
            if (deps.problem)
                deps.problem(QStringLiteral("could not write %1").arg(path));
        }
    }
    // The standard output holds the blink line alone; a ring drawn in the wrong colour is said
    // where the errors go, and fails the run.
    for (const Guide::RingColors::Verdict& v : Guide::RingColors::verdicts(passes, deps.look.blink, deps.look.color))
        if (!v.held) {
            all = false;
            if (deps.problem)
                deps.problem(v.line());
        }
    return all ? 0 : 1;
}

} // namespace RingColorsRender
