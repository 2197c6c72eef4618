/*
 * Runs made-up steps and acts through crossing(), then checks the bubble's corner and the text a
 * step copies, against tables of wanted results. run() builds the scenarios from rects(), marks a
 * crossed step done before the next act, and prints a line for each case. One GuideState lasts for
 * the whole run and is what the pictures show, so it has to be set before a picture is asked for.
 * A failed case doesn't stop the run; it clears the one flag that becomes the result.
 */
#include "base/guide/checks/scenario_sim.h"

#include "base/guide/bubble_place.h"
#include "base/guide/crossing.h"
#include "base/guide/guide_state.h"

#include <QJsonArray>
#include <QStringList>

namespace Guide {

namespace {

using platform::AxRect;
using platform::NsRect;

constexpr int scenarioSettleMs = 200;
constexpr int pictureSettleMs = 300;
constexpr QSizeF simBubble{340, 450};
// In this space y runs upwards: the area reaches from 80 at the bottom to 900 at the top, with its
// middle at x = 735.
const NsRect simArea{0, 80, 1470, 820};

// Kind and thenEnter come from the guide's own kindFor(), so a change in how wordings are read
// shows up in the scenarios. `given` stands for a kind stated along with the wording. Without a
// target the step has no ring.
GuideStep simStep(int id, const QString& say, const std::optional<AxRect>& target,
                  const std::optional<QString>& given = std::nullopt)
{
    GuideStep s;
    s.id = id;
    s.say = say;
    s.target = target;
    s.role = QStringLiteral("textfield");
    const GuideStep::KindRule rule = GuideStep::kindFor(say, given);
    s.kind = rule.kind;
    s.thenEnter = rule.thenEnter;
    return s;
}

GuideAct click(double x, double y) { return guide_act::Click{{x, y}}; }
GuideAct typed(const AxRect& r, bool text, bool afterClick) { return guide_act::Typed{r, text, afterClick}; }
GuideAct enter(const AxRect& r, bool text, bool afterClick) { return guide_act::ReturnKey{r, text, afterClick}; }

QString stepWord(const std::optional<int>& id)
{
    return id ? QStringLiteral("step ") + QString::number(*id) : QStringLiteral("nothing");
}

QString passWord(bool passed) { return passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"); }

} // namespace

ScenarioSim::Rects ScenarioSim::rects(const Rects& moved)
{
    Rects r{{QStringLiteral("B"), {400, 200, 500, 40}},  {QStringLiteral("F"), {0, 0, 10, 10}},
            {QStringLiteral("S"), {1198, 171, 124, 36}}, {QStringLiteral("G"), {200, 460, 700, 60}},
            {QStringLiteral("N"), {1288, 171, 124, 36}}, {QStringLiteral("C"), {100, 600, 80, 30}}};
    // A move can replace a rectangle of the table but not add one: an unknown name is ignored.
    for (auto it = moved.begin(); it != moved.end(); ++it)
        if (r.contains(it.key()))
            r.insert(it.key(), it.value());
    return r;
}

ScenarioSim::Rects ScenarioSim::movedIn(const QJsonObject& scene)
{
    Rects out;
    const QJsonObject moved = scene.value(QStringLiteral("rects")).toObject();
    for (auto it = moved.begin(); it != moved.end(); ++it) {
        const QJsonArray r = it.value().toArray();
        // A list of another length is dropped, which leaves the table's rectangle in place. An
        // entry that isn't a number reads as 0.
        if (r.size() == 4)
            out.insert(it.key(), {r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()});
    }
    return out;
}

QList<ScenarioSim::Scenario> ScenarioSim::scenarios(const Rects& r)
{
    // A name that isn't in the hash gives a default rectangle without a word, so pass in what
    // rects() returns, which holds all six.
    const AxRect B = r.value(QStringLiteral("B")), F = r.value(QStringLiteral("F")), S = r.value(QStringLiteral("S")),
                 G = r.value(QStringLiteral("G")), N = r.value(QStringLiteral("N")), C = r.value(QStringLiteral("C"));
    const QString recipe = QStringLiteral("Type: onion ring recipe");
    const QString search = QStringLiteral("Press Enter to search");
    // The clicks aim at the middle of their box as the table names it, wherever a test moved it.
    const double bx = 650, by = 220;
    // Each act names the step it should cross, or nullopt for none. The order within a row
    // matters, because steps crossed earlier are done by then: the second click on the box wants
    // nothing, since step 1 is done and step 2 is for typing. The click points are fixed numbers,
    // the middles of the unmoved boxes: 400 + 500 / 2 = 650 and 200 + 40 / 2 = 220, likewise
    // (1260, 189) and (140, 615). Moving a rectangle doesn't move its clicks.
    return {
        {QStringLiteral("Google, three steps on one box (the PM's)"),
         {simStep(1, QStringLiteral("Click the search bar"), B), simStep(2, recipe, B), simStep(3, search, B)},
         {{QStringLiteral("click the box"), click(bx, by), 1},
          {QStringLiteral("click it again"), click(bx, by), std::nullopt},
          {QStringLiteral("type o"), typed(B, false, false), 2},
          {QStringLiteral("type n"), typed(B, false, false), std::nullopt},
          {QStringLiteral("Return"), enter(B, false, false), 3}}},
        {QStringLiteral("Google as Bram got it (type, Enter)"),
         {simStep(1, recipe, B), simStep(2, search, B)},
         {{QStringLiteral("click the box"), click(bx, by), std::nullopt},
          {QStringLiteral("Return before typing"), enter(B, false, false), std::nullopt},
          {QStringLiteral("type o"), typed(B, false, false), 1},
          {QStringLiteral("Return"), enter(B, false, false), 2}}},
        {QStringLiteral("typing somewhere else"),
         {simStep(1, recipe, B)},
         {{QStringLiteral("type in another box"), typed(F, false, false), std::nullopt},
          {QStringLiteral("type in the box"), typed(B, false, false), 1}}},
        {QStringLiteral("type, then Enter, as one step"),
         {simStep(1, QStringLiteral("Type: nearest Chipotle to me, then press Enter"), B)},
         {{QStringLiteral("type n"), typed(B, false, false), std::nullopt},
          {QStringLiteral("Return"), enter(B, false, false), 1}}},
        {QStringLiteral("the guide's own kinds"),
         {simStep(1, QStringLiteral("Search box"), B, QStringLiteral("click")),
          simStep(2, QStringLiteral("Enter your email"), B, QStringLiteral("type"))},
         {{QStringLiteral("type x"), typed(B, false, false), std::nullopt},
          {QStringLiteral("click the box"), click(bx, by), 1},
          {QStringLiteral("type x"), typed(B, false, false), 2}}},
        {QStringLiteral("Nike: the box grows when clicked (the field moved away)"),
         {simStep(4, QStringLiteral("Click the Search Products box"), S),
          simStep(5, QStringLiteral("Type: Air Force 1"), S), simStep(6, QStringLiteral("Press Return to search"), S)},
         {{QStringLiteral("click the small box"), click(1260, 189), 4},
          {QStringLiteral("type in the grown box, far off"), typed(G, true, true), 5},
          {QStringLiteral("Return in the grown box"), enter(G, true, true), 6}}},
        {QStringLiteral("Nike: typing in some other far box doesn't count"),
         {simStep(4, QStringLiteral("Click the Search Products box"), S),
          simStep(5, QStringLiteral("Type: Air Force 1"), S)},
         {{QStringLiteral("click the small box"), click(1260, 189), 4},
          {QStringLiteral("type in a far box that didn't take focus from the click"), typed(F, true, false),
           std::nullopt},
          {QStringLiteral("type in a box just beside it"), typed(N, true, false), 5}}},
        {QStringLiteral("two controls, any order"),
         {simStep(1, QStringLiteral("Click Save"), B), simStep(2, QStringLiteral("Click Cancel"), C)},
         {{QStringLiteral("click Cancel"), click(140, 615), 2}, {QStringLiteral("click Save"), click(bx, by), 1}}},
    };
}

QString ScenarioSim::header(const Scenario& scenario)
{
    QStringList parts;
    // The kind printed is the one the step ended up with, so a wording read as the wrong kind can
    // be seen in the heading.
    for (const GuideStep& s : scenario.steps)
        parts << QString::number(s.id) + u' ' + GuideStep::text(s.kind)
                     + (s.thenEnter ? QStringLiteral("+enter") : QString());
    return scenario.name + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString ScenarioSim::place(platform::NsPoint origin)
{
    QString word;
    // With a height of 450, an origin at y = 430 reaches 880, past 900 - 40 = 860, and is "top";
    // an origin below 120 is "bottom". The side is judged by the bubble's left edge against 735,
    // not by its centre.
    if (origin.y + simBubble.height() > simArea.maxY() - 40)
        word = QStringLiteral("top");
    else if (origin.y < simArea.minY() + 40)
        word = QStringLiteral("bottom");
    else
        word = QStringLiteral("middle");
    return word + (origin.x > simArea.midX() ? QStringLiteral(" right") : QStringLiteral(" left"));
}

// `print` must be set, since calling an empty std::function throws. The picture and clock
// functions may be left out: no pictures are drawn, and the time is then 0.
bool ScenarioSim::run(const QString& out, const Deps& deps)
{
    bool all = true;
    const auto print = [&](const QString& line) { deps.print(line); };
    const auto now = [&] { return deps.nowMs ? deps.nowMs() : 0; };
    GuideState state(now());
    // The name becomes part of the file name, so "pill" ends up as sim-pill.png in `out`. The wait
    // is passed on for the picture function to use.
    const auto draw = [&](const QString& name, int settleMs) {
        if (deps.picture)
            deps.picture(state, Palette::Scheme::dark, settleMs, out + QStringLiteral("/sim-") + name + ".png");
    };

    const QList<Scenario> table = scenarios(rects(deps.moved));
    for (qsizetype row = 0; row < table.size(); ++row) {
        // A copy, because the done marks below are written into its steps.
        Scenario scenario = table[row];
        print(QStringLiteral("== ") + header(scenario));
        // Just the first scenario is shown in pictures. Its five acts give sim-1.png to sim-5.png.
        if (row == 0) {
            state.goal = QStringLiteral("search onion ring recipe on Google");
            state.phase = GuideState::Phase::showing;
            state.steps = scenario.steps;
        }
        for (qsizetype n = 0; n < scenario.acts.size(); ++n) {
            const Act& act = scenario.acts[n];
            // The steps carry the done marks of the earlier acts, so the answer depends on what
            // has been crossed so far in this scenario.
            const std::optional<int> got = crossing(scenario.steps, act.act);
            if (got)
                for (GuideStep& s : scenario.steps)
                    if (s.id == *got) {
                        s.done = true;
                        break;
                    }
            // Two empty optionals are equal, so an act that should cross nothing passes when
            // nothing was crossed.
            const bool passed = got == act.wanted;
            all = all && passed;
            print(QStringLiteral("  ") + passWord(passed) + u' ' + act.label + QStringLiteral(" → ") + stepWord(got)
                  + (passed ? QString() : QStringLiteral(" (wanted ") + stepWord(act.wanted) + u')'));
            if (row == 0) {
                // The state holds its own list, so the new done mark has to be handed over before
                // the picture is drawn.
                state.publish(&GuideState::steps, scenario.steps);
                draw(QString::number(n + 1), scenarioSettleMs);
            }
        }
    }

    struct PanelCase {
        QString label;
        QList<NsRect> rings;
        QString wanted;
    };
    // The rings use the same upward y as the area: one at y = 820 lies near the top edge at 900,
    // one at y = 120 near the bottom edge at 80. The second and third cases block one corner after
    // another to push the bubble on.
    const QList<PanelCase> panels{
        {QStringLiteral("no rings"), {}, QStringLiteral("top right")},
        {QStringLiteral("a ring under the top right (Nike's search icon)"),
         {{1360, 820, 60, 40}},
         QStringLiteral("bottom right")},
        {QStringLiteral("rings top right and bottom right"),
         {{1360, 820, 60, 40}, {1360, 120, 60, 40}},
         QStringLiteral("bottom left")},
    };
    for (const PanelCase& c : panels) {
        // The exact origin isn't compared, only the corner word, so small changes in margin don't
        // fail a case.
        const QString got = place(spot(simBubble, simArea, c.rings));
        const bool passed = got == c.wanted;
        all = all && passed;
        print(QStringLiteral("  ") + passWord(passed) + QStringLiteral(" panel with ") + c.label + QStringLiteral(" → ")
              + got + (passed ? QString() : QStringLiteral(" (wanted ") + c.wanted + u')'));
    }

    print(QStringLiteral("== Copy"));
    const AxRect B = rects(deps.moved).value(QStringLiteral("B"));
    // The wanted text is what is left without the "Type:", the quotes, the closing "in the … box"
    // or the "then press Enter". A wording that gives no literal text, such as "Type your email",
    // wants nothing to copy.
    const QList<std::pair<QString, std::optional<QString>>> copies{
        {QStringLiteral("Type: store.example/account/membership"), QStringLiteral("store.example/account/membership")},
        {QStringLiteral("Type: nearest Chipotle to me, then press Enter"), QStringLiteral("nearest Chipotle to me")},
        {QStringLiteral("Type: \"onion ring recipe\""), QStringLiteral("onion ring recipe")},
        {QStringLiteral("Type: air force 1 in the search box"), QStringLiteral("air force 1")},
        {QStringLiteral("Type: 3d9e6a1f7c2b5e84.hostlane-dns-052.example in the Answer / Value box"),
         QStringLiteral("3d9e6a1f7c2b5e84.hostlane-dns-052.example")},
        {QStringLiteral("Type: demo in the Host box"), QStringLiteral("demo")},
        {QStringLiteral("Type your email"), std::nullopt},
        {QStringLiteral("Click the address bar"), std::nullopt},
    };
    for (const auto& [wording, wanted] : copies) {
        // The target plays no part in what is wanted here; the same box serves all the wordings.
        // As above, nothing wanted and nothing got is a pass.
        const std::optional<QString> got = simStep(1, wording, B).value();
        const bool passed = got == wanted;
        all = all && passed;
        print(QStringLiteral("  ") + passWord(passed) + QStringLiteral(" \"") + wording + QStringLiteral("\" copies ")
              + (got ? u'"' + *got + u'"' : QStringLiteral("nothing"))
              + (passed ? QString() : QStringLiteral(" (wanted ") + wanted.value_or(QStringLiteral("nothing")) + u')'));
    }

    // The pictures: one state moved through the bubble's looks.
    state.phase = GuideState::Phase::showing;
    // From here the state is carried from picture to picture, so whatever one picture sets must be
    // undone before the next, or it would show there too. These pictures are for looking at and
    // don't touch the result.
    state.goal = QStringLiteral("help me cancel my amazon subscription");
    state.after = QStringLiteral("Opens your Prime membership page");
    state.steps = {simStep(6, QStringLiteral("Click the address bar"), B),
                   simStep(7, QStringLiteral("Type: store.example/account/membership"), B),
                   simStep(8, QStringLiteral("Press Return"), B)};
    draw(QStringLiteral("type"), pictureSettleMs);
    // 7 is the id of the typing step set just above; hovering and having copied are told apart by
    // two separate fields, so the first is reset before the second is set.
    state.copyHover = 7;
    draw(QStringLiteral("copy-hover"), pictureSettleMs);
    state.copyHover.reset();
    state.copied = 7;
    draw(QStringLiteral("copied"), pictureSettleMs);
    state.copied.reset();
    // Without a target there is no control to ring, which is the look this picture and "noring"
    // are for.
    state.steps = {simStep(1, QStringLiteral("Type: shoes.example, then press Enter"), std::nullopt)};
    draw(QStringLiteral("type-noring"), pictureSettleMs);
    state.after.clear();
    state.steps = {simStep(1, QStringLiteral("Click the address bar"), std::nullopt),
                   simStep(2, QStringLiteral("Type: shoes.example, then press Enter"), std::nullopt)};
    draw(QStringLiteral("noring"), pictureSettleMs);
    state.steps = {simStep(3, QStringLiteral("Type: air force 1 in the search box"), B),
                   simStep(4, QStringLiteral("Press Return to search"), B)};
    state.minimized = true;
    draw(QStringLiteral("pill"), pictureSettleMs);
    // Back to the full bubble for "thinking"; the pill look of the same phase follows once it is
    // minimized again.
    state.minimized = false;
    state.phase = GuideState::Phase::looking;
    state.say = QStringLiteral("Thinking");
    // Puts the start 2.2 seconds back, so the elapsed time is the same in each run. With no clock
    // this is -2200, still 2200 before now.
    state.sinceMs = now() - 2200;
    draw(QStringLiteral("thinking"), pictureSettleMs);
    state.minimized = true;
    draw(QStringLiteral("pill-thinking"), pictureSettleMs);

    print(all ? QStringLiteral("all passed") : QStringLiteral("SOME FAILED"));
    return all;
}

} // namespace Guide
