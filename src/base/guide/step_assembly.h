#pragma once
// The steps of the agent's replies become numbered steps in the session's state, each tied to
// the control it names in the reading the agent was given. Steps after a switch to another
// app, tab or window wait for the next look (they would name controls of a screen not read
// yet), and a click on a box folds into the typing that follows it. Step ids stay unique: a
// new step is numbered past every id shown.
#include "base/guide/guide_control.h"
#include "base/guide/guide_state.h"

#include <QHash>
#include <functional>

namespace Guide {

class StepAssembly {
public:
    using Log = std::function<void(const QString&)>;
    explicit StepAssembly(Log log = {});

    // The session's state the steps go into; a new session brings a new one.
    void setState(GuideState* state) { state_ = state; }
    GuideState* state() const { return state_; }

    // The controls of the reading being answered: the agent's target numbers name these.
    GuideControls controls;
    // The element of each step's control, by step id: rings follow it, boxes are read through it.
    QHash<int, platform::AxElement> elements;
    // The labels seen since the guide opened, at most `seenLimit` characters, and the user's
    // last question: the texts an address may come from.
    QString seenBefore;
    QString lastQuestion;
    static constexpr qsizetype seenLimit = 20000;

    void addStep(const QString& say, std::optional<int> target, const std::optional<QString>& kind);
    // Inserts a step after step `after` (first for 0), numbering the later ones one higher.
    // False when there is no such step.
    bool put(int after, const QString& say, std::optional<int> target, const std::optional<QString>& kind);
    // Rewrites step `n`; a target that names no control keeps its ring. False when there is no
    // step n or it is done.
    bool reword(int n, const QString& say, std::optional<int> target, const std::optional<QString>& kind);
    // The box a typing step would type a web address into that neither the user nor any
    // screen gave ("this box" when the wording names none); none otherwise.
    std::optional<QString> madeUp(const QString& say) const;
    void remember(const GuideControls& found);

    // The first control of the reading with number `n`.
    const GuideControl* control(std::optional<int> n) const;

private:
    void changed() const;
    int freshId(int wanted) const;

    Log log_;
    GuideState* state_ = nullptr;
};

} // namespace Guide
