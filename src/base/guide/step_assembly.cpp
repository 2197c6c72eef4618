/*
 * Builds and edits the numbered step list, keeping three things in line: the steps in the state,
 * their count, and the `elements` table keyed by step id. `addStep` appends, merges or drops a
 * step, `put` inserts one and shifts the later ids, and `reword` changes one in place; each
 * signals the state when it changed something. `madeUp` checks an address against the texts that
 * `remember` collected, the goal, the last question and the current labels. A state must be set
 * before steps are added.
 */
#include "base/guide/step_assembly.h"

#include "base/foundation/plain_text.h"
#include "base/shell/log.h"

#include <QRegularExpression>
#include <algorithm>

namespace Guide {

namespace {

const QString dockRole = QStringLiteral("dockitem");

// The verb must open the sentence and "tab" or "window" must follow as a whole word: "Click the
// second tab" matches, "Press the key for a new tab" does not.
bool switchesTabOrWindow(const QString& say)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(click|switch to|switch back to|go to|go back to|open)\b.*\b(tab|window)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(say).hasMatch();
}

bool namesABox(const QString& say)
{
    const QString t = say.toLower();
    for (const char* w : {"address bar", "search box", "search field", "url bar", "the box"})
        if (t.contains(QLatin1String(w)))
            return true;
    return false;
}

// Without a control the target, role and number keep their defaults. The control's element is not
// stored in the step, so callers put it in `elements` themselves.
GuideStep made(int id, const QString& say, const GuideControl* c, GuideStep::KindRule rule)
{
    GuideStep s;
    s.id = id;
    s.say = say;
    if (c) {
        s.target = c->frame;
        s.role = c->role;
        s.control = c->n;
    }
    s.kind = rule.kind;
    s.thenEnter = rule.thenEnter;
    return s;
}

} // namespace

StepAssembly::StepAssembly(Log log) : log_(std::move(log))
{
    // The leading `::` is needed because inside the class `Log` means the callback type.
    if (!log_)
        log_ = [](const QString& line) { ::Log::line(line); };
}

// The pointer leads into `controls`, so it is good only until that list changes.
const GuideControl* StepAssembly::control(std::optional<int> n) const
{
    if (!n)
        return nullptr;
    for (const GuideControl& c : controls)
        if (c.n == *n)
            return &c;
    return nullptr;
}

void StepAssembly::changed() const { emit state_->changed(); }

int StepAssembly::freshId(int wanted) const
{
    // The wanted number, unless a step shown already has it or a higher one came before it.
    int highest = 0;
    for (const GuideStep& s : state_->steps)
        highest = std::max(highest, s.id);
    // With steps 1 to 4 shown, a wanted 3 becomes 5 and a wanted 7 stays 7.
    return std::max(wanted, highest + 1);
}

void StepAssembly::addStep(const QString& say, std::optional<int> target, const std::optional<QString>& kind)
{
    QList<GuideStep>& steps = state_->steps;
    // Only an open last step holds back what follows; once it is done, new steps are taken again.
    // A step held back is dropped, not queued, and uses up no number.
    if (!steps.isEmpty() && !steps.back().done) {
        const GuideStep& last = steps.back();
        if (last.role == dockRole) {
            log_(QStringLiteral("guide: steps after an app switch wait for the next look"));
            return;
        }
        if (last.kind == GuideStep::Kind::click && switchesTabOrWindow(last.say)) {
            log_(QStringLiteral("guide: steps after a tab or window switch wait for the next look"));
            return;
        }
    }
    const GuideControl* c = control(target);
    const GuideStep::KindRule rule = GuideStep::kindFor(say, kind);

    std::optional<int> mergedId;
    if (rule.kind == GuideStep::Kind::type && !steps.isEmpty()) {
        const GuideStep& last = steps.back();
        const std::optional<int> number = c ? std::optional<int>(c->n) : std::nullopt;
        // Two steps that both name no control also count as being on the same one.
        if (!last.done && last.kind == GuideStep::Kind::click && last.control == number) {
            const QString click = last.say.toLower();
            const std::optional<QString> typed = GuideStep::valueOf(say);
            // The click merges if its words name a box, or if they contain the very text to be
            // typed, ignoring case.
            const bool merges = namesABox(last.say)
                                || (rule.kind == GuideStep::Kind::type && typed && click.contains(typed->toLower()));
            if (merges) {
                // The id must be copied first: `last` refers into the list and is dead after
                // removeLast. The click's element goes too, so it can't stay under the id when the
                // typing has none of its own.
                mergedId = last.id;
                elements.remove(last.id);
                steps.removeLast();
                log_(QStringLiteral("guide: a click on the box merged into the typing on it"));
            }
        }
    }

    // The typing takes the click's number, which the click no longer holds.
    const int id = mergedId ? *mergedId : freshId(state_->count + 1);
    state_->count = std::max(state_->count, id);
    if (c && c->element)
        elements.insert(id, *c->element);
    steps.append(made(id, say, c, rule));
    changed();
}

