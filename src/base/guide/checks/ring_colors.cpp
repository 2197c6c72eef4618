/*
 * Prepares a sample page for the step bubble with an info ring and an action ring beside it, and
 * judges what was drawn. sample() fills the guide state, rings() names the two rings, layout()
 * turns the bubble's size into positions, and verdicts() compares the reported drawings with the
 * Blink setting and the wanted inks. Nothing is painted here and nothing is kept between calls:
 * the caller draws and hands the results back as Drawn records.
 */
#include "base/guide/checks/ring_colors.h"

#include "base/guide/ring_look.h"
#include "base/guide/ring_plan.h"

#include <algorithm>

namespace Guide {

namespace {

GuideStep colorsStep(int id, const QString& say, GuideStep::Kind kind)
{
    GuideStep s;
    s.id = id;
    s.say = say;
    s.kind = kind;
    return s;
}

QString colorsBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

void RingColors::sample(GuideState& state)
{
    using K = GuideStep::Kind;
    state.phase = GuideState::Phase::showing;
    state.goal = QStringLiteral("show me this model page");
    state.last = true;
    state.count = 4;
    state.steps = {colorsStep(1, QStringLiteral("Model card: what the model does and how to use it"), K::see),
                   colorsStep(2, QStringLiteral("Files: the weights and config you can download"), K::see),
                   colorsStep(3, QStringLiteral("Click Use this model to see code to run it"), K::click),
                   colorsStep(4, QStringLiteral("Type: text generation in the search box"), K::type)};
}

QList<RingColors::Ring> RingColors::rings(const QJsonObject& scene)
{
    Ring info{1, true, QStringLiteral("Model card")};
    // Only a real boolean counts. A missing key or a string such as "false" leaves ring 1 an info
    // ring.
    const QJsonObject changed = scene.value(QStringLiteral("infoRing")).toObject();
    if (changed.value(QStringLiteral("info")).isBool())
        info.info = changed.value(QStringLiteral("info")).toBool();
    return {info, {3, false, QStringLiteral("Use this model")}};
}

RingColors::Layout RingColors::layout(QSizeF bubble, bool circle)
{
    Layout l;
    l.inset = ringMargin(circle);
    // The ring stands outside the control by the inset on both sides: an inset of 4 would turn 220
    // × 64 into 228 × 72.
    const QSizeF ring(control.width() + 2 * l.inset, control.height() + 2 * l.inset);
    // The two 20-point gaps lie left of the bubble and between bubble and rings, so the rings end
    // flush with the right edge. The height takes the taller of the bubble and the two rings with
    // their 30-point gap, plus 20 above and below.
    l.canvas = QSizeF(bubble.width() + 40 + ring.width(), std::max(bubble.height(), 2 * ring.height() + 30) + 40);
    l.bubble = QPointF(20, 20);
    l.infoRing = QRectF(QPointF(20 + bubble.width() + 20, 20), ring);
    l.actionRing = QRectF(QPointF(l.infoRing.x(), l.infoRing.bottom() + 30), ring);
    return l;
}

QPointF RingColors::labelAt(const QRectF& ring, double inset, QSizeF label)
{
    return {ring.x() + inset + 16, ring.center().y() - label.height() / 2};
}

QString RingColors::blinkLine(const Drawn& drawn, bool blinkSetting)
{
    return QStringLiteral("info ring blinks: ") + colorsBool(drawn.infoBlinks)
           + QStringLiteral(", action ring blinks: ") + colorsBool(drawn.actionBlinks)
           + QStringLiteral(" (Blink setting: ") + colorsBool(blinkSetting) + u')';
}

QString RingColors::Verdict::line() const { return (held ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + label; }

QList<RingColors::Verdict> RingColors::verdicts(const QList<Drawn>& passes, bool blinkSetting,
                                                const Palette::Tone& chosen)
{
    // none_of and all_of are both true for an empty list, which is why the first verdict also asks
    // that there was a pass.
    const bool steady = std::none_of(passes.cbegin(), passes.cend(), [](const Drawn& d) { return d.infoBlinks; });
    const bool asSet
        = std::all_of(passes.cbegin(), passes.cend(), [&](const Drawn& d) { return d.actionBlinks == blinkSetting; });
    QList<Verdict> out{{steady && asSet && !passes.isEmpty(),
                        QStringLiteral("the info ring holds still, the action ring blinks as the Blink setting says")}};
    for (const Drawn& d : passes) {
        const bool dark = d.scheme == Palette::Scheme::dark;
        // Both inks are looked up in the scheme of this pass, so the same chosen tone may want a
        // different colour in the light and dark lines.
        out << Verdict{d.infoInk == infoInk().in(d.scheme) && d.actionInk == chosen.in(d.scheme),
                       (dark ? QStringLiteral("dark") : QStringLiteral("light"))
                           + QStringLiteral(": the info ring in the info colour, the action ring in the chosen one")};
    }
    return out;
}

} // namespace Guide
