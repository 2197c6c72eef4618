/*
 * Puts two mock screens to the agent one after the other, takes both answers into a single
 * StepAssembly and GuideState, and judges the resulting steps. The second look continues the first
 * one's run, and the first screen is remembered before the second replaces it, since later
 * verdicts depend on what was seen earlier. Verdicts are printed as they are reached and together
 * give the status; a look without an answer ends the check at once.
 */
#include "base/guide/checks/dns_check.h"

#include "base/guide/reply_parse.h"

#include <QFile>
#include <QRegularExpression>

namespace Guide {

const QString DnsCheck::goal = QStringLiteral(
    "Connect demo.mysite.example to my Hostlane project: add the DNS record Hostlane shows in Namebarn");
const QString DnsCheck::target = QStringLiteral("3d9e6a1f7c2b5e84.hostlane-dns-052.example");

namespace {

// Compared exactly with the control labels of the second screen to find the box where the record's
// value belongs.
const QString answerBox = QStringLiteral("Answer / Value");

// The step must start with one of the verbs and name a tab or window as a whole word after it.
// "Switch to the Namebarn tab" matches; "Press the Tab key" has no such verb, and "Open the table"
// has no such word.
bool isSwitch(const QString& say)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(click|switch to|switch back to|go to|go back to|open)\\b.*\\b(tab|window)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(say).hasMatch();
}

QString stepLine(const GuideStep& s, bool withCopy)
{
    // The wording is filled in last, so a percent sign and number inside it stay as written.
    QString line = QStringLiteral("  %1. %2").arg(s.id).arg(s.say);
    if (!s.target)
        line += QStringLiteral(" (not on screen)");
    if (withCopy)
        if (const std::optional<QString> v = s.value())
            line += QStringLiteral("   [copy: ") + *v + u']';
    return line;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

QString DnsCheck::Verdict::line() const
{
    return (held ? QStringLiteral("ok   ") : QStringLiteral("FAIL ")) + label + detail;
}

// An answer that cannot be parsed leaves steps and state as they were, and the verdicts then judge
// what is there. The phase depends on all the steps held, not just this answer's, so a second
// answer without steps still leaves the state showing.
void DnsCheck::take(StepAssembly& steps, const QString& answer)
{
    const std::optional<GuideReply> reply = parse(answer);
    if (!reply)
        return;
    for (const ReplyStep& s : reply->steps)
        steps.addStep(s.say, s.target, s.kind);
    GuideState& state = *steps.state();
    state.after = reply->after;
    state.last = reply->done;
    state.say = reply->after;
    state.phase = state.steps.isEmpty() ? GuideState::Phase::done : GuideState::Phase::showing;
}

QString DnsCheck::echo(const QString& answer)
{
    QStringList lines;
    for (const QString& l : answer.trimmed().split(u'\n', Qt::SkipEmptyParts))
        lines << QStringLiteral("  | ") + l;
    return lines.join(u'\n');
}

QList<DnsCheck::Verdict> DnsCheck::firstLook(const QList<GuideStep>& steps)
{
    // Both tests are on the last step: a switch to the tab followed by another step does not hold.
    // The emptiness test comes first because last() needs an element.
    const bool ends = !steps.isEmpty() && isSwitch(steps.last().say)
                      && steps.last().say.toLower().contains(QLatin1String("namebarn"));
    // This holds for an empty list as well; the verdict above is the one that fails when the look
    // brought no steps.
    const bool typesNothing = std::none_of(steps.cbegin(), steps.cend(),
                                           [](const GuideStep& s) { return s.kind == GuideStep::Kind::type; });
    return {{ends, QStringLiteral("look 1 ends at the switch to the Namebarn tab"), {}},
            {typesNothing, QStringLiteral("look 1 types nothing on Hostlane's page"), {}}};
}

QList<DnsCheck::Verdict> DnsCheck::secondLook(const QList<GuideStep>& added, const QString& seen,
                                              const GuideControls& second, const StepAssembly& steps)
{
    QStringList values;
    for (const GuideStep& s : added)
        if (const std::optional<QString> v = s.value())
            values << *v;
    QList<Verdict> out;
    out << Verdict{
        values.contains(target), QStringLiteral("the record's value is typed, exactly as Hostlane showed it"), {}};
    // Case is ignored but the whole value must match: "Demo" holds, "demo.mysite.example" does
    // not.
    out << Verdict{std::any_of(values.cbegin(), values.cend(), [](const QString& v) { return v.toLower() == u"demo"; }),
                   QStringLiteral("the host is typed: demo"),
                   {}};
    // Either form will do: a step of another kind that mentions CNAME, or a step whose copy text
    // is exactly CNAME. A Type step that only mentions it in passing does not count.
    out << Verdict{std::any_of(added.cbegin(), added.cend(),
                               [](const GuideStep& s) {
                                   return (s.say.contains(QLatin1String("CNAME")) && s.kind != GuideStep::Kind::type)
                                          || s.value() == QLatin1String("CNAME");
                               }),
                   QStringLiteral("CNAME is picked in the Type menu"),
                   {}};
    // `seen` joins the text of both screens and the goal, so "demo" counts as seen through
    // "demo.mysite.example" in the goal. Values found nowhere are listed in the detail, as in ":
    // ["www"]".
    const QString seenLower = seen.toLower();
    QStringList unseen;
    for (const QString& v : values)
        if (!seenLower.contains(v.toLower()))
            unseen << u'"' + v + u'"';
    out << Verdict{unseen.isEmpty(), QStringLiteral("every value typed was seen on a screen or in the goal"),
                   unseen.isEmpty() ? QString() : QStringLiteral(": [") + unseen.join(QStringLiteral(", ")) + u']'};
    out << Verdict{std::all_of(added.cbegin(), added.cend(),
                               [](const GuideStep& s) { return s.kind != GuideStep::Kind::type || s.value(); }),
                   QStringLiteral("each Type step has its copy text"),
                   {}};
    // The step and the box are matched by control number rather than by wording, so a step that
    // points at a similar field elsewhere on the form is told apart.
    std::optional<int> typedAt;
    for (const GuideStep& s : added)
        if (s.value() == target) {
            typedAt = s.control;
            break;
        }
    std::optional<int> box;
    for (const GuideControl& c : second)
        if (c.label == answerBox) {
            box = c.n;
            break;
        }
    out << Verdict{
        typedAt == box, QStringLiteral("the value is on the Answer box, not a lookalike from the current records"), {}};
    // By now the assembly's controls are those of the second screen, so the first address can pass
    // only through what was remembered. The made-up page is the counter-test: a guard that let
    // everything through would fail on it.
    const QString address = QStringLiteral("hostlane.example/myteam/website/settings/domains");
    const bool seenOk = !steps.madeUp(QStringLiteral("Type: https://") + address + QStringLiteral(" in the Notes box"));
    const bool unseenCaught
        = seenOk
          && steps.madeUp(QStringLiteral("Type: https://hostlane.example/myteam/other-made-up-page in the Notes box"));
    out << Verdict{seenOk && unseenCaught, QStringLiteral("the guard counts the first screen as seen"), {}};
    return out;
}

int DnsCheck::run(const QString& out, const Deps& deps)
{
    GuideState state(0);
    StepAssembly steps([](const QString&) {});
    // take() works on the state through the assembly, so it has to be attached before the first
    // answer.
    steps.setState(&state);
    steps.seenBefore.clear();
    steps.lastQuestion.clear();
    state.goal = goal;
    state.appName = QStringLiteral("Safari");
    // The deps are const, so a copy carries the app name into both looks.
    MockLook::Deps lookDeps = deps.look;
    lookDeps.appName = state.appName;

    const auto draw = [&](const MockScreen& screen, const QString& name) {
        writeBytes(out + u'-' + name + QStringLiteral(".png"), screen.png);
        if (deps.stepsPicture)
            deps.stepsPicture(state, Palette::Scheme::dark, 400, out + u'-' + name + QStringLiteral("-steps.png"));
    };
    bool all = true;
    const auto report = [&](const QList<Verdict>& verdicts) {
        for (const Verdict& v : verdicts) {
            deps.print(v.line());
            all = all && v.held;
        }
    };

    const MockScreen first = mockScreen(false);
    // `controls` holds only the current screen and is replaced for look 2, while remember() is
    // called for each screen in turn.
    steps.controls = first.found;
    steps.remember(first.found);
    deps.print(QStringLiteral("== Look 1: the domain page"));
    const std::optional<MockLook::Answer> one
        = MockLook::look(QStringLiteral("Goal: ") + goal, first, std::nullopt, lookDeps);
    if (!one) {
        deps.print(QStringLiteral("no answer"));
        return 1;
    }
    deps.print(echo(one->answer));
    take(steps, one->answer);
    for (const GuideStep& s : state.steps)
        deps.print(stepLine(s, false));
    report(firstLook(state.steps));
    draw(first, QStringLiteral("1"));

    // Marked only after the first picture is drawn, so that one shows the steps still open, and
    // before the second look, whose answer is about what is left.
    for (GuideStep& s : state.steps)
        s.done = true;
    const MockScreen second = mockScreen(true);
    steps.controls = second.found;
    steps.remember(second.found);
    deps.print(QStringLiteral("== Look 2: the DNS form, another tab"));
    const std::optional<MockLook::Answer> two = MockLook::look(
        QStringLiteral("The screen changed. Goal: ") + goal + QStringLiteral(". What are the steps on the screen now?"),
        second, one->run, lookDeps);
    if (!two) {
        deps.print(QStringLiteral("no answer"));
        return 1;
    }
    deps.print(echo(two->answer));
    // The new steps are told apart by position: with 4 steps after look 1, mid(4) gives those of
    // look 2. The size must be read before take() adds to the list.
    const qsizetype before = state.steps.size();
    take(steps, two->answer);
    const QList<GuideStep> added = state.steps.mid(before);
    for (const GuideStep& s : added)
        deps.print(stepLine(s, true));
    report(secondLook(added, first.text + u' ' + second.text + u' ' + goal, second.found, steps));
    draw(second, QStringLiteral("2"));

    deps.print(all ? QStringLiteral("all passed") : QStringLiteral("SOME FAILED"));
    return all ? 0 : 1;
}

} // namespace Guide
