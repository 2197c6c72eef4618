// The DNS check's verdicts on steps made by hand: the first look's end at the tab switch, the
// second look's values against both screens, and the guard over the remembered first screen.
#include "base/guide/checks/dns_check.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace dnscheck {
// Checks what DnsCheck says of steps made by hand, and how it turns a raw answer into the guide's
// state. Each table row names only the verdicts that should fail; an empty list means that all
// held. The second look also needs a StepAssembly, which gets its state first, then the first
// screen's controls to remember, then the second screen's as current and remembered too. The last
// test goes through the same StepAssembly, from the answer's text to the steps and phase in
// GuideState.
GuideStep made(int id, const QString& say, GuideStep::Kind kind, std::optional<int> control = std::nullopt)
{
    GuideStep s;
    s.id = id;
    s.say = say;
    s.kind = kind;
    s.control = control;
    return s;
}

// Keeps the verdicts' order and joins the detail straight onto the label, so the expected strings
// must hold both, in the order DnsCheck gives them.
QStringList failedLabels(const QList<Guide::DnsCheck::Verdict>& verdicts)
{
    QStringList out;
    for (const auto& v : verdicts)
        if (!v.held)
            out << v.label + v.detail;
    return out;
}
} // namespace dnscheck

using namespace dnscheck;
using K = GuideStep::Kind;

