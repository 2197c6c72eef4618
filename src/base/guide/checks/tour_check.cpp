/*
 * Feeds scripted steps through the step assembly and the follower and checks what becomes of them,
 * then moves the bubble panel with made-up mouse points. Both work on one state held by pointer:
 * the assembly puts steps in, the follower marks them done. The state of the last step scenario
 * goes on to the panel, where each drag starts from where the one before ended. A failed
 * expectation is printed and remembered, and the run goes on. The saved panel spot is taken out of
 * the defaults for the panel tests and put back at the end.
 */
#include "base/guide/checks/tour_check.h"

#include "base/guide/bubble_place.h"
#include "base/guide/guide_follow.h"
#include "base/guide/guide_settings.h"
#include "base/guide/outcome.h"
#include "base/guide/step_assembly.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/screens.h"

#include <QStringList>
#include <algorithm>
#include <memory>

namespace Guide {

namespace {

using platform::NsPoint;
using platform::NsRect;

constexpr int tourOpenMs = 300;
constexpr int tourPictureMs = 400;

// Cuts the fraction off toward zero instead of rounding: 12.9 prints as 12. Only the printed
// details use it; the checks compare the full values.
QString tourWhole(double v) { return QString::number(qint64(v)); }

QString tourPoint(double x, double y) { return tourWhole(x) + u',' + tourWhole(y); }

// std::all_of holds for an empty list, so a scenario that lost its steps would pass without the
// first test.
bool allSteps(const GuideState& s, const std::function<bool(const GuideStep&)>& test)
{
    return !s.steps.isEmpty() && std::all_of(s.steps.cbegin(), s.steps.cend(), test);
}

} // namespace

const QString TourCheck::hub = QStringLiteral("hub.example");

// Steps point at these by number: the scenarios pass 10 for the dock item and 40 for the address
// field, so the numbers here and there must change together.
GuideControls TourCheck::mockControls()
{
    GuideControl dock;
    dock.n = 10;
    dock.role = QStringLiteral("dockitem");
    dock.label = QStringLiteral("Safari");
    dock.frame = {600, 1380, 60, 60};
    GuideControl field;
    field.n = 40;
    field.role = QStringLiteral("textfield");
    field.label = QStringLiteral("smart search field");
    field.frame = {786, 49, 984, 31};
    return {dock, field};
}

QString TourCheck::line(bool held, const QString& label, const QString& detail)
{
    return (held ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + label
           + (detail.isEmpty() ? QString() : QStringLiteral("  (") + detail + u')');
}

// The y axis points up, so a positive y travel raises the panel. With a visible middle of (720,
// 450), a panel centred at (1300, 800) goes by (-300, -200). A panel exactly in the middle goes
// right and up, as only a greater centre turns the sign.
NsPoint TourCheck::followTravel(const NsRect& panel, const NsRect& visible)
{
    return {panel.midX() > visible.midX() ? -300.0 : 300.0, panel.midY() > visible.midY() ? -200.0 : 200.0};
}

int TourCheck::run(const QString& out, const Deps& deps)
{
    const auto now = [&] { return deps.nowMs ? deps.nowMs() : 0; };
    platform::Defaults& defaults = deps.defaults ? *deps.defaults : deps.desktop->standardDefaults();
    bool all = true;
    // Every result is folded into the final status, so one failure makes the run return 1 whatever
    // follows.
    const auto report = [&](bool held, const QString& label, const QString& detail = {}) {
        deps.print(line(held, label, detail));
        all = all && held;
    };

    const QString models = hub + QStringLiteral("/models");
    const QString modelsPage = QStringLiteral("https://") + models;
    StepAssembly steps([](const QString&) {});
    steps.controls = mockControls();
    std::unique_ptr<GuideState> state;
    GuideFollow::Deps followDeps;
    followDeps.desktop = deps.desktop;
    followDeps.defaults = &defaults;
    followDeps.log = [](const QString&) {};
    GuideFollow follow(followDeps);
    // A new state for every scenario: none sees another's steps.
    const auto fresh = [&] {
        auto next = std::make_unique<GuideState>(now());
        next->phase = GuideState::Phase::showing;
        next->goal = QStringLiteral("show me around the models on ") + hub;
        // The assembly and the follower are aimed at the new state before the move at the end
        // destroys the old one. The move keeps the object's address, so their pointers stay good.
        // The mock controls are not reset and serve all scenarios.
        steps.setState(next.get());
        steps.elements.clear();
        follow.setState(next.get());
        follow.lookedAt.reset();
        follow.lookedTitles.clear();
        state = std::move(next);
    };
    const auto add
        = [&](const QString& say, std::optional<int> target, const QString& kind) { steps.addStep(say, target, kind); };
    // Answers that no box text is known, so in the scenarios using it only the page address can
    // cross a step off.
    const BoxText noBox = [](int) -> std::optional<QString> { return std::nullopt; };
    // Null past the end, so a missing step makes an expectation fail instead of reading outside
    // the list.
    const auto step
        = [&](qsizetype i) -> const GuideStep* { return i < state->steps.size() ? &state->steps[i] : nullptr; };

    fresh();
    add(QStringLiteral("Switch to the browser in the panel"), 10, QStringLiteral("click"));
    add(QStringLiteral("Click the address bar and go to ") + models, std::nullopt, QStringLiteral("click"));
    add(QStringLiteral("Type: ") + models + QStringLiteral(", then press Enter"), std::nullopt, QStringLiteral("type"));
    QStringList texts;
    for (const GuideStep& s : state->steps)
        texts << s.say;
    report(state->steps.size() == 1 && state->steps.first().role == QLatin1String("dockitem"),
           QStringLiteral("after an app switch, the rest waits for the next look"), texts.join(QStringLiteral(" | ")));

    fresh();
    add(QStringLiteral("Click the address bar"), 40, QStringLiteral("click"));
    add(QStringLiteral("Type: ") + models + QStringLiteral(" in the address bar, then press Enter"), 40,
        QStringLiteral("type"));
    // The one step left must have the typing's kind, a target for the ring, and number 1.
    report(state->steps.size() == 1 && step(0)->kind == GuideStep::Kind::type && step(0)->target && step(0)->id == 1,
           QStringLiteral("the address bar's click and typing are one step, with a ring"));

    fresh();
    add(QStringLiteral("Click the address bar and go to ") + models, std::nullopt, QStringLiteral("click"));
    add(QStringLiteral("Type: ") + models + QStringLiteral(", then press Enter"), std::nullopt, QStringLiteral("type"));
    report(state->steps.size() == 1, QStringLiteral("the same with no target (Bram's wording) is one step too"));

    fresh();
    add(QStringLiteral("Type: ") + models + QStringLiteral(" in the address bar, then press Enter"), 40,
        QStringLiteral("type"));
    add(QStringLiteral("Click Models"), std::nullopt, QStringLiteral("click"));
    follow.crossByOutcome(QStringLiteral("https://") + hub + u'/', noBox);
    report(step(0) && !step(0)->done, QStringLiteral("not yet: the site, but not the models page"));
    follow.crossByOutcome(modelsPage, noBox);
    report(step(0) && step(0)->done && step(1) && !step(1)->done,
           QStringLiteral("the address reached: that step is crossed off"));

    fresh();
    add(QStringLiteral("Click the search box"), std::nullopt, QStringLiteral("click"));
    // Appended straight to the state, past the assembly, which could merge it with the click. Its
    // number and the state's count are therefore set by hand.
    GuideStep typed;
    typed.id = 2;
    typed.say = QStringLiteral("Type: ") + models;
    typed.kind = GuideStep::Kind::type;
    state->steps.append(typed);
    state->count = 2;
    follow.crossByOutcome(modelsPage + QStringLiteral("?sort=trending"), noBox);
    report(allSteps(*state, [](const GuideStep& s) { return s.done; }),
           QStringLiteral("the steps that led there are crossed off too"));

    fresh();
    GuideStep named;
    named.id = 1;
    named.say = QStringLiteral("Type: Acme Notes in the App name box");
    named.kind = GuideStep::Kind::type;
    state->steps = {named};
    state->count = 1;
    // With no page address given, only the box's text can cross this step off. It equals just the
    // middle of the wording, without "Type: " and the box's name.
    follow.crossByOutcome(std::nullopt, [](int) -> std::optional<QString> { return QStringLiteral("Acme Notes"); });
    report(step(0) && step(0)->done, QStringLiteral("the box holds the text: crossed off"));

    fresh();
    add(QStringLiteral("Search: find a model by name"), 40, QStringLiteral("see"));
    add(QStringLiteral("Tasks: filter models by what they do"), std::nullopt, QStringLiteral("see"));
    follow.crossByOutcome(modelsPage, noBox);
    report(allSteps(*state, [](const GuideStep& s) { return s.kind == GuideStep::Kind::see && !s.done; }),
           QStringLiteral("a tour's parts are \"see\" steps, never crossed off by themselves"));

    // The panel, over the tour's state: the user's saved spot is put aside and put back.
    const std::optional<QString> kept = GuideSettings::panelTop.stored(defaults);
    // With the key gone, a spot found after the drags must have been stored during these tests.
    defaults.remove(GuideSettings::panelTop.key);
    state->placed.reset();
    deps.panel.show(*state);
    if (deps.wait)
        deps.wait(tourOpenMs);
    // The first point takes hold of the panel and the second moves it, so the travel is the
    // difference between them.
    const auto dragTo = [&](NsPoint from, NsPoint to) {
        deps.panel.dragged(from);
        deps.panel.dragged(to);
        deps.panel.dropped();
    };
    // The middle of the top edge, 10 points down, since maxY is the top.
    const auto grip = [](const NsRect& f) { return NsPoint{f.midX(), f.maxY() - 10}; };
    const platform::Screens& screens = deps.desktop->screens();
    // The screen is the one holding the frame's centre. The upper bounds are left out, so a centre
    // at x 1440 between two screens side by side belongs to the right one alone. A centre on no
    // screen falls back to the main screen.
    const auto visibleAt = [&](const NsRect& f) -> std::optional<NsRect> {
        for (const platform::ScreenInfo& s : screens.screens())
            if (f.midX() >= s.frame.minX() && f.midX() < s.frame.maxX() && f.midY() >= s.frame.minY()
                && f.midY() < s.frame.maxY())
                return s.visibleFrame;
        if (const std::optional<platform::ScreenInfo> m = screens.mainScreen())
            return m->visibleFrame;
        return std::nullopt;
    };

    if (const std::optional<NsRect> opened = deps.panel.frame(); !opened) {
        report(false, QStringLiteral("the panel opens"));
    } else {
        const NsRect F = *opened;
        const std::optional<NsRect> screen = visibleAt(F);
        const NsPoint travel = screen ? followTravel(F, *screen) : NsPoint{-300, -200};
        const NsPoint g = grip(F);
        dragTo(g, {g.x + travel.x, g.y + travel.y});
        const NsRect moved = deps.panel.frame().value_or(NsRect{});
        report(std::abs(moved.minX() - (F.minX() + travel.x)) < 1 && std::abs(moved.minY() - (F.minY() + travel.y)) < 1,
               QStringLiteral("dragged: it follows the mouse"),
               tourPoint(F.minX(), F.minY()) + QStringLiteral(" \u2192 ") + tourPoint(moved.minX(), moved.minY()));

        const NsPoint p1{moved.minX(), moved.minY()};
        const std::optional<NsRect> V = visibleAt(moved);
        const NsPoint g2 = grip(moved);
        dragTo(g2, {g2.x + 9000, g2.y + 9000});
        const NsRect far = deps.panel.frame().value_or(NsRect{});
        const bool inside = V && far.minX() >= V->minX() && far.maxX() <= V->maxX() && far.minY() >= V->minY()
                            && far.maxY() <= V->maxY();
        report(inside, QStringLiteral("dragged far: stays on the screen"), V ? QString() : QStringLiteral("no screen"));

        // Aims the panel's lower left corner back at p1 by adding the grip's offset within the
        // frame. With far at (1000, 600) sized 400 by 300, the offset is (200, 290), so for p1
        // (500, 200) the mouse ends at (700, 490).
        dragTo(grip(far), {p1.x + far.midX() - far.minX(), p1.y + far.maxY() - 10 - far.minY()});
        const NsRect A = deps.panel.frame().value_or(NsRect{});
        // Clears the state's own spot, so that the reopened panel has to find its place from the
        // defaults.
        state->placed.reset();
        deps.panel.show(*state);
        const NsRect after = deps.panel.frame().value_or(NsRect{});
        const auto four = [](const NsRect& r) {
            return tourPoint(r.minX(), r.maxY()) + QStringLiteral(" size ") + tourWhole(r.width) + u'x'
                   + tourWhole(r.height);
        };
        // Top left corners are compared, so a panel reopened with another height still passes if
        // its top edge stayed.
        report(std::abs(after.minX() - A.minX()) < 1 && std::abs(after.maxY() - A.maxY()) < 1
                   && GuideSettings::panelTop.stored(defaults).has_value(),
               QStringLiteral("its spot is remembered (next look, next time)"),
               QStringLiteral("top-left before ") + four(A) + QStringLiteral("; after ") + four(after)
                   + QStringLiteral("; aimed at ") + tourPoint(p1.x, p1.y));

        state->moreOpen = true;
        if (deps.picture) {
            deps.picture(*state, Palette::Scheme::light, tourPictureMs, out + QStringLiteral("-light.png"));
            deps.picture(*state, Palette::Scheme::dark, tourPictureMs, out + QStringLiteral("-dark.png"));
        }
    }

    // Reached even when the panel did not open. Where nothing was saved before, the spot the drags
    // stored is removed.
    if (kept)
        GuideSettings::panelTop.set(defaults, *kept);
    else
        defaults.remove(GuideSettings::panelTop.key);
    deps.panel.close();
    deps.print(all ? QStringLiteral("all passed") : QStringLiteral("some failed"));
    return all ? 0 : 1;
}

} // namespace Guide
