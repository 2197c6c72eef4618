/*
 * Turns the agent's reply into changes on the steps the user is following. `answered` ends the
 * wait and hands the text to `applyAnswer`, which reads one JSON object per line and skips lines
 * that hold none. Edits, insertions and new steps go through the assembly, while notes, questions
 * and the `after` text are written straight to the state. Both work on the same GuideState, so the
 * assembly must have one set before either is called.
 */
#include "base/guide/step_answers.h"

#include "base/guide/reply_parse.h"

#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace Guide {

namespace {

// A missing key or a value of another type gives none; an empty string still counts as given.
std::optional<QString> answerString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// At the first new step of an answer the steps not done go; the new ones are numbered from
// the first of those, and never below an id a done step keeps.
void keepDone(StepAssembly& assembly)
{
    GuideState& state = *assembly.state();
    std::optional<int> firstOpen;
    QList<GuideStep> kept;
    QSet<int> keptIds;
    int highest = 0;
    for (const GuideStep& s : state.steps) {
        if (s.done) {
            kept << s;
            keptIds.insert(s.id);
            highest = std::max(highest, s.id);
        } else if (!firstOpen) {
            firstOpen = s.id;
        }
    }
    // Steps 1 and 2 done with 3 and 4 open give a count of 2, so the next new step is 3. With 3
    // open but 4 done the count is 4 and the next is 5. With no open step the count stays as it
    // was.
    if (firstOpen)
        state.count = std::max(*firstOpen - 1, highest);
    state.steps = kept;
    // Elements go with their steps; otherwise a new step that reuses a number could inherit the
    // old one's ring.
    for (auto it = assembly.elements.begin(); it != assembly.elements.end();)
        it = keptIds.contains(it.key()) ? std::next(it) : assembly.elements.erase(it);
}

} // namespace

AnswerOutcome applyAnswer(StepAssembly& assembly, const QString& text, const StepAssembly::Log& log)
{
    GuideState& state = *assembly.state();
    AnswerOutcome out;
    for (const QStringView piece : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const std::optional<QJsonObject> o = replyObject(piece.trimmed());
        if (!o)
            continue;
        const std::optional<QString> say = answerString(*o, "say");
        const std::optional<int> target = wholeNumber(o->value(QLatin1String("target")));
        const std::optional<QString> kind = answerString(*o, "do");
        const std::optional<int> edit = wholeNumber(o->value(QLatin1String("edit")));
        const std::optional<int> insertAfter = wholeNumber(o->value(QLatin1String("insert_after")));
        const std::optional<int> note = wholeNumber(o->value(QLatin1String("note")));
        const std::optional<QString> ask = answerString(*o, "ask");

        // Checked before the edit and insertion below, so the step's words never reach the list.
        // Counting the drop as a change keeps the "nothing to change" text at the end from
        // replacing this explanation.
        if ((o->contains(QLatin1String("edit")) || o->contains(QLatin1String("insert_after"))) && say) {
            if (const std::optional<QString> box = assembly.madeUp(*say)) {
                log(QStringLiteral("guide: dropped a step that would type a made-up address"));
                if (!state.answer)
                    state.answer = QStringLiteral("Only you know the address for ") + *box
                                   + QStringLiteral(". Type your own, or leave it empty if you don't have one.");
                ++out.changes;
                continue;
            }
        }
        if (edit && say) {
            if (assembly.reword(*edit, *say, target, kind))
                ++out.changes;
            // A refused edit, of a done or unknown step, stops here too; otherwise its words would
            // be added as a new step.
            continue;
        }
        if (insertAfter && say) {
            if (assembly.put(*insertAfter, *say, target, kind))
                ++out.changes;
            continue;
        }
        if (note && say) {
            const auto step = std::find_if(state.steps.begin(), state.steps.end(),
                                           [&](const GuideStep& s) { return s.id == *note; });
            if (step != state.steps.end()) {
                step->note = *say;
                ++out.changes;
                continue;
            }
        }
        if (ask) {
            state.answer = *ask;
            ++out.changes;
            continue;
        }
        if (!say) {
            const std::optional<QString> after = answerString(*o, "after");
            if (after && (!after->isEmpty() || out.newSteps))
                state.after = *after;
            continue;
        }
        // Once per answer: a second run would remove the new steps just added, as they are not
        // done.
        if (!out.newSteps)
            keepDone(assembly);
        assembly.addStep(*say, target, kind);
        ++out.changes;
        out.newSteps = true;
    }
    if (out.changes == 0)
        state.answer = QStringLiteral("The guide had nothing to change for that. Ask it another way.");
    log(QStringLiteral("guide: question answered, ") + QString::number(out.changes) + QStringLiteral(" change(s)")
        + (out.newSteps ? QStringLiteral(", new steps") : QString()));
    // Notes, `ask` and `after` were set above without a signal of their own.
    emit state.changed();
    return out;
}

void answered(StepAssembly& steps, const std::optional<QString>& text, const QString& fallback,
              const StepAssembly::Log& log)
{
    GuideState& s = *steps.state();
    // Cleared before any signal below, so listeners no longer see a question pending.
    s.answering = false;
    if (!text) {
        s.answer = fallback;
        emit s.changed();
        return;
    }
    applyAnswer(steps, *text, log);
    // An answer that only asks something while no steps exist ends here, with its question as the
    // closing words.
    if (s.steps.isEmpty()) {
        s.phase = GuideState::Phase::failed;
        s.say = s.answer.value_or(QStringLiteral("No steps for that."));
        emit s.changed();
    }
}

} // namespace Guide