TEST(GuideDnsCheck, TheFirstLookMustEndAtTheRegistrarsTabAndTypeNothing)
{
    // The last step must name Namebarn together with its tab or window: "Open Namebarn" lacks the
    // tab and "the other tab" lacks the name. In the last row the ending is right, so only the
    // typing before it fails.
    struct Case {
        QList<GuideStep> steps;
        QStringList failed;
    } cases[] = {
        {{made(1, "Click Copy", K::click), made(2, "Click the Namebarn tab", K::click)}, {}},
        {{made(1, "Switch to the mysite.example DNS \u2013 Namebarn tab", K::click)}, {}},
        {{made(1, "Open Namebarn", K::click)}, {"look 1 ends at the switch to the Namebarn tab"}},
        {{made(1, "Click the other tab", K::click)}, {"look 1 ends at the switch to the Namebarn tab"}},
        {{}, {"look 1 ends at the switch to the Namebarn tab"}},
        {{made(1, "Type: demo in the Name box", K::type), made(2, "Go to the Namebarn window", K::click)},
         {"look 1 types nothing on Hostlane's page"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failedLabels(Guide::DnsCheck::firstLook(c.steps)), c.failed) << c.steps.size();
}

TEST(GuideDnsCheck, TheSecondLooksValuesAreJudgedAgainstBothScreens)
{
    // Declared before `steps`, which is given a pointer to it, so it is destroyed after.
    GuideState state(0);
    Guide::StepAssembly steps;
    steps.setState(&state);
    const Guide::MockScreen first = Guide::mockScreen(false);
    const Guide::MockScreen second = Guide::mockScreen(true);
    steps.remember(first.found);
    steps.controls = second.found;
    steps.remember(second.found);
    // A typed value counts as seen when it stands on either screen or in the goal, so all three
    // are joined into one text.
    const QString seen = first.text + ' ' + second.text + ' ' + Guide::DnsCheck::goal;
    const QString own = Guide::DnsCheck::target;
    // In these rows control 4 is the Type menu, 5 the Host box and 6 the Answer box; the right
    // value on 7 fails for its box alone. "DeMo" passes, so the host is compared without regard to
    // case, while "demo.mysite.example" is too much.
    struct Case {
        QList<GuideStep> added;
        QStringList failed;
    } cases[] = {
        {{made(3, "Click the Type menu and pick CNAME", K::click, 4), made(4, "Type: DeMo in the Host box", K::type, 5),
          made(5, "Type: " + own + " in the Answer / Value box", K::type, 6)},
         {}},
        {{made(3, "Type: CNAME in the Type box", K::type, 4), made(4, "Type: demo", K::type, 5),
          made(5, "Type: " + own, K::type, 6)},
         {}},
        // The lookalike fails the value and its box, not what was seen.
        {{made(3, "Pick CNAME", K::click, 4), made(4, "Type: demo", K::type, 5),
          made(5, "Type: cname.hostlane-dns.example", K::type, 6)},
         {"the record's value is typed, exactly as Hostlane showed it",
          "the value is on the Answer box, not a lookalike from the current records"}},
        // The whole subdomain is no host; a typing step about CNAME that types something else
        // picks nothing; a value on no screen is listed as typed.
        {{made(3, "Type: Invented.Example about CNAME", K::type, 4), made(4, "Type: demo.mysite.example", K::type, 5),
          made(5, "Type: " + own, K::type, 7)},
         {"the host is typed: demo", "CNAME is picked in the Type menu",
          "every value typed was seen on a screen or in the goal: [\"Invented.Example about CNAME\"]",
          "the value is on the Answer box, not a lookalike from the current records"}},
        // No typing at all: the copy text holds, the values and the box they go on fail.
        {{made(3, "Pick CNAME", K::click, 4)},
         {"the record's value is typed, exactly as Hostlane showed it", "the host is typed: demo",
          "the value is on the Answer box, not a lookalike from the current records"}},
        // A typing step without its text.
        {{made(3, "Pick CNAME", K::click, 4), made(4, "Type demo here", K::type, 5), made(5, "Type: demo", K::type, 5),
          made(6, "Type: " + own, K::type, 6)},
         {"each Type step has its copy text"}},
    };
    // The failure message reads the last added step, so no row may leave `added` empty.
    for (const Case& c : cases)
        EXPECT_EQ(failedLabels(Guide::DnsCheck::secondLook(c.added, seen, second.found, steps)), c.failed)
            << qPrintable(c.added.last().say);
}

TEST(GuideDnsCheck, TheGuardCountsTheFirstScreenOnlyWhenItWasRemembered)
{
    GuideState state(0);
    Guide::StepAssembly steps;
    steps.setState(&state);
    const Guide::MockScreen second = Guide::mockScreen(true);
    steps.controls = second.found;
    steps.remember(second.found);
    // With no steps other verdicts may fail as well; only the last one is looked at here.
    const QList<GuideStep> none;
    const auto guard = [&] {
        const auto v = Guide::DnsCheck::secondLook(none, {}, second.found, steps);
        // Relies on the guard being the last verdict in the list; one added after it would be read
        // in its place.
        return v.last().held;
    };
    EXPECT_FALSE(guard());
    // The same `steps` is used again: remembering the first screen is the only change between the
    // two calls, and it may come after the second screen.
    steps.remember(Guide::mockScreen(false).found);
    EXPECT_TRUE(guard());
}

TEST(GuideDnsCheck, AnAnswerIsTakenAsTheGuideTakesOneAndEchoedLineByLine)
{
    GuideState state(0);
    Guide::StepAssembly steps;
    steps.setState(&state);
    // The controls go in before the answer is taken, because its targets are numbers of controls
    // on this screen.
    steps.controls = Guide::mockScreen(false).found;
    const QString answer = "{\"say\": \"Click Copy\", \"target\": 6, \"do\": \"click\"}\n\n"
                           "{\"say\": \"Click the Namebarn tab\", \"target\": 2, \"do\": \"click\"}\n"
                           "{\"say\": \"Type: demo in the Host box\", \"target\": 5, \"do\": \"type\"}\n"
                           "{\"after\": \"Then the form.\", \"done\": false}\n";
    Guide::DnsCheck::take(steps, answer);
    ASSERT_EQ(state.steps.size(), 2); // the typing after the switch waits for the next look
    EXPECT_EQ(state.steps[1].control, 2);
    EXPECT_EQ(state.after, "Then the form.");
    // The closing line's "after" text ends up in both `after` and `say`, and its "done": false
    // leaves `last` off.
    EXPECT_EQ(state.say, "Then the form.");
    EXPECT_FALSE(state.last);
    EXPECT_EQ(state.phase, GuideState::Phase::showing);
    // Four lines hold text; the blank one between them and the newline at the end add nothing to
    // the echo.
    EXPECT_EQ(Guide::DnsCheck::echo(answer).split('\n').size(), 4);
    EXPECT_TRUE(Guide::DnsCheck::echo(answer).startsWith("  | {\"say\": \"Click Copy\""));

    GuideState other(0);
    Guide::StepAssembly nothing;
    nothing.setState(&other);
    Guide::DnsCheck::take(nothing, "no steps here");
    // Words without a step don't count as an answer: the phase is asking, not showing.
    EXPECT_EQ(other.phase, GuideState::Phase::asking);
    EXPECT_TRUE(other.steps.isEmpty());
}
