#pragma once
// Alerts of a simulated desktop, answered by rules the test sets: the first rule whose text
// the alert's message begins with picks its button by label. An alert no rule matches is
// answered with its last button and noted as unanswered. Every alert is recorded.
#include "platform/dialogs.h"

#include <QList>

namespace platform::sim {

class SimDialogs final : public Dialogs {
public:
    struct Rule {
        QString messagePrefix;
        QString button;
    };
    struct Shown {
        Alert alert;
        int answer = -1;
        bool answered = false; // a rule matched
    };

    void answer(const QString& messagePrefix, const QString& button) { rules_ << Rule{messagePrefix, button}; }
    const QList<Shown>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

    int alert(const Alert& alert) override;

private:
    QList<Rule> rules_;
    QList<Shown> shown_;
};

} // namespace platform::sim