bool StepAssembly::put(int after, const QString& say, std::optional<int> target, const std::optional<QString>& kind)
{
    QList<GuideStep>& steps = state_->steps;
    qsizetype at = -1;
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps.at(i).id == after)
            at = i + 1;
    // No step matched: 0 means the front of the list, and another number is refused before
    // anything is changed.
    if (at < 0) {
        if (after != 0)
            return false;
        at = 0;
    }
    // Built as a new table because shifting keys in place could overwrite a neighbour. Inserting
    // after 2 in steps 1, 2, 3 moves the element of 3 to 4 and leaves 3 free for the new step.
    QHash<int, platform::AxElement> moved;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it)
        moved.insert(it.key() > after ? it.key() + 1 : it.key(), it.value());
    elements = std::move(moved);
    // Done steps are renumbered as well. The list position was found above, while `after` could
    // still be compared with the old ids.
    for (GuideStep& s : steps)
        if (s.id > after)
            ++s.id;
    ++state_->count;
    const GuideControl* c = control(target);
    if (c && c->element)
        elements.insert(after + 1, *c->element);
    steps.insert(at, made(after + 1, say, c, GuideStep::kindFor(say, kind)));
    // freshId(0) - 1 is the highest id shown, so the count never ends up below it.
    state_->count = std::max(state_->count, freshId(0) - 1);
    changed();
    return true;
}

bool StepAssembly::reword(int n, const QString& say, std::optional<int> target, const std::optional<QString>& kind)
{
    for (GuideStep& s : state_->steps) {
        if (s.id != n)
            continue;
        if (s.done)
            return false;
        s.say = say;
        const GuideStep::KindRule rule = GuideStep::kindFor(say, kind);
        s.kind = rule.kind;
        s.thenEnter = rule.thenEnter;
        if (const GuideControl* c = control(target)) {
            s.target = c->frame;
            s.control = c->n;
            // The ring follows the new control, never the old one's element.
            if (c->element)
                elements.insert(n, *c->element);
            else
                elements.remove(n);
        }
        changed();
        return true;
    }
    return false;
}

std::optional<QString> StepAssembly::madeUp(const QString& say) const
{
    const std::optional<QString> value = GuideStep::valueOf(say);
    if (!value)
        return std::nullopt;
    const QString v = value->toLower();
    static const QRegularExpression pathLike(QStringLiteral(R"(\.[a-z]{2,}/)"));
    // "example.com/help" counts as an address because of the slash after the ending; a bare
    // "example.com" does not and is let through.
    if (!v.contains(QLatin1String("://")) && !v.startsWith(QLatin1String("www.")) && !pathLike.match(v).hasMatch())
        return std::nullopt;
    QString core = v;
    core.remove(QStringLiteral("https://"));
    core.remove(QStringLiteral("http://"));
    core.remove(QStringLiteral("www."));
    QStringList seen{lastQuestion, state_ ? state_->goal : QString(), seenBefore};
    for (const GuideControl& c : controls)
        seen << c.label;
    if (seen.join(u' ').toLower().contains(core))
        return std::nullopt;
    static const QRegularExpression box(QStringLiteral(R"(\s(in|into)\s+(the\s+)?.+$)"));
    const QRegularExpressionMatch m = box.match(say);
    if (!m.hasMatch())
        return QStringLiteral("this box");
    static const QRegularExpression head(QStringLiteral(R"(^(in|into)\s+)"));
    return foundation::trimBlanks(m.captured(0)).remove(head);
}

void StepAssembly::remember(const GuideControls& found)
{
    QStringList labels;
    for (const GuideControl& c : found)
        labels << c.label;
    seenBefore += u' ' + labels.join(u' ');
    // The oldest characters go first, even in the middle of a label: 20,030 characters lose the
    // first 30.
    if (seenBefore.size() > seenLimit)
        seenBefore = seenBefore.right(seenLimit);
}

} // namespace Guide
