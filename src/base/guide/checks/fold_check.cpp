/*
 * Sets up by hand the state a finished look would leave, sends one answer through the guide's own
 * handling, and reads the result back from that state. The order matters: the first six verdicts
 * expect exactly steps 1 to 3, so they are read before put() adds a fourth, and the question box
 * is opened only afterwards, for the pictures. A failed verdict does not stop the run; it only
 * turns the status to 1.
 */
#include "base/guide/checks/fold_check.h"

#include "base/guide/bubble_text.h"
#include "base/guide/step_answers.h"
#include "base/guide/step_assembly.h"

#include <QStringList>
#include <algorithm>

namespace Guide {

namespace {

constexpr int foldSettleMs = 500;

GuideStep foldStep(int id, const QString& say, bool done)
{
    GuideStep s;
    s.id = id;
    s.say = say;
    s.kind = GuideStep::Kind::type;
    s.done = done;
    return s;
}

// The pointer leads into state.steps and is good only until that list changes. It is null when no
// step has the id, which each verdict tests before reading the step.
const GuideStep* foldStepWithId(const GuideState& state, int id)
{
    const auto it
        = std::find_if(state.steps.cbegin(), state.steps.cend(), [id](const GuideStep& s) { return s.id == id; });
    return it == state.steps.cend() ? nullptr : &*it;
}

// In list order, so one comparison catches a step that is missing, added or moved.
QList<int> foldIds(const GuideState& state)
{
    QList<int> ids;
    for (const GuideStep& s : state.steps)
        ids << s.id;
    return ids;
}

} // namespace

const QString FoldCheck::domain = QStringLiteral("mysite.example");

QString FoldCheck::privacyAddress() { return QStringLiteral("https://www.") + domain + QStringLiteral("/privacy"); }

QString FoldCheck::termsAddress() { return QStringLiteral("https://www.") + domain + QStringLiteral("/terms"); }

QString FoldCheck::rootAddress() { return QStringLiteral("https://www.") + domain; }

// One JSON object a line. The edit of step 3, the note and the closing text are to be taken. The
// other two are to be turned down: the inserted step types an address that was never given, and
// the edit of step 1 touches a step already done.
QString FoldCheck::cannedAnswer()
{
    return QStringList{
        QStringLiteral(R"({"edit": 3, "say": "Type: %1 in the privacy policy box", "target": null, "do": "type"})")
            .arg(privacyAddress()),
        QStringLiteral(
            R"({"insert_after": 3, "say": "Type: %1 in the terms of service box", "target": null, "do": "type"})")
            .arg(termsAddress()),
        QStringLiteral(R"({"note": 2, "say": "Your site's front page, e.g. %1"})").arg(rootAddress()),
        QStringLiteral(R"({"edit": 1, "say": "This must not change: step 1 is done", "target": null, "do": "type"})"),
        QStringLiteral(R"({"after": "Then click Save at the bottom", "done": false})"),
    }
        .join(u'\n');
}

QString FoldCheck::stepLine(const GuideStep& s)
{
    return QStringLiteral("  ") + QString::number(s.id) + QStringLiteral(". ")
           + (s.done ? QStringLiteral("[done] ") : QString()) + s.say
           + (s.note ? QStringLiteral("  \u21B3 ") + *s.note : QString());
}

QList<FoldCheck::Verdict> FoldCheck::afterAnswer(const GuideState& state)
{
    QList<Verdict> out;
    const GuideStep* first = state.steps.isEmpty() ? nullptr : &state.steps.first();
    out << Verdict{first && first->say == QLatin1String("Type: Acme Notes in the App name box") && first->done,
                   QStringLiteral("a done step stays as it was")};
    const GuideStep* three = foldStepWithId(state, 3);
    out << Verdict{three && three->say.contains(domain + QStringLiteral("/privacy"))
                       && three->value() == privacyAddress(),
                   QStringLiteral("the step is reworded with the answer")};
    // The ids alone would miss a terms address that was worked into one of the three existing
    // steps, so the wording of each is searched too.
    const bool noTerms = std::none_of(state.steps.cbegin(), state.steps.cend(),
                                      [](const GuideStep& s) { return s.say.contains(QLatin1String("/terms")); });
    out << Verdict{foldIds(state) == QList<int>{1, 2, 3} && noTerms,
                   QStringLiteral("a made-up address isn't typed: no /terms step")};
    const GuideStep* two = foldStepWithId(state, 2);
    out << Verdict{two && two->note && two->note->contains(QLatin1String("front page")),
                   QStringLiteral("a line under the step it's about")};
    // The inserted step that was turned down must not vanish silently: the box it was meant for
    // has to be named in the answer shown to the user.
    out << Verdict{
        state.answer && state.answer->contains(QLatin1String("Only you know the address for the terms of service box")),
        QStringLiteral("what only you know, said plainly")};
    // The state keeps the agent's sentence unchanged and nextSteps() makes the shown form, "Then:
    // click Save at the bottom", so the word "then" does not appear twice.
    out << Verdict{state.after == QLatin1String("Then click Save at the bottom")
                       && BubbleText::nextSteps(state.after) == QLatin1String("Then: click Save at the bottom"),
                   QStringLiteral("then: kept from the answer, said once")};
    return out;
}

int FoldCheck::run(const QString& out, const Deps& deps)
{
    GuideState state(deps.nowMs ? deps.nowMs() : 0);
    StepAssembly steps([](const QString&) {});
    steps.setState(&state);
    state.goal = QStringLiteral("Fill in the App domain section");
    state.phase = GuideState::Phase::showing;
    state.runID = QStringLiteral("check");
    state.count = 3;
    // The question gives the privacy address but not the terms one. That difference is what the
    // verdicts rest on: one address may be typed and the other counts as made up.
    steps.lastQuestion
        = QStringLiteral("my privacy policy is at ") + privacyAddress() + QStringLiteral(", where does it go?");
    steps.controls.clear();
    // Only step 1 is done, which makes it the one the canned answer must not be able to change.
    state.steps = {foldStep(1, QStringLiteral("Type: Acme Notes in the App name box"), true),
                   foldStep(2, QStringLiteral("Type your home page URL in the Application home page box"), false),
                   foldStep(3, QStringLiteral("Type your privacy policy URL in the privacy policy box"), false)};

    answered(steps, deps.answer.value_or(cannedAnswer()), QString(), [](const QString&) {});
    for (const GuideStep& s : state.steps)
        deps.print(stepLine(s));

    bool all = true;
    // Each expectation is printed even after one has failed, so a single run shows them all.
    const auto report = [&](bool held, const QString& label) {
        deps.print((held ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + label);
        all = all && held;
    };
    for (const Verdict& v : afterAnswer(state))
        report(v.held, v.label);
    // Asks for a step after step 3, without a target. It gets the next free number, so the ids
    // become 1, 2, 3, 4.
    const bool put = steps.put(3, QStringLiteral("Type: Acme Notes support in the support box"), std::nullopt,
                               QStringLiteral("type"));
    report(put && foldIds(state) == QList<int>{1, 2, 3, 4}, QStringLiteral("a step can still be put in, numbered on"));
    report(state.phase == GuideState::Phase::showing && state.steps.size() == 4,
           QStringLiteral("still showing, nothing started over"));

    // Set only for the pictures, which then show the box open with a question typed but not sent.
    // The verdicts are complete by now, and the pictures have no part in the status.
    state.moreOpen = true;
    state.more = QStringLiteral("where do i find my policy url?");
    if (deps.picture) {
        deps.picture(state, Palette::Scheme::light, foldSettleMs, out + QStringLiteral("-light.png"));
        deps.picture(state, Palette::Scheme::dark, foldSettleMs, out + QStringLiteral("-dark.png"));
    }
    deps.print(all ? QStringLiteral("all passed") : QStringLiteral("some failed"));
    return all ? 0 : 1;
}

} // namespace Guide
